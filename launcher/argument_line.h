// The argument words: the arguments tail cut from the process's command
// line, the argument line built for the runtime, the quoting of a path in
// it, and the launcher's own split into words for a runtime in-process
// whose jli.dll has no splitter of its own.
#ifndef TOVEMIRA_ARGUMENT_LINE_H
#define TOVEMIRA_ARGUMENT_LINE_H

#include "platform/platform.h"

#include <stddef.h>

// The position in `commandLine` where the arguments tail begins (past the
// program name and the blanks around it). The tail runs to the end of the
// text, unchanged; it may be empty.
const char *CommandLineTail(const char *commandLine);

// Appends `path` between double quotes to the text in dst (`size` bytes).
// Returns 1 when the whole fitted, else 0 (TextAppend's rule).
int AppendQuoted(char *dst, size_t size, const char *path);

// Appends to the text in dst (`size` bytes) a blank (unless dst is empty)
// and `arg` as one word for SplitArgumentLine and the runtime's own split:
// as it is when it holds no blank, tab or double quote, else between double
// quotes, each inner quote as \" and the backslashes before a quote or the
// closing quote doubled. Returns 1 when the whole fitted, else 0.
int AppendQuotedArgument(char *dst, size_t size, const char *arg);

// Fills launchState.argumentLine: runtime options, the options of the
// options files (launcher/options_files.h), the startup cache's options
// when they fit (AppendStartupCache), "-jar", the quoted
// launcher path, application arguments and the tail, each joined by one
// blank when present. With launchState.expandVariables set, %NAME%s in both
// properties are expanded. Reads PROP_APP_ARGS, PROP_RUNTIME_OPTIONS and
// PROP_STARTUP_CACHE through `module`. Returns 1, or 0 after reporting a
// value that does not fit.
int BuildArgumentLine(PlatformModule module, const char *launcherPath, const char *tail);

// Splits launchState.argumentLine into launchArgv/launchArgc for a jli.dll
// without the runtime's own splitter (JLI_CmdToArgs; SplitForRuntime), by
// the Microsoft C runtime's rules since Visual C++ 2008: blanks and tabs
// outside quotes separate words; a double quote opens or closes a quoted
// part, which may hold blanks; inside one, "" is a literal quote;
// backslashes are plain unless a quote follows them: 2n then give n
// backslashes and the quote opens or closes, 2n+1 give n and a literal
// quote; a lead byte of the ANSI code page keeps its second byte. argv[0]
// is launchState.launcherPath; argv[argc] is null. The words always fit:
// they never take more room than the line.
void SplitArgumentLine(void);

#endif
