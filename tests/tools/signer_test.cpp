// The signer's choice: how a --command line is split into words, and which
// options go together.
#include "tools/sign/signer.h"

#include <gtest/gtest.h>

namespace {

using namespace tovemira;

// Compares the words SplitCommandWords returns with exact lists, and tries CheckSigner on choices
// that differ by one field at a time.
TEST(SignCommandWords, SplitsAsAPosixShellWithoutExpanding) {
    // Inside double quotes a backslash escapes only a quote or another backslash, so \d keeps its
    // backslash; an empty pair of quotes still makes a word.
    const std::pair<const char *, std::vector<std::string>> cases[] = {
        {"signtool sign  /a\t{in}", {"signtool", "sign", "/a", "{in}"}},
        {"'C:/Program Files/x.exe' {in}", {"C:/Program Files/x.exe", "{in}"}},
        {"a\" b \\\"c\\\\ \\d\"e", {"a b \"c\\ \\de"}},
        {"x\\ y \\'z", {"x y", "'z"}},
        {"$HOME * ~ | > ;", {"$HOME", "*", "~", "|", ">", ";"}},
        {"'' \"\"", {"", ""}},
        {"  ", {}},
    };
    for (const auto &[line, words] : cases) EXPECT_EQ(SplitCommandWords(line), words) << line;
    for (const char *bad : {"a 'b", "a \"b", "a\\"}) EXPECT_THROW(SplitCommandWords(bad), SignError) << bad;
}

TEST(SignCommandWords, ACommandNeedsItsInputAndNoOtherSignerOption) {
    SignerChoice c;
    c.command = "signer {out}";
    EXPECT_THROW(CheckSigner(c), SignError);
    c.command = "signer {in}";
    EXPECT_NO_THROW(CheckSigner(c));
    // The command accepted just above is still set, so the added pkcs12 alone causes the refusal.
    c.pkcs12 = "x.p12";
    EXPECT_THROW(CheckSigner(c), SignError);
    SignerChoice none;
    EXPECT_THROW(CheckSigner(none), SignError);
}

}  // namespace
