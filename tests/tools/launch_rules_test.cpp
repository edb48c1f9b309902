// The rules between settings that `wrap` and `check` both apply: the
// version window, judged as the launcher reads it.
#include "tools/config/launch_rules.h"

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
