#include "runtime/runtime_discovery.h"

#include "core/launch_state.h"
#include "core/paths.h"
#include "core/text.h"
#include "platform/platform.h"
#include "runtime/java_version.h"

#include <string.h>

const char *const RUNTIME_BELOW[] = {"", "\\hotspot\\MSI", "\\hotspot\\EXE", "\\openj9\\MSI"};
const char16_t *const RUNTIME_HOME_VALUES[] = {u"JavaHome", u"Path", u"InstallationPath"};

enum { BELOW_NONE, HOTSPOT_MSI, HOTSPOT_EXE, OPENJ9_MSI };
enum { JAVA_HOME_VALUE, PATH_VALUE, INSTALLATION_PATH_VALUE };

const RuntimeSource RUNTIME_SOURCES[] = {
    {"JavaSoft\\Java Runtime Environment", BELOW_NONE, JAVA_HOME_VALUE, 0},
    {"JavaSoft\\Java Development Kit", BELOW_NONE, JAVA_HOME_VALUE, RUNTIME_JRE_BELOW},
    {"JavaSoft\\JDK", BELOW_NONE, JAVA_HOME_VALUE, RUNTIME_ALSO_JRE},
    {"Eclipse Adoptium\\JDK", HOTSPOT_MSI, PATH_VALUE, RUNTIME_ALSO_JRE | RUNTIME_ALSO_EXE},
    {"AdoptOpenJDK\\JDK", HOTSPOT_MSI, PATH_VALUE, RUNTIME_ALSO_JRE},
    {"AdoptOpenJDK\\JDK", OPENJ9_MSI, PATH_VALUE, RUNTIME_ALSO_JRE},
    {"Eclipse Foundation\\JDK", HOTSPOT_MSI, PATH_VALUE, RUNTIME_ALSO_JRE},
    {"Microsoft\\JDK", HOTSPOT_MSI, PATH_VALUE, RUNTIME_ALSO_EXE},
    {"Semeru\\JDK", OPENJ9_MSI, PATH_VALUE, RUNTIME_ALSO_JRE},
    {"SapMachine\\JDK", BELOW_NONE, JAVA_HOME_VALUE, RUNTIME_ALSO_JRE},
    {"Azul Systems\\Zulu", BELOW_NONE, INSTALLATION_PATH_VALUE, 0},
};
const int RUNTIME_SOURCE_COUNT = sizeof RUNTIME_SOURCES / sizeof RUNTIME_SOURCES[0];

static const uint32_t KEY_QUERY_VALUE_ACCESS = 1;
static const uint32_t KEY_ENUMERATE_ACCESS = 8;
static const long REGISTRY_MORE_DATA = 234;   // a subkey name longer than the buffer
static const size_t HOME_SIZE = RUNTIME_HOME_MAX + 1;
static const uint32_t WIDE_UNITS = 260;   // a home as read, its zero unit included

// The search in progress: the window, the best candidate so far and where
// its home goes. One search runs at a time.
static struct {
    JavaVersion floor, ceiling, best;
    int found;           // a candidate with bin\javaw.exe was taken
    int broken;          // a candidate inside the window had no bin\javaw.exe
    char *runtimePath;
    size_t size;
} search;

// The JAVA_VERSION text of home\release into text (128 bytes), from the
// first 4 KB of the file: the value after "JAVA_VERSION=" at the start of a
// line, without its double quotes. Returns 1, or 0 when there is no such
// file or line, or the value does not fit or may have been cut by the 4 KB.
// The file is read as text: a zero byte ends it.
static int ReleaseVersion(const char *home, char text[128])
{
    static char head[4096];
    char path[HOME_SIZE + 8];
    TextCopy(path, sizeof path, home);
    TextAppend(path, sizeof path, "\\release");
    head[0] = '\n';   // so that the first line starts after a line end too
    int32_t got = PlatformReadFileHead(path, head + 1, sizeof head - 2);
    if (got <= 0)
        return 0;
    head[1 + got] = '\0';
    // A byte-order mark before the first line is not part of it (a file of
    // fewer bytes never matches: head[1 + got] is 0).
    if (memcmp(head + 1, "\xEF\xBB\xBF", 3) == 0)
        head[3] = '\n';
    const char *value = strstr(head, "\nJAVA_VERSION=");
    if (value == nullptr)
        return 0;
    value += 14;
    value += *value == '"';
    size_t length = 0;
    while (value[length] != '\0' && value[length] != '"' && value[length] != '\r' && value[length] != '\n')
        length++;
    if (length >= 128 || (value[length] == '\0' && got == (int32_t)sizeof head - 2))
        return 0;
    text[0] = '\0';
    return TextAppendCount(text, 128, value, length);
}

