// Environment variables in the launcher's texts: %NAME% replaced by the
// variable's value, and the two variables the launcher sets for itself and
// the application (TOVEMIRA_EXE, TOVEMIRA_EXE_DIR).
#ifndef TOVEMIRA_ENVIRONMENT_H
#define TOVEMIRA_ENVIRONMENT_H

#include <stddef.h>

// Copies `text` (the process's code page) into dst (`size` bytes) with
// every %NAME% of a set variable replaced by its value: NAME is 1 to 255
// characters, none of them a blank, a tab, a double quote or %. An unset
// name stays as written, "%%" gives one %, any other % is kept; values are
// not scanned again. A character of a value that the code page lacks
// becomes '?'. Returns 1, or 0 when the result does not fit (dst then
// holds nothing of use) or is longer than PROP_OPTIONS_SIZE - 1 characters
// wide: nothing is cut.
int ExpandVariables(const char *text, char *dst, size_t size);

// Sets TOVEMIRA_EXE to launchState.launcherPath and TOVEMIRA_EXE_DIR to its
// directory (no backslash at its end: "C:" for a launcher at a drive's root).
void SetLauncherVariables(void);

#endif
