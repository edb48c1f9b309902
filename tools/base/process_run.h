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
    std::string output;        // standard output and standard error, interleaved (the last OUTPUT_KEPT bytes)
    bool timedOut = false;     // stopped at the time limit
};

// The most output kept, from its end: a program that prints without end
// does not fill our memory.
const size_t OUTPUT_KEPT = 1u << 20;

// Runs `words[0]` (looked up on the PATH when it has no directory part) with
// the other words as its arguments. `input` is written to its standard
// input, which is then closed; keep it small (a password), it is written
// before the output is read. Returns when the program has ended.
//
// The program runs in a group of its own (a process group on POSIX
// systems, a job object on Windows) with everything it starts: when it
// ends, whatever it left running is ended too, so a child that kept its
// output open does not keep us waiting; after `timeoutSeconds` (0: no
// limit) the whole group is ended and `timedOut` set; and when SIGINT,
// SIGTERM or SIGHUP ends tovemira (Ctrl+C or a closed console on Windows)
// the group ends with it, even when the signal reached tovemira alone.
ProcessResult RunProcess(const std::vector<std::string> &words, const std::string &input, int timeoutSeconds = 0);

}  // namespace tovemira

#endif
