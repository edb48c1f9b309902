// The search for an installed Java runtime, registered by its installer
// under HKEY_LOCAL_MACHINE, inside the version window of the launch
// properties. The registry is only read.
#ifndef TOVEMIRA_INSTALLED_RUNTIME_H
#define TOVEMIRA_INSTALLED_RUNTIME_H

#include "platform/platform.h"

#include <stddef.h>
#include <stdint.h>

// Where each installed version is a subkey named by its version text.
extern const char RUNTIME_ENVIRONMENT_KEY[];   // runtimeSource 1
extern const char DEVELOPMENT_KIT_KEY[];       // runtimeSource 2; the runtime lies in "\jre"

// The installed-runtime branch of PrepareLaunch: reads the version window
// (PROP_VERSION_FLOOR, PROP_VERSION_CEILING) through `module` into
// launchState, searches the registry (the two version keys below, or every
// known source when PROP_RUNTIME_SEARCH is set: runtime/runtime_discovery.h)
// and checks that the home found holds bin\javaw.exe. Returns 1 with the home in runtimePath (a buffer of `size`
// bytes); 0 after reporting MSG_NO_RUNTIME, a version-window value too long,
// MSG_VERSION_NOT_FOUND (then the download page is opened) or
// MSG_JAVAW_MISSING.
int InstalledRuntimeBranch(PlatformModule module, char *runtimePath, size_t size);

// Scans both version keys for the greatest subkey name inside the window
// [versionFloor, versionCeiling] (byte-string order; an empty ceiling is no
// bound) and reads its "JavaHome". Returns 1 with that home (plus "\jre"
// under the development-kit key) in runtimePath; 0 when no name qualifies,
// or the chosen version's key or home cannot be read (runtimePath is then
// untouched). A home counts as unreadable when its data holds no zero byte,
// or when it would leave no room for bin\javaw.exe in a program path.
// Every key opened is closed before it returns.
int FindInstalledRuntime(char *runtimePath, size_t size);

// Reads every subkey name of `key` (open to enumerate) and takes into
// bestVersion each one inside the window that is strictly greater than it,
// setting runtimeSource to `source`. Names longer than bestVersion can hold
// are passed over. Neither opens nor closes the key.
void ScanVersionKeys(PlatformKey key, int32_t source);

// Reads text value `valueName` of the open `key` into dst, a buffer of
// `size` bytes: the value's data up to its first zero byte. Returns 1; 0
// (dst untouched) when the value cannot be read, is longer than 1024 bytes,
// holds no zero byte, or its text does not fit `size`.
int ReadRegistryText(PlatformKey key, const char *valueName, char *dst, size_t size);

// Reports MSG_VERSION_NOT_FOUND with the version window, then opens the
// Java download page; the console launcher instead ends its report line
// with the page's address in parentheses.
void ReportVersionNotFound(void);

#endif