// Weighs one candidate: its home (a buffer of HOME_SIZE bytes, changed
// here; empty for a home stored empty), the subkey name it was found under
// (null for JAVA_HOME) and its source number. Takes it into runtimePath when
// its version lies inside the window, beats the best so far and its home
// holds bin\javaw.exe; one inside the window without it marks the search
// broken.
static void Consider(char *home, const char *name, int32_t source)
{
    char text[128];
    const char *versionText = text;
    JavaVersion version;
    if (!(home[0] != '\0' && ReleaseVersion(home, text) && ParseJavaVersion(text, &version))) {
        versionText = name;
        if (name == nullptr || !ParseJavaVersion(name, &version))
            return;
    }
    if (!JavaVersionInWindow(&version, &search.floor, &search.ceiling)
        || (search.found && CompareJavaVersions(&version, &search.best, JAVA_VERSION_PARTS) <= 0))
        return;
    size_t length = strlen(home);
    int jreBelow = length != 0 && source <= RUNTIME_SOURCE_COUNT
                && (RUNTIME_SOURCES[source - 1].flags & RUNTIME_JRE_BELOW);
    if (!(jreBelow && TextAppend(home, HOME_SIZE, "\\jre") && RuntimePresent(home))) {
        home[length] = '\0';
        if (!RuntimePresent(home)) {
            search.broken = 1;
            return;
        }
    }
    TextCopy(search.runtimePath, search.size, home);
    TextCopy(launchState.bestVersion, sizeof launchState.bestVersion, versionText);
    launchState.runtimeSource = source;
    search.best = version;
    search.found = 1;
}

// 1 when `home` starts from a drive's root ("C:\...") or a share
// ("\\server\..."): not relative to a current drive or directory, which the
// launcher may have changed.
static int IsAbsolute(const uint16_t *home)
{
    return (home[0] != 0 && home[1] == ':' && (home[2] == '\\' || home[2] == '/'))
        || (home[0] == '\\' && home[1] == '\\');
}

// Weighs a home as read wide (changed here): blanks around it, its double
// quotes and trailing backslashes dropped ("C:\jdk\" is C:\jdk). A home that
// is not absolute, or that the narrow calls cannot reach (core/paths.h
// NarrowPath), is passed over; an empty one is weighed as empty.
static void ConsiderWide(uint16_t *wide, const char *name, int32_t source)
{
    while (*wide == ' ' || *wide == '\t')
        wide++;
    wide += *wide == '"';
    if (*wide != 0 && !IsAbsolute(wide))
        return;
    size_t length = 0;
    while (wide[length] != 0)
        length++;
    while (length > 0 && (wide[length - 1] == '\\' || wide[length - 1] == '"' || wide[length - 1] == ' '
                          || wide[length - 1] == '\t'))
        length--;
    wide[length] = 0;
    char narrow[NARROW_PATH_SIZE];
    narrow[0] = '\0';
    char home[HOME_SIZE];
    if ((length == 0 || NarrowPath(wide, narrow)) && TextCopy(home, sizeof home, narrow))
        Consider(home, name, source);
}

// Reads text value `value` of the open `key` wide into home (WIDE_UNITS
// units): a REG_SZ as stored, a REG_EXPAND_SZ with its %NAME%s expanded.
// Returns 1; 0 when the value cannot be read, is of another type, holds no
// zero unit or does not fit.
static int ReadHomeWide(PlatformKey key, const char16_t *value, uint16_t *home)
{
    uint16_t data[WIDE_UNITS];
    uint32_t bytes = sizeof data;
    uint32_t type = 0;
    if (PlatformRegQueryValueWide(key, (const uint16_t *)value, data, &bytes, &type) != 0 || bytes > sizeof data)
        return 0;
    uint32_t units = 0;
    while (units < bytes / 2 && data[units] != 0)
        units++;
    if (units == bytes / 2)
        return 0;   // no zero unit
    if (type == PLATFORM_REG_SZ) {
        memcpy(home, data, (units + 1) * sizeof data[0]);
        return 1;
    }
    uint32_t needed = type == PLATFORM_REG_EXPAND_SZ ? PlatformExpandWide(data, home, WIDE_UNITS) : 0;
    return needed != 0 && needed <= WIDE_UNITS;
}

