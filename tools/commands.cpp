/*
 * Holds the command table and answers lookups and builds the usage text from it, so a command
 * added to the table is recognised and listed without another change here.
 */
#include "tools/commands.h"

namespace tovemira {

const std::vector<CommandInfo> &Commands() {
    static const std::vector<CommandInfo> commands = {
        {"wrap", "Build a launcher from a TOML config"},
        {"init", "Write a commented starter config for a JAR"},
        {"inspect", "Show what a launcher file holds"},
        {"check", "List what would stop a launcher file from working"},
        {"sign", "Sign a launcher so that the signature verifies and its archive still opens"},
    };
    return commands;
}

const char *CommandSummary(const std::string &name) {
    for (const CommandInfo &c : Commands())
        if (name == c.name) return c.summary;
    return "";
}

// Goes by the summary, so a command whose summary is empty would count as unknown.
bool IsCommand(const std::string &word) { return *CommandSummary(word) != '\0'; }

std::string CommandListText() {
    const std::vector<CommandInfo> &commands = Commands();
    std::string text = "the commands are";
    for (size_t i = 0; i < commands.size(); ++i) {
        // The first place is tested before the last, so a list of one gets no "and".
        const char *joint = i == 0 ? " " : i + 1 == commands.size() ? " and " : ", ";
        text += joint + std::string(commands[i].name);
    }
    return text;
}

}  // namespace tovemira
