#include "runtime/installed_runtime.h"

#include "core/launch_state.h"
#include "core/messages.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/trace.h"
#include "properties/properties.h"
#include "runtime/runtime_discovery.h"

#include <string.h>

static const char JRE_SUFFIX[] = "\\jre";

// Reports MSG_VERSION_NOT_FOUND with the version window, then opens the
// Java download page; the console launcher instead ends its report line
// with the page's address in parentheses.
static void ReportVersionNotFound(void)
{
    if (CONSOLE_LAUNCHER) {
        // A console opens no page: the one line says where Java is.
        char window[512];
        TextCopy(window, sizeof window, launchState.versionFloor);
        if (launchState.versionCeiling[0] != '\0') {
            TextAppend(window, sizeof window, " - ");
            TextAppend(window, sizeof window, launchState.versionCeiling);
        }
        TextAppend(window, sizeof window, " (");
        TextAppend(window, sizeof window, JAVA_DOWNLOAD_PAGE);
        TextAppend(window, sizeof window, ")");
        ReportError(MSG_VERSION_NOT_FOUND, window);
        return;
    }
    if (launchState.versionCeiling[0] != '\0')
        ReportError(MSG_VERSION_NOT_FOUND, launchState.versionFloor, " - ", launchState.versionCeiling);
    else
        ReportError(MSG_VERSION_NOT_FOUND, launchState.versionFloor);
    OpenJavaDownloadPage();
}

int InstalledRuntimeBranch(PlatformModule module, char *runtimePath, size_t size)
{
    // The floor is mandatory, so a missing one ends the launch, while a missing ceiling passes
    // below and leaves versionCeiling as it was.
    int floor = ReadProperty(module, PROP_VERSION_FLOOR, launchState.versionFloor, sizeof launchState.versionFloor);
    if (floor == 0) {
        ReportError(MSG_NO_RUNTIME);
        return 0;
    }
    if (floor == PROPERTY_TOO_LONG) {
        ReportTooLong(MSG_ITEM_VERSION_FLOOR);
        return 0;
    }
    if (ReadProperty(module, PROP_VERSION_CEILING, launchState.versionCeiling,
                     sizeof launchState.versionCeiling) == PROPERTY_TOO_LONG) {
        ReportTooLong(MSG_ITEM_VERSION_CEILING);
        return 0;
    }
    int found = ReadFlagProperty(module, PROP_RUNTIME_SEARCH) ? DiscoverRuntime(runtimePath, size)
                                                               : FindInstalledRuntime(runtimePath, size);
    if (found == 0) {
        ReportVersionNotFound();
        return 0;
    }
    // The discovery result is tested first, so runtimePath is examined only when the search
    // delivered a home.
    if (found == DISCOVERY_JAVAW_MISSING || !RuntimePresent(runtimePath)) {
        ReportError(MSG_JAVAW_MISSING);
        return 0;
    }
    return 1;
}

// Byte-string order: the first differing byte decides by its unsigned
// value, and a name that begins a longer one orders before it.
static int CompareVersions(const char *a, const char *b)
{
    // strcmp's order, written out: one import fewer in the image.
    const unsigned char *x = (const unsigned char *)a, *y = (const unsigned char *)b;
    // Testing x for zero is enough: if y ends first, the bytes differ and the loop stops too.
    while (*x != 0 && *x == *y)
        x++, y++;
    // Both bytes widen to int, so the difference cannot wrap. "1.8.0" against "1.8" gives '.'
    // minus 0, positive, so a ceiling of "1.8" shuts out "1.8.0".
    return *x - *y;
}

