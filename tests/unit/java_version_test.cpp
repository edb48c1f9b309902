// Version texts read as numbers, their order, and the version window.
#include "runtime/java_version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds tables of version texts to ParseJavaVersion and checks the numbers it fills in, then hands
// parsed versions to the comparison and to the window check. A leading 1 before a number below 9
// is dropped, so 1.8.0_392 and 8.0.392 become the same version, and the later tables build on
// that. Parts turns the filled slots into a vector that a table row can be compared with; it
// ignores the parser's result and relies on a refused text leaving count at 0.
std::vector<uint32_t> Parts(const char *text)
{
    JavaVersion v;
    ParseJavaVersion(text, &v);
    return std::vector<uint32_t>(v.part, v.part + v.count);
}

TEST(JavaVersion, ReadsTheNumbersOfEveryNamingInstallersUse)
{
    struct Case {
        const char *text;
        std::vector<uint32_t> parts;   // empty: unusable
    } cases[] = {
        {"1.8.0_392", {8, 0, 392}},
        {"1.8", {8}},
        {"8", {8}},
        {"1.4.2_05", {4, 2, 5}},
        {"11.0.2", {11, 0, 2}},
        {"17", {17}},
        {"17.0.9+9", {17, 0, 9, 9}},
        {"17.0.9.9", {17, 0, 9, 9}},
        {"21.0.1.12", {21, 0, 1, 12}},
        {"zulu-17", {17}},
        {"1.8.0_392-b08", {8, 0, 392}},
        {"17.0.9+9-LTS", {17, 0, 9, 9}},
        {"17-ea", {17}},
        {"1.9.0", {1, 9, 0}},       // only 1.x below 9 is the legacy form
        {"1", {1}},
        {"11.", {11}},
        {"1.2.3.4.5.6", {2, 3, 4, 5, 6}},
        {"999999999", {999999999}},
        {"", {}},
        {"hotspot", {}},
        {"1234567890", {}},         // a number of ten digits
        {"1.2.3.4.5.6.7", {}},      // more numbers than a version keeps
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        JavaVersion v;
        EXPECT_EQ(ParseJavaVersion(c.text, &v), c.parts.empty() ? 0 : 1);
        EXPECT_EQ(Parts(c.text), c.parts);
        // The order test compares over all JAVA_VERSION_PARTS slots, so 17 equals 17.0.0 only if
        // the slots after the last number read as 0.
        for (int i = v.count; i < JAVA_VERSION_PARTS; i++)
            EXPECT_EQ(v.part[i], 0u) << "past the last number";
    }
}

TEST(JavaVersion, OrdersAsNumbersNotAsBytes)
{
    // Compared as text, 9 would come after 11 and 17.0.9 after 17.0.10, because the first
    // differing byte decides. 1.8.0_392 is below 9 because it is read as 8.0.392.
    struct Case {
        const char *lower, *higher;
    } cases[] = {
        {"9", "11"},
        {"11", "17"},
        {"17.0.9", "17.0.10"},
        {"1.8.0_392", "9"},
        {"1.6.0_9", "1.6.0_10"},
        {"17", "17.0.1"},
        {"zulu-11", "zulu-17"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.lower) + " < " + c.higher);
        JavaVersion a, b;
        ASSERT_TRUE(ParseJavaVersion(c.lower, &a));
        ASSERT_TRUE(ParseJavaVersion(c.higher, &b));
        EXPECT_LT(CompareJavaVersions(&a, &b, JAVA_VERSION_PARTS), 0);
        EXPECT_GT(CompareJavaVersions(&b, &a, JAVA_VERSION_PARTS), 0);
    }
    struct Equal {
        const char *a, *b;
    } equal[] = {{"1.8.0_392", "8.0.392"}, {"1.8", "8"}, {"17", "17.0.0"}, {"17.0.9+9", "17.0.9.9"}};
    for (const Equal &c : equal) {
        SCOPED_TRACE(std::string(c.a) + " = " + c.b);
        JavaVersion a, b;
        ParseJavaVersion(c.a, &a);
        ParseJavaVersion(c.b, &b);
        EXPECT_EQ(CompareJavaVersions(&a, &b, JAVA_VERSION_PARTS), 0);
    }
}

TEST(JavaVersion, TheWindowReadsFloorAndCeilingTheSameWay)
{
    // Both bounds are inclusive. The ceiling is compared only over the numbers it names: 17.0.9
    // against 17.0 compares 17.0 with 17.0 and is inside, while 17.1.0 is outside because 1 is
    // above 0.
    struct Case {
        const char *version, *floor, *ceiling;
        bool inside;
    } cases[] = {
        {"9", "11", "", false},
        {"17", "11", "", true},
        {"11", "11", "", true},
        {"1.8.0_392", "8", "", true},
        {"8", "1.8", "", true},
        {"1.7.0_80", "1.8", "", false},
        {"17.0.9", "1.8", "17", true},        // a ceiling 17 admits every 17.x
        {"18", "1.8", "17", false},
        {"17.0.9", "", "17.0", true},
        {"17.1.0", "", "17.0", false},
        {"1.8.0_392", "", "1.8.0_200", false},
        {"21", "", "", true},                  // no bounds
        {"21", "abc", "latest", true},         // bounds without a number set none
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.version) + " in [" + c.floor + ", " + c.ceiling + "]");
        JavaVersion v, floor, ceiling;
        ParseJavaVersion(c.version, &v);
        // The results for the bounds go unchecked since a bound without a number is a valid row:
        // it parses to a count of 0, which leaves that side of the window open.
        ParseJavaVersion(c.floor, &floor);
        ParseJavaVersion(c.ceiling, &ceiling);
        EXPECT_EQ(JavaVersionInWindow(&v, &floor, &ceiling), c.inside ? 1 : 0);
    }
}

// JDK-8272352: the runtime decodes its arguments with GetACP since 19 and
// the 17.0.5 and 11.0.17 updates; every other one with the locale's code page.
TEST(JavaVersion, ReadsTheProcessCodePageFrom19AndTheUpdatesThatTookItBack)
{
    struct Case {
        const char *version;
        int reads;
    } cases[] = {
        {"1.8.0_392", 0}, {"11.0.16", 0}, {"11.0.17", 1}, {"12", 0},      {"16.0.2", 0}, {"17.0.4", 0},
        {"17.0.4.1", 0},  {"17.0.5", 1},  {"18.0.2.1", 0}, {"19", 1},     {"21.0.1", 1}, {"unparsable", 0},
    };
    for (const Case &c : cases) {
        JavaVersion v;
        ParseJavaVersion(c.version, &v);
        EXPECT_EQ(JavaVersionReadsAnsiCodePage(&v), c.reads) << c.version;
    }
}

} // namespace
