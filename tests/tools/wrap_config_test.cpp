// The wrap config: readable keys to property ids, values stored exactly as
// given, paths relative to the config, and a clear line for each mistake
// (a --set that is not KEY=VALUE its own kind of error).
#include "tools/config/wrap_config.h"

#include "tools/base/bytes.h"

#include <gtest/gtest.h>

namespace {

using namespace tovemira;
namespace fs = std::filesystem;

const fs::path CONFIG = "/projects/app/tovemira.toml";

// Literals become text and strings stay untouched: 30 is stored as "30" and true as "true", while
// the string "True" keeps its capital. The euro sign and the accented letter become the single
// Windows-1252 bytes 0x80 and 0xE1.
TEST(WrapConfig, EveryKeyMapsToItsPropertyAndValuesStayAsGiven) {
    WrapConfig c = ParseWrapConfig(R"(
stub = "tovemira-launcher-x64.exe"
jar = "build/app.jar"
icon = "app.ico"
output = "/out/app.exe"
runtime_dir = "jre"
min_version = ""
max_version = "1.8"
working_dir = "data dir"
process_alias = true
error_title = "Olá €"
wait = false
jvm_options = "-Xmx64m"
app_args = ""
[splash]
on = "True"
image = "../art/splash.bmp"
close_title = "Main"
timeout = 30
timeout_fails = true
)", CONFIG);

    std::map<uint16_t, std::string> expected = {
        {1, "jre"}, {2, ""}, {3, "1.8"}, {4, "True"}, {5, "Main"}, {6, "30"}, {7, "true"},
        {8, "data dir"}, {9, "true"}, {10, "Ol\xE1 \x80"}, {12, "-Xmx64m"}, {13, ""}, {14, "true"}};
    EXPECT_EQ(c.properties, expected) << "false leaves a flag out; empty texts stay present; "
                                         "the wider runtime search is on unless the config says otherwise";
    // Relative paths are joined to the config's directory without being normalized, so ".." stays
    // in the result. An absolute output is kept as it is, and the stub's bare name is not joined
    // to anything.
    EXPECT_EQ(c.jar, fs::path("/projects/app/build/app.jar"));
    EXPECT_EQ(c.icon.value(), fs::path("/projects/app/app.ico"));
    EXPECT_EQ(c.bitmap.value(), fs::path("/projects/app/../art/splash.bmp"));
    EXPECT_EQ(c.output.value(), fs::path("/out/app.exe"));
    EXPECT_EQ(c.stub.value(), "tovemira-launcher-x64.exe");
}

TEST(WrapConfig, MistakesAreReportedWithLineAndKey) {
    const std::string tooLong(128, 'x');
    // Only a byte count can refuse this text: its 43 characters are well under the limit of 127,
    // but at 3 bytes each they make 129.
    std::string cjk43;   // 43 characters, 129 bytes in UTF-8
    for (int i = 0; i < 43; i++) cjk43 += "\xE6\x97\xA5";
    struct Case {
        std::string text;
        const char *message;
    } cases[] = {
        {"jar = \"a.jar\"\nbogus = 1\n", "line 2: bogus: unknown key"},
        {"jar = \"a.jar\"\n[splash]\nbogus = 1\n", "line 3: splash.bogus: unknown key"},
        {"min_version = \"1.4\"\n", "no jar given"},
        {"jar = 5\n", "line 1: jar: must be a string"},
        {"jar = \"\"\n", "line 1: jar: must not be empty"},
        {"jar = \"a.jar\"\nmin_version = 1.4\n", "line 2: min_version: must be a string"},
        {"jar = \"a.jar\"\nwait = 1\n", "wait: must be true, false or a string"},
        {"jar = \"a.jar\"\nsplash = 3\n", "splash: must be a table"},
        {"jar = \"a.jar\"\n[splash]\ntimeout = 1.5\n", "splash.timeout: must be an integer or a string"},
        {"jar = \"a.jar\"\nerror_title = \"" + tooLong + "\"\n",
         "error_title: too long: 128 characters, the launcher holds at most 127"},
        {"jar = \"a.jar\"\n[splash]\ntimeout = 1234567890\n", "splash.timeout: too long: 10 characters"},
        {"jar = \"a.jar\"\nerror_title = \"\xE6\x97\xA5\"\n", "cannot be stored in the Windows-1252 code page"},
        {"jar = \"a.jar\"\napp_args = \"a\\u0000b\"\n", "app_args: must not contain a NUL"},
        {"jar = \"a.jar\"\nunicode = true\nerror_title = \"" + cjk43 + "\"\n",
         "error_title: too long: 129 bytes (UTF-8), the launcher holds at most 127"},
        {"jar = \"a.jar\"\nunicode = true\nmanifest = false\n", "unicode = true needs manifest = true"},
        {"jar = \n", "line 1: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ParseWrapConfig(c.text, CONFIG);
            ADD_FAILURE() << "accepted";
        } catch (const FormatError &e) {
            // The expected text may stand anywhere in the message, so cases can leave out the line
            // number or the end. The last case checks only the line, not the wording of the syntax
            // error.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// Property 14 is present when the wider search is on and absent for "legacy", rather than stored
// as "false". The dotted key runtime.search must act exactly like the [runtime] table.
TEST(WrapConfig, TheRuntimeSearchIsAllByDefaultAndLegacyOnRequest) {
    struct Case {
        std::string text;
        bool flag;
    } cases[] = {
        {"jar = \"a.jar\"\n", true},
        {"jar = \"a.jar\"\n[runtime]\nsearch = \"all\"\n", true},
        {"jar = \"a.jar\"\n[runtime]\nsearch = \"legacy\"\n", false},
        {"jar = \"a.jar\"\nruntime.search = \"legacy\"\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        WrapConfig config = ParseWrapConfig(c.text, CONFIG);
        EXPECT_EQ(config.properties.count(14), c.flag ? 1u : 0u);
        if (c.flag) EXPECT_EQ(config.properties.at(14), "true");
    }
    struct Mistake {
        std::string text, message;
    } mistakes[] = {
        {"jar = \"a.jar\"\n[runtime]\nsearch = \"modern\"\n", "line 3: runtime.search: must be \"all\" or \"legacy\""},
        {"jar = \"a.jar\"\n[runtime]\nsearch = true\n", "line 3: runtime.search: must be a string"},
        {"jar = \"a.jar\"\n[runtime]\npath = \"x\"\n", "line 3: runtime.path: unknown key"},
        {"jar = \"a.jar\"\nruntime = 1\n", "line 2: runtime: must be a table"},
    };
    for (const Mistake &m : mistakes) {
        SCOPED_TRACE(m.text);
        try {
            ParseWrapConfig(m.text, CONFIG);
            ADD_FAILURE() << "accepted";
        } catch (const FormatError &e) {
            EXPECT_NE(std::string(e.what()).find(m.message), std::string::npos) << e.what();
        }
    }
}

// These are the longest values that fit: 127, 2047 and 9 characters. One more is refused for the
// title and the timeout in the mistakes above, so the two tests together fix those limits from
// both sides.
TEST(WrapConfig, ValuesAtTheirCapacityAreAccepted) {
    WrapConfig c = ParseWrapConfig("jar = \"a.jar\"\nerror_title = \"" + std::string(127, 'x') +
                                       "\"\njvm_options = \"" + std::string(2047, 'o') + "\"\n[splash]\ntimeout = \"123456789\"\n",
                                   CONFIG);
    EXPECT_EQ(c.properties.at(10).size(), 127u);
    EXPECT_EQ(c.properties.at(12).size(), 2047u);
    EXPECT_EQ(c.properties.at(6), "123456789");
}

TEST(WrapConfig, SetSyntaxErrorsAreTheirOwnKind) {
    // The settings fail as syntax in different ways: no equals sign, no key, a key that ends in a
    // dot, and a value that breaks off. The JAR is passed separately, so a missing jar cannot be
    // the error that is seen.
    for (const char *setting : {"min_version", "=11", "splash.=3", "min_version=[1,", "min_version.x.=1"}) {
        SCOPED_TRACE(setting);
        EXPECT_THROW(ParseWrapConfig("", fs::path(), {setting}, fs::path("a.jar")), SettingSyntaxError);
    }
    try {
        // This setting is well formed, but an array is the wrong type for a timeout. It must
        // therefore arrive as a FormatError and not as the syntax kind, which is caught first to
        // tell them apart.
        ParseWrapConfig("", fs::path(), {"splash.timeout=[1]"}, fs::path("a.jar"));
        ADD_FAILURE() << "accepted";
    } catch (const SettingSyntaxError &) {
        ADD_FAILURE() << "a wrong value is not a syntax error";
    } catch (const FormatError &) {
    }
}

// unicode = true stores every text as the UTF-8 it was given (counted in
// bytes, see the mistakes above), wherever the key stands and however it is
// set.
TEST(WrapConfig, UnicodeStoresTextsAsUtf8) {
    // The last character has no place in Windows-1252, so a config that accepts this title must be
    // storing UTF-8.
    const std::string title = "Relat\xC3\xB3rios \xE6\x97\xA5";   // Relatórios 日
    // Without the key the accented letter is stored as the single byte 0xF3, not as the two bytes
    // it had in the config.
    WrapConfig plain = ParseWrapConfig("jar = \"a.jar\"\nerror_title = \"Relat\xC3\xB3rios\"\n", CONFIG);
    EXPECT_EQ(plain.properties.at(10), "Relat\xF3rios");
    EXPECT_FALSE(plain.unicode);

    // The title comes before unicode = true, so its encoding can be settled only once the whole
    // config has been read.
    WrapConfig given = ParseWrapConfig("error_title = \"" + title + "\"\njar = \"a.jar\"\nunicode = true\n", CONFIG);
    EXPECT_TRUE(given.unicode);
    EXPECT_EQ(given.properties.at(10), title) << "the key after the text still counts";
    EXPECT_EQ(given.properties.at(17), "true");

    // A setting from outside the file must also decide how texts inside the file are stored.
    WrapConfig set = ParseWrapConfig("jar = \"a.jar\"\nerror_title = \"" + title + "\"\n", CONFIG, {"unicode=true"});
    EXPECT_EQ(set.properties.at(10), title);
}

}  // namespace
