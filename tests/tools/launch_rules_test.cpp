// The rules between settings that `wrap` and `check` both apply: the
// version window, judged as the launcher reads it.
#include "tools/config/launch_rules.h"

#include "core/launch_ids.h"
#include "core/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using namespace tovemira;

// The version window is judged as the launcher reads it: texts byte by
// byte, or numbers when the wider runtime search (14) is on.
TEST(LaunchRules, AnEmptyVersionWindowIsAProblem) {
    struct Case {
        std::map<uint16_t, std::string> properties;
        bool empty;
    } cases[] = {
        {{{2, "1.8"}, {3, "1.7"}}, true},
        {{{2, "9"}, {3, "17"}}, true},           // "17" sorts before "9"
        {{{2, "1.10"}, {3, "1.9"}}, false},      // "1.9" sorts after "1.10"
        {{{2, "9"}, {3, "17"}, {14, "true"}}, false},
        {{{2, "17.0.2"}, {3, "17"}, {14, "true"}}, false},  // a ceiling "17" admits every 17.x
        {{{2, "1.8.0_392"}, {3, "1.7"}, {14, "true"}}, true},
        {{{2, "21"}, {3, "17"}, {14, "true"}}, true},
        {{{2, "x"}, {3, "17"}, {14, "true"}}, false},       // no number: refused as such (below), not as empty
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.properties.at(2) + " to " + c.properties.at(3));
        LaunchSettings settings;
        settings.properties = c.properties;
        std::vector<Finding> findings = CheckLaunchSettings(settings);
        bool empty = std::any_of(findings.begin(), findings.end(), [](const Finding &f) {
            return !f.warning && f.text.find("is below min_version") != std::string::npos;
        });
        EXPECT_EQ(empty, c.empty);
    }
}

// With the wider search on, a bound the launcher cannot read as a version
// lets no runtime in; the legacy search compares any text and takes it.
TEST(LaunchRules, AVersionBoundTheWiderSearchCannotReadIsAProblem) {
    struct Case {
        std::map<uint16_t, std::string> properties;
        std::string refused;   // the finding's start; "" : none about the bounds' form
    } cases[] = {
        {{{2, "seventeen"}, {14, "true"}}, "min_version (2): \"seventeen\" is no version"},
        {{{2, "1.2.3.4.5.6.7"}, {14, "true"}}, "min_version (2): \"1.2.3.4.5.6.7\" is no version"},
        {{{2, "1700000000"}, {14, "true"}}, "min_version (2): \"1700000000\" is no version"},
        {{{2, "11"}, {3, "abc"}, {14, "true"}}, "max_version (3): \"abc\" is no version"},
        {{{2, "11"}, {3, "1.2.3.4.5.6.7"}, {14, "true"}}, "max_version (3): \"1.2.3.4.5.6.7\" is no version"},
        {{{2, "seventeen"}}, ""},                                   // the legacy search reads any text
        {{{2, "11"}, {3, ""}, {14, "true"}}, ""},                   // an empty ceiling: no bound
        {{{2, "1.8.0_392"}, {3, "21.0.1+12"}, {14, "true"}}, ""},
        {{{2, "123456789"}, {14, "true"}}, ""},                     // nine digits still read
        {{{2, "1.2.3.4.5.6"}, {14, "true"}}, ""},                   // six numbers still read
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.properties.at(2));
        LaunchSettings settings;
        settings.properties = c.properties;
        std::vector<std::string> problems;
        for (const Finding &f : CheckLaunchSettings(settings))
            if (!f.warning && f.text.find("is no version") != std::string::npos) problems.push_back(f.text);
        if (c.refused.empty()) {
            EXPECT_TRUE(problems.empty()) << problems.front();
        } else {
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_EQ(problems[0].rfind(c.refused, 0), 0u) << problems[0];
            EXPECT_NE(problems[0].find("such as 17 or 11.0.2"), std::string::npos) << "the fix is named";
        }
    }
}

// An inverted window is caught whichever way the launcher reads it.
TEST(LaunchRules, AnInvertedWindowIsCaughtByEitherSearch) {
    for (bool wider : {false, true}) {
        SCOPED_TRACE(wider ? "wider search" : "legacy search");
        LaunchSettings settings;
        settings.properties = {{2, "17.0.1"}, {3, "11"}};
        if (wider) settings.properties[14] = "true";
        std::vector<Finding> findings = CheckLaunchSettings(settings);
        EXPECT_TRUE(std::any_of(findings.begin(), findings.end(), [](const Finding &f) {
            return !f.warning && f.text.rfind("max_version (3) \"11\" is below min_version (2) \"17.0.1\"", 0) == 0;
        }));
    }
}

