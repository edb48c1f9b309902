// The signer's choice: how a --command line is split into words, which
// options go together, and inputs that are never the output.
#include "tools/sign/signer.h"

#include "tool_fixtures.h"
#include "tools/sign/signing.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace tovemira;
namespace fs = std::filesystem;
using fixtures::ErrorOf;

TEST(SignCommandWords, SplitsAsAPosixShellWithoutExpanding) {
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
    // An unclosed quote or a backslash with nothing after it is an error; the rest is not taken as
    // a word.
    for (const char *bad : {"a 'b", "a \"b", "a\\"}) EXPECT_THROW(SplitCommandWords(bad), SignError) << bad;
}

TEST(SignCommandWords, ACommandNeedsItsInputAndNoOtherSignerOption) {
    SignerChoice c;
    c.command = "signer {out}";
    EXPECT_THROW(CheckSigner(c), SignError);
    c.command = "signer {in}";
    EXPECT_NO_THROW(CheckSigner(c));
    // The command was accepted just before, so the added pkcs12 is what gets refused.
    c.pkcs12 = "x.p12";
    EXPECT_THROW(CheckSigner(c), SignError);
    SignerChoice none;
    EXPECT_THROW(CheckSigner(none), SignError);
}

TEST(Signer, SigningInputsAreNeverTheOutputWhateverTheirName) {
    fixtures::ScratchDirectory dir;
    fs::path cert = dir.WriteText("cert.pem", "certificate"), key = dir.WriteText("key.pem", "key"),
             p12 = dir.WriteText("signer.p12", "p12"), password = dir.WriteText("password.txt", "secret\n");
    // A hard link gives the key file a second name with nothing in common with the first, so
    // comparing paths would miss it; the files themselves must be compared.
    fs::create_hard_link(key, dir.Path() / "other-name.exe");
    SignerChoice withKey;
    withKey.cert = cert.u8string();
    withKey.key = key.u8string();
    withKey.passwordFile = password.u8string();
    SignerChoice withP12;
    withP12.pkcs12 = p12.u8string();
    struct Case {
        // The cases hold references, so both choices must be declared before the table and outlive
        // it.
        const SignerChoice &choice;
        fs::path output;
        const char *what;
    } cases[] = {
        {withKey, key, "private key"},
        {withKey, dir.Path() / "other-name.exe", "private key"},
        {withKey, cert, "certificate"},
        {withKey, password, "password file"},
        {withP12, p12, "PKCS#12 file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output.filename().string());
        std::string message = ErrorOf([&] { RefuseOverwritingSignerInputs(c.choice, c.output); });
        EXPECT_NE(message.find(std::string("the output would overwrite the ") + c.what), std::string::npos) << message;
        // The whole signing refuses before anything runs or is written.
        message = ErrorOf([&] { SignLauncher(dir.Path() / "app.exe", c.output, c.choice); });
        // app.exe does not exist, so this message also shows that the check comes before the
        // launcher is read.
        EXPECT_NE(message.find("would overwrite"), std::string::npos) << message;
    }
    // An output that does not exist yet must pass the check without an error.
    EXPECT_EQ(ErrorOf([&] { RefuseOverwritingSignerInputs(withKey, dir.Path() / "new.exe"); }), "(no error)");
    // The key is read back after all the refused runs, including the one aimed at its hard link.
    std::ifstream in(key);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "key");
}

}  // namespace
