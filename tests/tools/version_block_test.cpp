// The version block: its layout as Windows walks it, its read-back, the
// version numbers it takes, and damaged blocks.
#include "tool_fixtures.h"
#include "tools/pe/version_block.h"

#include <gtest/gtest.h>

namespace {

using namespace tovemira;

using Strings = std::vector<std::pair<std::string, std::string>>;

// Checks the builder and the reader against each other. The language and code page show up twice,
// as eight hex digits in the table's key and as one packed number in the translations, and both
// must agree with the constants.
TEST(VersionBlock, ReadsBackWhatWasGiven) {
    VersionBlock b = ReadVersionBlock(BuildVersionBlock(fixtures::FullVersionSettings()));
    EXPECT_EQ(b.fileVersion, (VersionNumber{1, 2, 3, 4}));
    EXPECT_EQ(b.productVersion, (VersionNumber{2, 5, 0, 0}));
    EXPECT_EQ(b.table, "000004B0");
    // The language sits in the low 16 bits and the code page in the high 16; the cast before the
    // shift keeps the arithmetic in 32 unsigned bits.
    EXPECT_EQ(b.translations, (std::vector<uint32_t>{VERSION_LANGUAGE | uint32_t(VERSION_CODE_PAGE) << 16}));
    // Vectors compare in order, so the sequence of keys is checked as well. The last character of
    // the product name needs a surrogate pair in UTF-16, which tests the text conversion both
    // ways.
    EXPECT_EQ(b.strings, (Strings{{"CompanyName", "Example & Co."},
                                  {"FileDescription", "Report viewer"},
                                  {"FileVersion", "1.2.3.4"},
                                  {"LegalCopyright", "© 2026 Example"},
                                  {"ProductName", "Relatórios ✓ 𝄞"},
                                  {"ProductVersion", "2.5 beta"}}));
}

TEST(VersionBlock, ProductVersionAndDescriptionDefault) {
    VersionSettings v;
    v.fileVersion = "3.1";
    v.productName = "Tool";
    VersionBlock b = ReadVersionBlock(BuildVersionBlock(v));
    EXPECT_EQ(b.productVersion, (VersionNumber{3, 1, 0, 0}));
    EXPECT_EQ(b.strings, (Strings{{"FileDescription", "Tool"}, {"FileVersion", "3.1"},
                                  {"ProductName", "Tool"}, {"ProductVersion", "3.1"}}));
    // Without a version or product name, the numbers fall back to zero and no string is made up
    // for them.
    VersionSettings company;
    company.company = "Only a company";
    VersionBlock c = ReadVersionBlock(BuildVersionBlock(company));
    EXPECT_EQ(c.fileVersion, (VersionNumber{0, 0, 0, 0}));
    EXPECT_EQ(c.strings, (Strings{{"CompanyName", "Only a company"}}));
}

// The layout Windows walks: each node's length covers it exactly, children
// start on 4-byte boundaries, the fixed part carries its signature.
TEST(VersionBlock, NodesAreLaidOutAsWindowsReadsThem) {
    Bytes block = BuildVersionBlock(fixtures::FullVersionSettings());
    ByteView v(block);
    EXPECT_EQ(v.U16(0, "length"), block.size());
    EXPECT_EQ(v.U16(2, "value length"), 52);
    EXPECT_EQ(v.U16(4, "type"), 0);
    std::u16string key;
    // The UTF-16 key starts after three 16-bit header words and runs to its zero terminator.
    for (size_t i = 6; v.U16(i, "key") != 0; i += 2) key += char16_t(v.U16(i, "key"));
    EXPECT_EQ(key, u"VS_VERSION_INFO");
    // The key has 15 characters plus the terminator: 6 + 2 * 16 = 38, which rounds up to 40.
    size_t fixed = 6 + 2 * (key.size() + 1);
    fixed = (fixed + 3) / 4 * 4;
    EXPECT_EQ(fixed, 40u);
    EXPECT_EQ(v.U32(fixed, "signature"), 0xFEEF04BDu);
    EXPECT_EQ(v.U32(fixed + 8, "file version MS"), 0x00010002u);
    EXPECT_EQ(v.U32(fixed + 12, "file version LS"), 0x00030004u);
    EXPECT_EQ(v.U32(fixed + 32, "file OS"), 0x00040004u);
    EXPECT_EQ(v.U32(fixed + 36, "file type"), 1u);
    size_t child = fixed + 52;
    EXPECT_EQ(child % 4, 0u);
    EXPECT_EQ(v.U16(child + 4, "StringFileInfo type"), 1) << "a text node";
    // A node's length leaves out the padding after it, so the sum is rounded up to reach the
    // sibling.
    size_t next = (child + v.U16(child, "StringFileInfo length") + 3) / 4 * 4;
    EXPECT_EQ(next + v.U16(next, "VarFileInfo length"), block.size()) << "VarFileInfo ends the block";
}

TEST(VersionBlock, VersionNumbersAreCheckedAndCompleted) {
    EXPECT_EQ(ParseVersionNumber("7"), (VersionNumber{7, 0, 0, 0}));
    EXPECT_EQ(ParseVersionNumber("1.2.3.65535"), (VersionNumber{1, 2, 3, 65535}));
    EXPECT_EQ(ParseVersionNumber("2.1-rc1"), (VersionNumber{2, 1, 0, 0}));
    EXPECT_EQ(ParseVersionNumber("10.0 (build 5)"), (VersionNumber{10, 0, 0, 0}));
    // The message is a fragment to be found anywhere in the error text.
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"v1.2", "must start with a version number"}, {"", "must start with a version number"},
        {"1.", "must start with a version number"},   {"1.65536", "within 0 to 65535"},
        {"1.2.3.4.5", "at most four parts"},          {"99999999999999999999", "within 0 to 65535"},
    };
    for (const Case &c : cases) {
        try {
            ParseVersionNumber(c.text);
            ADD_FAILURE() << c.text << " accepted";
        } catch (const FormatError &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.text << ": " << e.what();
        }
    }
}

TEST(VersionBlock, DamagedBlocksAreRefusedOrReadWithinBounds) {
    Bytes block = BuildVersionBlock(fixtures::FullVersionSettings());
    // Cuts the block at each length from 0 to one byte short. A cut may still be readable, so a
    // normal return passes too; an exception other than FormatError fails the test.
    for (size_t size = 0; size < block.size(); ++size) {
        Bytes cut(block.begin(), block.begin() + long(size));
        try {
            ReadVersionBlock(cut);
        } catch (const FormatError &) {
        }
    }
    Bytes lying = block;
    Put16(lying, 0, 0xFFFF);
    EXPECT_THROW(ReadVersionBlock(lying), FormatError);
    Bytes noSignature = block;
    // Offset 40 is where the fixed part, and so its signature, begins.
    Put32(noSignature, 40, 0);
    EXPECT_THROW(ReadVersionBlock(noSignature), FormatError);
}

}  // namespace