// Every version subkey under `root` in `view` of the key `path` (ending in
// "SOFTWARE\<key>") with `below` under each: the home value of each, weighed.
static void ScanKey(int root, uint32_t view, char *path, const char *below, const char16_t *value, int32_t source)
{
    PlatformKey key = nullptr;
    if (PlatformRegOpenKey(root, path, KEY_QUERY_VALUE_ACCESS | KEY_ENUMERATE_ACCESS | view, &key) != 0)
        return;
    size_t keyLength = strlen(path);
    char name[128];
    for (uint32_t index = 0;; index++) {
        uint32_t length = sizeof name;
        long status = PlatformRegEnumKey(key, index, name, &length);
        if (status == REGISTRY_MORE_DATA)
            continue;   // longer than any version text the launcher keeps
        if (status != 0)
            break;
        name[sizeof name - 1] = '\0';
        path[keyLength] = '\0';
        TextAppend(path, 260, "\\");
        TextAppend(path, 260, name);
        PlatformKey version = nullptr;
        uint16_t home[WIDE_UNITS];
        if (TextAppend(path, 260, below) && PlatformRegOpenKey(root, path, KEY_QUERY_VALUE_ACCESS | view, &version) == 0) {
            int read = ReadHomeWide(version, value, home);
            PlatformRegCloseKey(version);
            if (read)
                ConsiderWide(home, name, source);
        }
    }
    path[keyLength] = '\0';
    PlatformRegCloseKey(key);
}

// The sources of table row `source` under `root` in `view`: its key, then
// its twins.
static void ScanSource(int root, uint32_t view, int32_t source)
{
    const RuntimeSource *row = &RUNTIME_SOURCES[source - 1];
    char path[260];
    TextCopy(path, sizeof path, "SOFTWARE\\");
    TextAppend(path, sizeof path, row->key);
    size_t end = strlen(path);
    for (int jre = 0; jre <= (row->flags & RUNTIME_ALSO_JRE); jre++) {
        if (jre)
            memcpy(path + end - 2, "RE", 2);   // ...\JDK becomes ...\JRE
        for (int exe = 0; exe <= (row->flags & RUNTIME_ALSO_EXE) / RUNTIME_ALSO_EXE; exe++)
            ScanKey(root, view, path, RUNTIME_BELOW[row->below + exe], RUNTIME_HOME_VALUES[row->value], source);
    }
}

int DiscoverRuntime(char *runtimePath, size_t size)
{
    memset(&search, 0, sizeof search);
    search.runtimePath = runtimePath;
    search.size = size;
    // A floor or ceiling that is there but no version the search can read
    // leaves a window nothing fits; an empty one sets no bound.
    if ((!ParseJavaVersion(launchState.versionFloor, &search.floor) && launchState.versionFloor[0] != '\0')
        || (!ParseJavaVersion(launchState.versionCeiling, &search.ceiling) && launchState.versionCeiling[0] != '\0'))
        return 0;
    // Any unelevated program of the same user can write HKEY_CURRENT_USER
    // and JAVA_HOME: an elevated launcher trusts neither.
    int lastRoot = PlatformElevated() ? PLATFORM_MACHINE_ROOT : PLATFORM_USER_ROOT;
    for (uint32_t view = PLATFORM_VIEW_64; view <= PLATFORM_VIEW_32; view += PLATFORM_VIEW_32 - PLATFORM_VIEW_64) {
        for (int root = PLATFORM_MACHINE_ROOT; root <= lastRoot; root++) {
            for (int32_t source = 1; source <= RUNTIME_SOURCE_COUNT; source++)
                ScanSource(root, view, source);
        }
    }
    if (lastRoot == PLATFORM_USER_ROOT) {
        // Expanded rather than read: one system call fewer in the image, and
        // the same text (a value is not expanded again); when the variable
        // is not set, "%JAVA_HOME%" stays, which is no absolute home.
        uint16_t home[WIDE_UNITS];
        uint32_t length = PlatformExpandWide((const uint16_t *)u"%JAVA_HOME%", home, WIDE_UNITS);
        if (length != 0 && length <= WIDE_UNITS)
            ConsiderWide(home, nullptr, RUNTIME_SOURCE_COUNT + 1);
    }
    if (search.found)
        return 1;
    return search.broken ? DISCOVERY_JAVAW_MISSING : 0;
}
