// The one list of commands and the one list of config keys against what is
// written from them and about them: the usage errors' command list, and the
// README's commands and config examples.
#include "tools/commands.h"
#include "tools/config/config_keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

using namespace tovemira;

std::string Readme() {
    std::ifstream in(std::filesystem::path(TOVEMIRA_SOURCE_DIR) / "README.md");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Commands, TheListTextNamesEveryCommandInOrder) {
    EXPECT_EQ(CommandListText(), "the commands are wrap, init, inspect, check and sign");
    for (const CommandInfo &c : Commands()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(IsCommand(c.name));
        EXPECT_STRNE(CommandSummary(c.name), "");
    }
    for (const char *word : {"", "Wrap", "wra", "wrap ", "--help", "help"}) {
        SCOPED_TRACE(word);
        EXPECT_FALSE(IsCommand(word));
        EXPECT_STREQ(CommandSummary(word), "");
    }
}

TEST(Commands, TheReadmeShowsEveryCommand) {
    std::string readme = Readme();
    ASSERT_FALSE(readme.empty()) << "README.md not found in the source tree";
    for (const CommandInfo &c : Commands())
        EXPECT_NE(readme.find(std::string("tovemira ") + c.name + " "), std::string::npos) << c.name;
}

// The keys the README's ```toml examples show, each as "table.key" ("key"
// at the top), commented out or not, and the messages of its message table
// ("| 22 | `no_runtime` | "...").
std::set<std::string> KeysTheReadmeShows(const std::string &readme) {
    std::set<std::string> keys;
    std::istringstream lines(readme);
    std::string line, table;
    bool toml = false;
    const std::regex header(R"(^(# ?)?\[(\w+)\].*)"), key(R"(^(# ?)?(\w+) = .*)"), message(R"(^\| \d+ \| `(\w+)` \| ".*)");
    std::smatch m;
    while (std::getline(lines, line)) {
        if (line.rfind("```", 0) == 0) {
            toml = line == "```toml";
            table.clear();
        } else if (toml && std::regex_match(line, m, header)) {
            table = m[2];
        } else if (toml && std::regex_match(line, m, key)) {
            keys.insert(table.empty() ? std::string(m[2]) : table + "." + std::string(m[2]));
        } else if (!toml && std::regex_match(line, m, message)) {
            keys.insert("messages." + std::string(m[1]));
        }
    }
    return keys;
}

TEST(ConfigKeys, TheReadmeExamplesShowEveryKeyAndNoOther) {
    std::set<std::string> shown = KeysTheReadmeShows(Readme());
    ASSERT_FALSE(shown.empty()) << "README.md not found in the source tree, or it has no ```toml example";
    // A key added to the config needs an example.
    for (const ConfigKey &k : ConfigKeys())
        EXPECT_EQ(shown.count(k.key), 1u) << k.key << ": no README example shows it (a ```toml block, under its table)";
    for (const std::string &key : shown) EXPECT_TRUE(IsConfigKey(key)) << key << ": the README shows a key the config refuses";
}

}  // namespace
