// The packager's commands, in one list: main.cpp adds them to the command
// line in this order, and `--help` and the usage errors name them from here.
#ifndef TOVEMIRA_TOOLS_COMMANDS_H
#define TOVEMIRA_TOOLS_COMMANDS_H

#include <string>
#include <vector>

namespace tovemira {

struct CommandInfo {
    const char *name;      // "wrap"
    const char *summary;   // what `tovemira --help` says it does
};

// Every command, in the order `tovemira --help` lists them.
const std::vector<CommandInfo> &Commands();

// True when `word` names a command.
bool IsCommand(const std::string &word);

// The summary of command `name`; "" for a word that is none.
const char *CommandSummary(const std::string &name);

// "the commands are wrap, init, inspect, check and sign": what a usage error
// without a known command ends with.
std::string CommandListText();

}  // namespace tovemira

#endif
