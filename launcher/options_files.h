// Runtime options from files beside the launcher and of the user
// (<name>.vmoptions), and the launch properties read with their %NAME%s
// expanded.
#ifndef TOVEMIRA_OPTIONS_FILES_H
#define TOVEMIRA_OPTIONS_FILES_H

#include "platform/platform.h"

#include <stddef.h>
#include <stdint.h>

// Most bytes an options file may hold.
const uint32_t OPTIONS_FILE_MAX = 16384;

// Reads text property `id` as ReadProperty does; with launchState.
// expandVariables set, its %NAME%s are expanded (core/environment.h) into
// dst, and a result that does not fit is PROPERTY_TOO_LONG.
int ReadExpandedProperty(PlatformModule module, uint16_t id, char *dst, size_t size);

// Appends the options of the `length` bytes of an options file's `text` to
// the argument line in `line` (`size` bytes), each a blank and the option,
// quoted when it holds a blank, a tab or a double quote: one option a line,
// blanks, tabs and CRs around it dropped, blank lines and lines starting with
// # passed over, a UTF-8 byte-order mark at the start skipped; UTF-8
// converted to the process's code page, %NAME%s expanded. `path` names the
// file in the reports. Returns the options appended, or -1 after reporting
// a line that is no option (does not start with -), text that is not UTF-8,
// or options that do not fit.
int AppendOptionsText(const char *text, uint32_t length, const char *path, char *line, size_t size);

// With launchState.optionsFiles set, appends to `line` the options of
// <launcher directory>\<name>.vmoptions, then, unless the launcher runs
// elevated, of %APPDATA%\<name>\<name>.vmoptions (<name>: the launcher's
// file name without ".exe"). A missing file is passed over. Returns 1, or 0
// after a reported failure (a file that cannot be read or is longer than
// OPTIONS_FILE_MAX bytes, or AppendOptionsText's).
int AppendOptionsFiles(char *line, size_t size);

#endif
