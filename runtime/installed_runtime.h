// The search for an installed Java runtime, registered by its installer
// under HKEY_LOCAL_MACHINE, inside the version window of the launch
// properties. The registry is only read.
#ifndef TOVEMIRA_INSTALLED_RUNTIME_H
#define TOVEMIRA_INSTALLED_RUNTIME_H

#include "platform/platform.h"

#include <stddef.h>
#include <stdint.h>

// The installed-runtime branch of PrepareLaunch: reads the version window
// (PROP_VERSION_FLOOR, PROP_VERSION_CEILING) through `module` into
// launchState, searches the registry (the two version keys below, or every
// known source when PROP_RUNTIME_SEARCH is set: runtime/runtime_discovery.h)
// and checks that the home found holds bin\javaw.exe. Returns 1 with the home in runtimePath (a buffer of `size`
// bytes); 0 after reporting MSG_NO_RUNTIME, a version-window value too long,
// MSG_VERSION_NOT_FOUND (then the download page is opened) or
// MSG_JAVAW_MISSING.
int InstalledRuntimeBranch(PlatformModule module, char *runtimePath, size_t size);

// Scans both JavaSoft version keys (the first two rows of RUNTIME_SOURCES:
// each installed version a subkey named by its version text) for the greatest subkey name inside the window
// [versionFloor, versionCeiling] (byte-string order; an empty ceiling is no
// bound) and reads its "JavaHome". Returns 1 with that home (plus "\jre"
// under the development-kit key) in runtimePath; 0 when no name qualifies,
// or the chosen version's key or home cannot be read (runtimePath is then
// untouched). A home counts as unreadable when its data holds no zero byte,
// or when it would leave no room for bin\javaw.exe in a program path.
// Every key opened is closed before it returns.
int FindInstalledRuntime(char *runtimePath, size_t size);

#endif
