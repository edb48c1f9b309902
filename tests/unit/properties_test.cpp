// Reading the launch properties: the text rule, the flag rule, bounded reads.
#include "properties/properties.h"
#include "tests/unit/fake_platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Tests that walk a table call FakeReset again for each row, since SetUp runs once per test and a
// property stored by one row would otherwise still be there for the next.
class PropertiesTest : public ::testing::Test {
protected:
    void SetUp() override { FakeReset(); }
};

TEST_F(PropertiesTest, TextRuleCopiesUpToFirstNulAndReportsMissing)
{
    struct Case {
        const char *what;
        // Separates a property that is not stored, which gives 0, from one stored with zero bytes,
        // which gives PROPERTY_TOO_LONG because no NUL is found in it.
        bool stored;
        // The explicit lengths keep the final NUL in the data: std::string("1.4.2\0", 6) holds six
        // bytes, while the plain "abc" holds three and no NUL.
        std::string bytes;      // raw resource data
        size_t size;            // destination size
        int result;
        std::string expected;   // destination afterwards ("#####" = untouched)
    } cases[] = {
        {"missing", false, "", 10, 0, "#########"},
        {"present and empty", true, std::string("\0", 1), 10, 1, ""},
        {"plain text", true, std::string("1.4.2\0", 6), 10, 1, "1.4.2"},
        {"exactly fits", true, std::string("123456789\0", 10), 10, 1, "123456789"},
        {"one too long", true, std::string("1234567890\0", 11), 10, PROPERTY_TOO_LONG, "#########"},
        {"NUL inside", true, std::string("ab\0cd\0", 6), 10, 1, "ab"},
        {"no NUL within recorded size", true, "abc", 10, PROPERTY_TOO_LONG, "#########"},
        {"zero recorded bytes", true, "", 10, PROPERTY_TOO_LONG, "#########"},
    };
    for (const Case &c : cases) {
        FakeReset();
        if (c.stored)
            FakeSetRawProperty(PROP_APP_ARGS, c.bytes);
        char dst[64];
        std::memset(dst, '#', sizeof dst);
        // The NUL at index 9 makes an untouched buffer read as nine '#'. The size passed is 10, so
        // indices 0 to 9 belong to the destination and index 10 still holds '#' unless the read
        // runs over.
        dst[9] = '\0';
        EXPECT_EQ(ReadProperty(nullptr, PROP_APP_ARGS, dst, c.size), c.result) << c.what;
        EXPECT_EQ(std::string(dst), c.expected) << c.what;
        EXPECT_EQ(dst[10], '#') << c.what << ": wrote past the destination";
    }
}

TEST_F(PropertiesTest, ReadsThroughTheGivenModule)
{
    FakeSetProperty(PROP_RUNTIME_DIR, "jre");
    char dst[260];
    ASSERT_EQ(ReadProperty(FakeLauncherModule(), PROP_RUNTIME_DIR, dst, sizeof dst), 1);
    // Exactly one read is expected, so a second lookup, for instance through another module, would
    // fail here even if the text came out right.
    ASSERT_EQ(fake.propertyReads.size(), 1u);
    EXPECT_EQ(fake.propertyReads[0].first, FakeLauncherModule());
    EXPECT_EQ(fake.propertyReads[0].second, PROP_RUNTIME_DIR);
}

TEST_F(PropertiesTest, FlagIsSetOnlyByExactlyTrue)
{
    // The match is on the whole text and its letter case: a blank on either side, a longer word or
    // a prefix such as "tru" all leave the flag at 0.
    struct Case {
        bool stored;
        std::string bytes;
        int expected;
    } cases[] = {
        {true, std::string("true\0", 5), 1},
        {false, "", 0},
        {true, std::string("\0", 1), 0},
        {true, std::string("True\0", 5), 0},
        {true, std::string("TRUE\0", 5), 0},
        {true, std::string("yes\0", 4), 0},
        {true, std::string("1\0", 2), 0},
        {true, std::string("false\0", 6), 0},
        {true, std::string("true \0", 6), 0},
        {true, std::string(" true\0", 6), 0},
        {true, std::string("truex\0", 6), 0},
        {true, std::string("tru\0", 4), 0},
        {true, std::string("true\0x", 6), 1},        // counts only up to the NUL
        {true, "true", 0},                           // no NUL: over-long, unset
        {true, std::string(300, 't') + '\0', 0},    // over-long
    };
    for (const Case &c : cases) {
        FakeReset();
        if (c.stored)
            FakeSetRawProperty(PROP_SPLASH_ON, c.bytes);
        EXPECT_EQ(ReadFlagProperty(nullptr, PROP_SPLASH_ON), c.expected) << '"' << c.bytes << '"';
    }
}

TEST_F(PropertiesTest, CutReadShortensWhatDoesNotFit)
{
    struct Case {
        bool stored;
        std::string bytes;
        int result;
        std::string expected;
    } cases[] = {
        {false, "", 0, "Erro"},
        {true, std::string("My App\0", 7), 1, "My App"},
        {true, std::string(127, 'a') + '\0', 1, std::string(127, 'a')},
        {true, std::string(200, 'b') + '\0', 1, std::string(127, 'b')},
        {true, std::string(130, 'c'), 0, "Erro"},   // no NUL: malformed, as missing
        {true, "xy", 0, "Erro"},                     // no NUL, short
    };
    for (const Case &c : cases) {
        FakeReset();
        if (c.stored)
            FakeSetRawProperty(PROP_ERROR_TITLE, c.bytes);
        char title[128] = "Erro";
        EXPECT_EQ(ReadPropertyCut(nullptr, PROP_ERROR_TITLE, title, sizeof title), c.result);
        EXPECT_EQ(std::string(title), c.expected);
    }
}

} // namespace