// Property 17 and the manifest's code page must agree, and with 17 every
// text is UTF-8.
TEST(LaunchRules, UnicodeAndTheManifestsCodePageGoTogether) {
    struct Case {
        const char *name;
        std::map<uint16_t, std::string> properties;
        bool manifest;
        const char *codePage;
        const char *problem;   // nullptr: no finding about them
    } cases[] = {
        {"both", {{17, "true"}, {10, "Relat\xC3\xB3rios"}}, true, "UTF-8", nullptr},
        {"neither", {{10, "Relat\xF3rios"}}, true, "", nullptr},
        {"flag without manifest", {{17, "true"}}, false, "", "unicode (17) is set but there is no manifest"},
        {"flag, manifest without code page", {{17, "true"}}, true, "",
         "the manifest does not declare the UTF-8 code page"},
        {"code page without flag", {}, true, "UTF-8", "Windows-1252 texts would be read as UTF-8"},
        {"flag with a Windows-1252 text", {{17, "true"}, {10, "Relat\xF3rios"}}, true, "UTF-8",
         "error_title (10): \"Relat\xC3\xB3rios\" is not valid UTF-8"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LaunchSettings settings;
        settings.properties = c.properties;
        settings.manifest = c.manifest;
        settings.activeCodePage = c.codePage;
        std::vector<Finding> findings = CheckLaunchSettings(settings);
        std::string problems;
        for (const Finding &f : findings)
            if (!f.warning && f.text.find("UTF-8") != std::string::npos) problems += f.text + "\n";
        if (c.problem == nullptr)
            EXPECT_EQ(problems, "");
        else
            EXPECT_NE(problems.find(c.problem), std::string::npos) << problems;
    }
}

// The launcher joins its directory (at least "C:"), "/" and the value, and
// refuses a runtime home longer than RUNTIME_HOME_MAX and a working
// directory longer than a path: a value that leaves no room for "C:" fails
// every start, and the room left is counted against the same bounds.
TEST(LaunchRules, PathsAreMeasuredAgainstTheLaunchersOwnBounds) {
    const size_t home = RUNTIME_HOME_MAX, path = PROP_PATH_SIZE - 1;
    struct Case {
        uint16_t id;
        size_t length;
        int expected;            // 0 nothing, 1 a warning, 2 a problem
        std::string text;        // part of it
    } cases[] = {
        {PROP_RUNTIME_DIR, home - 3, 1, "must stay within 243 characters; this leaves 2 for the directory"},
        {PROP_RUNTIME_DIR, home - 2, 2, "this value leaves no room for the directory"},
        {PROP_RUNTIME_DIR, 241, 2, "the launcher refuses it wherever it lies; shorten it"},
        {PROP_RUNTIME_DIR, 258, 2, "this value leaves no room for the directory"},
        {PROP_RUNTIME_DIR, 200, 1, "this leaves 42 for the directory"},
        {PROP_RUNTIME_DIR, home - 1 - 100, 0, ""},
        {PROP_RUNTIME_DIR, home - 1 - 99, 1, "this leaves 99 for the directory"},
        {PROP_WORK_DIR, path - 3, 1, "must stay within 259 characters; this leaves 2 for the directory"},
        {PROP_WORK_DIR, path - 2, 2, "this value leaves no room for the directory"},
        {PROP_WORK_DIR, 200, 1, "this leaves 58 for the directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + ": " + std::to_string(c.length));
        LaunchSettings settings;
        settings.properties = {{2, "1.4"}, {c.id, std::string(c.length, 'r')}};
        std::vector<Finding> findings = CheckLaunchSettings(settings);
        ASSERT_EQ(findings.size(), c.expected ? 1u : 0u);
        if (c.expected) {
            EXPECT_EQ(findings[0].warning, c.expected == 1) << findings[0].text;
            EXPECT_NE(findings[0].text.find(c.text), std::string::npos) << findings[0].text;
        }
    }
}

// The launcher joins runtime_dir and working_dir to its own folder: a value
// from a root or a drive is refused, saying so.
TEST(LaunchRules, AnAbsoluteOrDriveRuntimeOrWorkingDirectoryIsAProblem) {
    struct Case {
        const char *value;
        bool refused;
    } cases[] = {
        {"C:\\Java\\jre", true}, {"D:\\data", true},   {"\\\\server\\share", true}, {"C:rel", true},
        {"\\rooted", true},      {"/rooted", true},     {"jre", false},             {"..\\jre", false},
        {"", false},             {"data\\in", false},
    };
    for (uint16_t id : {PROP_RUNTIME_DIR, PROP_WORK_DIR}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(id) + " " + c.value);
            LaunchSettings settings;
            settings.properties = {{id, c.value}, {2, "17"}};
            std::vector<Finding> findings = CheckLaunchSettings(settings);
            bool refused = std::any_of(findings.begin(), findings.end(), [](const Finding &f) {
                return !f.warning && f.text.find("relative to its own folder") != std::string::npos;
            });
            EXPECT_EQ(refused, c.refused);
        }
    }
}

// The launcher leaves the startup cache (102) off when the runtime options
// (12) already manage class sharing; check says so, as a warning only.
TEST(LaunchRules, StartupCacheWithSharingOptionsIsAWarning) {
    struct Case {
        std::map<uint16_t, std::string> properties;
        bool warned;
    } cases[] = {
        {{{1, "jre"}, {102, "true"}, {12, "-Xmx1g -Xshare:off"}}, true},
        {{{1, "jre"}, {102, "true"}, {12, "-XX:SharedArchiveFile=a.jsa"}}, true},
        {{{1, "jre"}, {102, "true"}, {12, "-XX:-UseSharedSpaces"}}, true},
        {{{1, "jre"}, {102, "true"}, {12, "-Xmx1g"}}, false},
        {{{1, "jre"}, {12, "-Xshare:off"}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.properties.at(12));
        LaunchSettings settings;
        settings.properties = c.properties;
        std::vector<Finding> findings = CheckLaunchSettings(settings);
        EXPECT_TRUE(std::none_of(findings.begin(), findings.end(), [](const Finding &f) { return !f.warning; }));
        bool warned = std::any_of(findings.begin(), findings.end(), [](const Finding &f) {
            return f.text.find("leaves the cache off") != std::string::npos;
        });
        EXPECT_EQ(warned, c.warned);
    }
}

}  // namespace