// Reads every subkey name of `key` (open to enumerate) and takes into
// bestVersion each one inside the window that is strictly greater than it,
// setting runtimeSource to `source`. Names longer than bestVersion can hold
// are passed over. Neither opens nor closes the key.
static void ScanVersionKeys(PlatformKey key, int32_t source)
{
    char name[1024];
    memset(name, 0, sizeof name);
    for (uint32_t index = 0;; index++) {
        uint32_t length = sizeof name;
        if (PlatformRegEnumKey(key, index, name, &length) != 0)
            return;
        name[sizeof name - 1] = '\0';
        if (strlen(name) >= sizeof launchState.bestVersion)
            continue;   // longer than any version text the launcher keeps
        const char *verdict = "key outside window";
        if (CompareVersions(name, launchState.versionFloor) >= 0
            && (launchState.versionCeiling[0] == '\0' || CompareVersions(name, launchState.versionCeiling) <= 0)) {
            verdict = "key not best";
            if (CompareVersions(name, launchState.bestVersion) > 0) {
                verdict = "key best";
                TextCopy(launchState.bestVersion, sizeof launchState.bestVersion, name);
                launchState.runtimeSource = source;
            }
        }
        TraceText(verdict, name);
    }
}

// Reads text value `valueName` of the open `key` into dst, a buffer of
// `size` bytes: the value's data up to its first zero byte. Returns 1; 0
// (dst untouched) when the value cannot be read, is longer than 1024 bytes,
// holds no zero byte, or its text does not fit `size`.
static int ReadRegistryText(PlatformKey key, const char *valueName, char *dst, size_t size)
{
    unsigned char data[1024];
    uint32_t dataSize = sizeof data;
    if (PlatformRegQueryValue(key, valueName, data, &dataSize) != 0)
        return 0;
    if (dataSize > sizeof data)
        return 0;
    const unsigned char *nul = (const unsigned char *)memchr(data, 0, dataSize);
    if (nul == nullptr || (size_t)(nul - data) >= size)
        return 0;
    memcpy(dst, data, (size_t)(nul - data) + 1);
    return 1;
}

// Reads "JavaHome" of the open version key into runtimePath, with "\jre"
// appended for the development-kit key. Returns 1, or 0 (runtimePath
// untouched) when the value cannot be read, holds no zero byte, or leaves
// no room for bin\javaw.exe.
static int ReadJavaHome(PlatformKey key, char *runtimePath, size_t size)
{
    size_t suffix = launchState.runtimeSource == RUNTIME_SOURCE_DEVELOPMENT_KIT ? strlen(JRE_SUFFIX) : 0;
    size_t room = size < RUNTIME_HOME_MAX + 1 ? size : RUNTIME_HOME_MAX + 1;
    if (room <= suffix)
        return 0;
    room -= suffix;
    if (!ReadRegistryText(key, "JavaHome", runtimePath, room))
        return 0;
    if (suffix != 0)
        TextAppend(runtimePath, size, JRE_SUFFIX);
    return 1;
}

int FindInstalledRuntime(char *runtimePath, size_t size)
{
    char path[1024];
    for (int32_t source = RUNTIME_SOURCE_RUNTIME_ENVIRONMENT; source <= RUNTIME_SOURCE_DEVELOPMENT_KIT; source++) {
        PlatformKey key = nullptr;
        RuntimeKeyPath(path, sizeof path, &RUNTIME_SOURCES[source - 1], 0);
        if (PlatformRegOpenMachineKey(path, PLATFORM_KEY_QUERY_VALUE | PLATFORM_KEY_ENUMERATE, &key) != 0)
            continue;
        ScanVersionKeys(key, source);
        PlatformRegCloseKey(key);
    }
    if (launchState.runtimeSource == RUNTIME_SOURCE_NONE)
        return 0;

    RuntimeKeyPath(path, sizeof path, &RUNTIME_SOURCES[launchState.runtimeSource - 1], 0);
    TextAppend(path, sizeof path, "\\");
    TextAppend(path, sizeof path, launchState.bestVersion);
    PlatformKey version = nullptr;
    if (PlatformRegOpenMachineKey(path, PLATFORM_KEY_QUERY_VALUE, &version) != 0)
        return 0;
    int found = ReadJavaHome(version, runtimePath, size);
    TraceText(found ? "JavaHome" : "JavaHome unreadable", found ? runtimePath : path);
    PlatformRegCloseKey(version);
    return found;
}
