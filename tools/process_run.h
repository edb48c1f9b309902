// Running another program: no shell, the arguments passed as they are, a
// text given on its standard input and its output collected. One POSIX and
// one Windows implementation behind the same function.
#ifndef TOVEMIRA_TOOLS_PROCESS_RUN_H
#define TOVEMIRA_TOOLS_PROCESS_RUN_H

#include <string>
#include <vector>

namespace tovemira {

struct ProcessResult {
    bool started = false;      // false: the program could not be started at all
    std::string startError;    // why not, when !started ("not found", ...)
    int exitCode = -1;         // the exit status; -1 when killed by a signal
    std::string output;        // standard output and standard error, interleaved
};

// Runs `words[0]` (looked up on the PATH when it has no directory part) with
// the other words as its arguments. `input` is written to its standard
// input, which is then closed; keep it small (a password), it is written
// before the output is read. Returns when the program has ended.
ProcessResult RunProcess(const std::vector<std::string> &words, const std::string &input);

}  // namespace tovemira

#endif
