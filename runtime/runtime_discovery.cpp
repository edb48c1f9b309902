#include "runtime/runtime_discovery.h"

#include "core/launch_state.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/trace.h"
#include "platform/platform.h"
#include "runtime/java_version.h"
#include "runtime/release_file.h"

#include <string.h>

// Index 0 of each name table is "none": a row's twin left out is none.
const char *const RUNTIME_KEYS[] = {nullptr, "\\JDK", "\\JRE", "\\Java Runtime Environment",
                                    "\\Java Development Kit", "\\Zulu"};
const char *const RUNTIME_BELOW[] = {nullptr, "", "\\hotspot\\MSI", "\\hotspot\\EXE", "\\openj9\\MSI"};
const char16_t *const RUNTIME_HOME_VALUES[] = {u"JavaHome", u"Path", u"InstallationPath"};

enum { KEY_JDK = 1, KEY_JRE, KEY_JAVA_RUNTIME_ENVIRONMENT, KEY_JAVA_DEVELOPMENT_KIT, KEY_ZULU, KEY_END };
enum { VERSION_SUBKEY = 1, HOTSPOT_MSI, HOTSPOT_EXE, OPENJ9_MSI, BELOW_END };
enum { JAVA_HOME_VALUE, PATH_VALUE, INSTALLATION_PATH_VALUE, VALUE_END };

// Search order is row order; a row's number is the runtimeSource it reports.
constexpr RuntimeSource RUNTIME_SOURCES[] = {
    {"JavaSoft", 1, {KEY_JAVA_RUNTIME_ENVIRONMENT}, {VERSION_SUBKEY}, JAVA_HOME_VALUE, 0},
    {"JavaSoft", 2, {KEY_JAVA_DEVELOPMENT_KIT}, {VERSION_SUBKEY}, JAVA_HOME_VALUE, 1},
    {"JavaSoft", 3, {KEY_JDK, KEY_JRE}, {VERSION_SUBKEY}, JAVA_HOME_VALUE, 0},
    {"Eclipse Adoptium", 4, {KEY_JDK, KEY_JRE}, {HOTSPOT_MSI, HOTSPOT_EXE}, PATH_VALUE, 0},
    {"AdoptOpenJDK", 5, {KEY_JDK, KEY_JRE}, {HOTSPOT_MSI}, PATH_VALUE, 0},
    {"AdoptOpenJDK", 6, {KEY_JDK, KEY_JRE}, {OPENJ9_MSI}, PATH_VALUE, 0},
    {"Eclipse Foundation", 7, {KEY_JDK, KEY_JRE}, {HOTSPOT_MSI}, PATH_VALUE, 0},
    {"Microsoft", 8, {KEY_JDK}, {HOTSPOT_MSI, HOTSPOT_EXE}, PATH_VALUE, 0},
    {"Semeru", 9, {KEY_JDK, KEY_JRE}, {OPENJ9_MSI}, PATH_VALUE, 0},
    {"SapMachine", 10, {KEY_JDK, KEY_JRE}, {VERSION_SUBKEY}, JAVA_HOME_VALUE, 0},
    {"Azul Systems", 11, {KEY_ZULU}, {VERSION_SUBKEY}, INSTALLATION_PATH_VALUE, 0},
};
const int RUNTIME_SOURCE_COUNT = sizeof RUNTIME_SOURCES / sizeof RUNTIME_SOURCES[0];

// Every row names a key, a path and a value that exist, a twin that is
// another name, and the number after the row above it: numbers stay what
// they were reported as when a row is added at the end, and JAVA_HOME's,
// RUNTIME_SOURCE_COUNT + 1, is no row's.
constexpr bool RowsConsistent(void)
{
    for (int i = 0; i < (int)(sizeof RUNTIME_SOURCES / sizeof RUNTIME_SOURCES[0]); i++) {
        const RuntimeSource &row = RUNTIME_SOURCES[i];
        if (row.number != i + 1 || row.value >= VALUE_END)
            return false;
        for (int twin = 0; twin < 2; twin++) {
            if (row.keys[twin] >= KEY_END || row.below[twin] >= BELOW_END)
                return false;
        }
        if (row.keys[0] == 0 || row.keys[1] == row.keys[0] || row.below[0] == 0 || row.below[1] == row.below[0])
            return false;
    }
    return sizeof RUNTIME_KEYS / sizeof RUNTIME_KEYS[0] == KEY_END
        && sizeof RUNTIME_BELOW / sizeof RUNTIME_BELOW[0] == BELOW_END
        && sizeof RUNTIME_HOME_VALUES / sizeof RUNTIME_HOME_VALUES[0] == VALUE_END;
}
static_assert(RowsConsistent(), "a row of RUNTIME_SOURCES names no key, path or value, or is out of number");

