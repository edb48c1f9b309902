// How tovemira ends: one exit code for each kind of outcome, the same for
// every command. README.md and `tovemira --help` list them.
#ifndef TOVEMIRA_TOOLS_EXIT_CODES_H
#define TOVEMIRA_TOOLS_EXIT_CODES_H

namespace tovemira {

const int EXIT_DONE = 0;       // done; `check` found no problems (warnings allowed)
const int EXIT_PROBLEMS = 1;   // an input is not sound: `check` found problems, or `wrap` refused an input
const int EXIT_USAGE = 2;      // the command line is wrong
const int EXIT_FILE = 3;       // a file could not be read or written, or an output target was refused

// The table as --help shows it.
const char *const EXIT_CODE_HELP =
    "Exit codes:\n"
    "  0  done (check: no problems; warnings may be printed)\n"
    "  1  an input is not sound: check found problems, or wrap refused an input\n"
    "  2  usage: the command line is wrong\n"
    "  3  a file could not be read or written, or the output target was refused\n";

}  // namespace tovemira

#endif
