// `tovemira init`: a commented starter config for a JAR, written beside
// where the user asked, with what it prints. Failures are thrown as
// FileError (the config exists already, the JAR cannot be read, the config
// cannot be written) or FormatError (the JAR is not one).
#ifndef TOVEMIRA_TOOLS_INIT_COMMAND_H
#define TOVEMIRA_TOOLS_INIT_COMMAND_H

#include <filesystem>
#include <ostream>

namespace tovemira {

// A config is text, not a program: rw-r--r-- less the umask.
const unsigned CONFIG_FILE_MODE = 0644;

// Writes the starter config for `jar` to `output`, never over an existing
// file (nor over a link, even a dangling one), and prints to `out` what it
// wrote and what to do next. The config names the JAR relative to its own
// directory when it can, else by its absolute path.
void InitAndReport(const std::filesystem::path &jar, const std::filesystem::path &output, std::ostream &out);

}  // namespace tovemira

#endif