// The first two rows are the two JavaSoft version keys that the search
// without PROP_RUNTIME_SEARCH reads (FindInstalledRuntime), in its order.
constexpr bool IsJavaSoft(const char *vendor)
{
    const char name[] = "JavaSoft";
    for (int i = 0; i < (int)sizeof name; i++)
        if (vendor[i] != name[i])
            return false;
    return true;
}
constexpr bool JavaSoftRowsFirst(void)
{
    const RuntimeSource &environment = RUNTIME_SOURCES[RUNTIME_SOURCE_RUNTIME_ENVIRONMENT - 1];
    const RuntimeSource &kit = RUNTIME_SOURCES[RUNTIME_SOURCE_DEVELOPMENT_KIT - 1];
    return environment.keys[0] == KEY_JAVA_RUNTIME_ENVIRONMENT && environment.keys[1] == 0 && !environment.jreBelow
        && kit.keys[0] == KEY_JAVA_DEVELOPMENT_KIT && kit.keys[1] == 0 && kit.jreBelow
        && IsJavaSoft(environment.vendor) && IsJavaSoft(kit.vendor);
}
static_assert(JavaSoftRowsFirst(), "the first two rows of RUNTIME_SOURCES are JavaSoft's two version keys");

static const size_t HOME_SIZE = RUNTIME_HOME_MAX + 1;
static const uint32_t WIDE_UNITS = PATH_SIZE;   // a home as read, its zero unit included

// The search in progress: the window, the best candidate so far and where
// its home goes. One search runs at a time.
static struct {
    JavaVersion floor, ceiling, best;
    int found;           // a candidate with bin\javaw.exe was taken
    int broken;          // a candidate inside the window had no bin\javaw.exe
    char *runtimePath;
    size_t size;
} search;

