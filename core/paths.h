// Path operations shared by the launch sequence, the installed-runtime
// search and the process alias: the launcher's own path and the runtime's
// program below a runtime home.
#ifndef TOVEMIRA_PATHS_H
#define TOVEMIRA_PATHS_H

#include "core/variant.h"

#include <stddef.h>
#include <stdint.h>

// Size of every path buffer, its NUL included: the system's path limit
// (MAX_PATH), in bytes for a narrow path and in units for a wide one.
const size_t PATH_SIZE = 260;

// The runtime's program below its home: bin\javaw.exe, or bin\java.exe in
// the console launcher. Every runtime test and search looks for it.
constexpr const char *RUNTIME_EXE_SUFFIX = CONSOLE_LAUNCHER ? "\\bin\\java.exe" : "\\bin\\javaw.exe";

// Longest program path that the launch can quote in PATH_SIZE bytes.
const size_t PROGRAM_PATH_MAX = PATH_SIZE - 3;

// Longest runtime home the launcher takes: its program path, the home and
// "\bin\javaw.exe" (the longer of the two names), must fit the PATH_SIZE
// quoted program path with its two double quotes (257 characters), so the
// home holds at most 243. The packager measures runtime_dir against it.
const size_t RUNTIME_HOME_MAX = PROGRAM_PATH_MAX - (sizeof "\\bin\\javaw.exe" - 1);
static_assert(RUNTIME_HOME_MAX == 243, "a runtime home holds at most 243 characters");

// LauncherPath's result when the running image's file name fills the whole
// buffer (the platform cut it) or its narrow form does not fit PATH_SIZE bytes.
const int LAUNCHER_PATH_TOO_LONG = -2;
// LauncherPath's result when neither the path nor its short form converts
// to the ANSI code page without loss.
const int LAUNCHER_PATH_NOT_ANSI = -3;

// A narrow form twice as long as a PATH_SIZE-unit wide path holds any
// double-byte text.
const size_t NARROW_PATH_SIZE = 2 * PATH_SIZE;

// Turns `wide`, the path of an existing file or directory of at most 259
// units, into a path the narrow (ANSI) calls reach it by, in `narrow`: the
// path itself when the ANSI code page holds it without loss, else its short
// (8.3) form when that converts without loss. Returns 1, or 0 when neither
// serves (narrow then holds nothing of use).
int NarrowPath(const uint16_t *wide, char narrow[NARROW_PATH_SIZE]);

// Makes the path in `path` (PATH_SIZE bytes) one of ASCII characters alone:
// kept when it is, else replaced by its short (8.3) form when that is.
// Returns 1, or 0 with the path unchanged when it has no such form.
int AsciiPath(char path[PATH_SIZE]);

// Writes the running image's full path into `path` (PATH_SIZE bytes, zero-filled
// by the caller), in the ANSI code page: the path the system reports, or,
// when that holds characters the code page lacks, its short (8.3) form.
// Returns the index of its last backslash; -1 when the image's handle or
// file name cannot be had or the name holds no backslash;
// LAUNCHER_PATH_TOO_LONG when the name fills the whole buffer;
// LAUNCHER_PATH_NOT_ANSI when no form converts without loss.
int LauncherPath(char path[PATH_SIZE]);

// Appends RUNTIME_EXE_SUFFIX to the runtime home in `home` (a buffer of
// `size` bytes). Returns 1, or 0 when it does not fit (home unchanged).
int RuntimeExePath(char *home, size_t size);

// 1 when `home` is not empty and RUNTIME_EXE_SUFFIX below it has a file
// status (which then lands in launchState.fileStatus); else 0. The home
// itself is left unchanged.
int RuntimePresent(const char *home);

#endif
