// Running the Java runtime under the launcher's own file name: a copy of
// the runtime's javaw.exe in a directory of its own below the runtime home.
#ifndef TOVEMIRA_PROCESS_ALIAS_H
#define TOVEMIRA_PROCESS_ALIAS_H

#include <stddef.h>

// Name of the alias directory, directly under the runtime home.
extern const char ALIAS_DIR_NAME[];

// Turns the runtime home in runtimePath (a buffer of `size` bytes) into the
// program to start. With aliasOn 0: home\bin\javaw.exe, and nothing on disk
// is touched. With aliasOn 1: clears the alias directory home\tovemira-tmp
// of executables (only files whose name ends in ".exe", any case, but the
// copy's own name), or
// creates it, copies home\bin\javaw.exe into it under the launcher's file
// name (the text after launcherPath[dirLength]) and leaves that copy's path
// in runtimePath; a copy already there with the source's size and last-write
// time is kept as it is (not rewritten), and a copy that fails but left a
// file of the source's size in place is used as well. Beside the copy go the DLLs that javaw.exe imports
// (its import table) and that lie in home\bin, under their imported names,
// by the same rule; a javaw.exe that imports nothing from bin gets the copy
// alone. Every other failure (an import table that cannot be read among
// them), and a path too long to store or to start, falls back silently to
// home\bin\javaw.exe. With the copy in runtimePath, launchState.aliasOf
// holds home\bin\javaw.exe, for a start of the copy that fails.
// The source's size and time are taken from launchState.fileStatus, which on entry
// describes home\bin\javaw.exe (RuntimePresent was the last status query).
void MakeProcessAlias(int aliasOn, const char *launcherPath, int dirLength, char *runtimePath, size_t size);

#endif
