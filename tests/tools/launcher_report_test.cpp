// What `inspect` and `check` print: JSON text that is valid UTF-8 for every
// byte.
#include "tools/launcher_report.h"

#include <gtest/gtest.h>

namespace {

using namespace tovemira;

TEST(LauncherReport, JsonTextIsValidUtf8ForEveryByte) {
    EXPECT_EQ(JsonQuoted("a\xff" "b"), "\"a\xc3\xbf" "b\"") << "a stray byte shows as its Latin-1 character";
    EXPECT_EQ(JsonQuoted("\xc3\xa9"), "\"\xc3\xa9\"") << "valid UTF-8 stays";
    EXPECT_EQ(JsonQuoted("\xc3"), "\"\xc3\x83\"") << "a cut-short sequence";
    EXPECT_EQ(JsonQuoted("\xed\xa0\x80"), "\"\xc3\xad\xc2\xa0\xc2\x80\"") << "an encoded surrogate is not UTF-8";
    EXPECT_EQ(JsonQuoted("\xc0\xaf"), "\"\xc3\x80\xc2\xaf\"") << "an overlong form is not UTF-8";
    EXPECT_EQ(JsonQuoted(std::string("\"\\\x01", 3)), "\"\\\"\\\\\\u0001\"");
    EXPECT_EQ(ErrorJson("f\xff", "gone", 3), "{\n  \"file\": \"f\xc3\xbf\",\n  \"error\": \"gone\",\n  \"exit_code\": 3\n}\n");
}

}  // namespace