// Weighs one candidate: its home (a buffer of HOME_SIZE bytes, changed
// here; empty for a home stored empty), the subkey name it was found under
// and its table row (both null for JAVA_HOME). Takes it into runtimePath when
// its version lies inside the window, beats the best so far and its home
// holds bin\javaw.exe; one inside the window without it marks the search
// broken.
static void Consider(char *home, const char *name, const RuntimeSource *row)
{
    char text[128];
    const char *versionText = text;
    JavaVersion version;
    if (!(home[0] != '\0' && ReleaseVersion(home, text) && ParseJavaVersion(text, &version))) {
        versionText = name;
        if (name == nullptr || !ParseJavaVersion(name, &version)) {
            TraceText("skip no version", home);
            return;
        }
    }
    if (!JavaVersionInWindow(&version, &search.floor, &search.ceiling)) {
        TraceText("skip outside window", versionText);
        return;
    }
    if (search.found && CompareJavaVersions(&version, &search.best, JAVA_VERSION_PARTS) <= 0) {
        TraceText("skip not newer", versionText);
        return;
    }
    size_t length = strlen(home);
    int jreBelow = length != 0 && row != nullptr && row->jreBelow;
    if (!(jreBelow && TextAppend(home, HOME_SIZE, "\\jre") && RuntimePresent(home))) {
        home[length] = '\0';
        if (!RuntimePresent(home)) {
            TraceText("skip no program", versionText);
            search.broken = 1;
            return;
        }
    }
    TraceText("taken", versionText);
    TextCopy(search.runtimePath, search.size, home);
    TextCopy(launchState.bestVersion, sizeof launchState.bestVersion, versionText);
    launchState.runtimeSource = row != nullptr ? row->number : RUNTIME_SOURCE_COUNT + 1;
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
static void ConsiderWide(uint16_t *wide, const char *name, const RuntimeSource *row)
{
    while (*wide == ' ' || *wide == '\t')
        wide++;
    wide += *wide == '"';
    TraceWide("home", wide);
    if (*wide != 0 && !IsAbsolute(wide)) {
        TraceText("skip", "home not absolute");
        return;
    }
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
        Consider(home, name, row);
    else
        TraceText("skip", "home not ANSI");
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
// "SOFTWARE\<vendor>\<key>") with `below` under each: the home value of
// each, weighed as a finding of `row`.
static void ScanKey(int root, uint32_t view, char *path, const char *below, const RuntimeSource *row)
{
    PlatformKey key = nullptr;
    if (PlatformRegOpenKey(root, path, PLATFORM_KEY_QUERY_VALUE | PLATFORM_KEY_ENUMERATE | view, &key) != 0)
        return;
    size_t keyLength = strlen(path);
    char name[128];
    for (uint32_t index = 0;; index++) {
        uint32_t length = sizeof name;
        long status = PlatformRegEnumKey(key, index, name, &length);
        if (status == PLATFORM_REG_MORE_DATA)
            continue;   // longer than any version text the launcher keeps
        if (status != 0)
            break;
        name[sizeof name - 1] = '\0';
        path[keyLength] = '\0';
        TextAppend(path, PATH_SIZE, "\\");
        TextAppend(path, PATH_SIZE, name);
        PlatformKey version = nullptr;
        uint16_t home[WIDE_UNITS];
        if (TextAppend(path, PATH_SIZE, below) && PlatformRegOpenKey(root, path, PLATFORM_KEY_QUERY_VALUE | view, &version) == 0) {
            TraceText("key", path);
            int read = ReadHomeWide(version, RUNTIME_HOME_VALUES[row->value], home);
            PlatformRegCloseKey(version);
            if (read)
                ConsiderWide(home, name, row);
        }
    }
    path[keyLength] = '\0';
    PlatformRegCloseKey(key);
}

int RuntimeKeyPath(char *path, size_t size, const RuntimeSource *row, int twin)
{
    int fits = TextCopy(path, size, "SOFTWARE\\");
    fits &= TextAppend(path, size, row->vendor);
    fits &= TextAppend(path, size, RUNTIME_KEYS[row->keys[twin]]);
    return fits;
}

// The keys of `row` under `root` in `view`, its JRE twin after its key, and
// under each its path below, then that path's twin.
static void ScanSource(int root, uint32_t view, const RuntimeSource *row)
{
    for (int key = 0; key < 2 && row->keys[key] != 0; key++) {
        char path[PATH_SIZE];
        RuntimeKeyPath(path, sizeof path, row, key);
        for (int below = 0; below < 2 && row->below[below] != 0; below++)
            ScanKey(root, view, path, RUNTIME_BELOW[row->below[below]], row);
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
            // The view as 64 or 32 (PLATFORM_VIEW_64 is 0x100, _32 0x200).
            TraceNumber(root == PLATFORM_MACHINE_ROOT ? "search HKLM, view" : "search HKCU, view", (0x300 - view) >> 3);
            for (const RuntimeSource &row : RUNTIME_SOURCES)
                ScanSource(root, view, &row);
        }
    }
    if (lastRoot == PLATFORM_USER_ROOT) {
        // Expanded rather than read: one system call fewer in the image, and
        // the same text (a value is not expanded again); when the variable
        // is not set, "%JAVA_HOME%" stays, which is no absolute home.
        uint16_t home[WIDE_UNITS];
        uint32_t length = PlatformExpandWide((const uint16_t *)u"%JAVA_HOME%", home, WIDE_UNITS);
        TraceText("key", "JAVA_HOME");
        if (length != 0 && length <= WIDE_UNITS)
            ConsiderWide(home, nullptr, nullptr);
    }
    if (search.found)
        return 1;
    return search.broken ? DISCOVERY_JAVAW_MISSING : 0;
}
