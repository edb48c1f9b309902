// The runtime's own statement of its version: the release file in its home.
#ifndef TOVEMIRA_RELEASE_FILE_H
#define TOVEMIRA_RELEASE_FILE_H

#include "core/launch_state.h"

#include <stddef.h>

// The JAVA_VERSION text of home\release into text (RELEASE_VERSION_SIZE bytes), from the
// first 4 KB of the file: the value after "JAVA_VERSION=" at the start of a
// line, without its double quotes. Returns 1, or 0 when there is no such
// file or line, or the value does not fit or may have been cut by the 4 KB.
// The file is read as text: a zero byte ends it.
// `home` is at most RUNTIME_HOME_MAX characters.
int ReleaseVersion(const char *home, char text[RELEASE_VERSION_SIZE]);

// The JAVA_VERSION text of the resolved runtime (launchState.runtimeHome),
// "" when ReleaseVersion finds none. The file is read at a start's first
// call only; later calls return what it held.
const char *RuntimeRelease(void);

#endif
