// The wider search for an installed Java runtime, switched on by
// PROP_RUNTIME_SEARCH: the keys that today's installers write (JavaSoft old
// and new, Eclipse Adoptium, AdoptOpenJDK, Eclipse Foundation, Microsoft,
// Semeru, SapMachine, Azul Zulu) under HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER in the 64-bit and the 32-bit registry view, then the
// JAVA_HOME environment variable. Versions are compared as numbers.
//
// Homes are read wide (registry values and JAVA_HOME) and reach the narrow
// calls the way the launcher's own path does (core/paths.h NarrowPath): as
// they are when the ANSI code page holds them, else by their short form,
// else they are passed over. An elevated launcher reads neither
// HKEY_CURRENT_USER nor JAVA_HOME, which any unelevated program of the same
// user can write.
#ifndef TOVEMIRA_RUNTIME_DISCOVERY_H
#define TOVEMIRA_RUNTIME_DISCOVERY_H

#include <stddef.h>
#include <stdint.h>

// One row of registry sources: under "SOFTWARE\<vendor><key>" each
// installed runtime is a subkey named by its version (or by a name such as
// "zulu-17"); the home is a value of that subkey, or of its path `below`.
// A row's second key is its twin (the installer's runtime-only edition,
// "\JRE" beside "\JDK"), and its second path below the other installer's
// ("\hotspot\EXE" beside "\hotspot\MSI"); 0 for none. Adding a vendor is
// adding a row, numbered after the last (runtime_discovery.cpp checks the
// rows when it is compiled).
struct RuntimeSource {
    const char *vendor;   // "Eclipse Adoptium"
    uint8_t number;       // the runtimeSource of a runtime found here
    uint8_t keys[2];      // into RUNTIME_KEYS: "\JDK", then its twin "\JRE"
    uint8_t below[2];     // into RUNTIME_BELOW: "\hotspot\MSI", then its twin "\hotspot\EXE"
    uint8_t value;        // into RUNTIME_HOME_VALUES: "JavaHome", "Path", "InstallationPath"
    uint8_t jreBelow;     // a development kit: take home\jre when it holds bin\javaw.exe
};

extern const char *const RUNTIME_KEYS[];
extern const char *const RUNTIME_BELOW[];
extern const char16_t *const RUNTIME_HOME_VALUES[];
extern const RuntimeSource RUNTIME_SOURCES[];
extern const int RUNTIME_SOURCE_COUNT;

// Writes "SOFTWARE\<vendor><key>" of `row` into path (`size` bytes): its
// key, or with `twin` 1 its twin's. Returns 1, or 0 when it does not fit.
int RuntimeKeyPath(char *path, size_t size, const RuntimeSource *row, int twin);

// DiscoverRuntime's result when runtimes inside the window were found but
// none has bin\javaw.exe.
const int DISCOVERY_JAVAW_MISSING = -1;

// Gathers every candidate of every source (registry roots and views in the
// order HKLM 64-bit, HKCU 64-bit, HKLM 32-bit, HKCU 32-bit; each in the
// table's order, a row's JDK key before its JRE twin and its MSI path
// before its EXE twin; JAVA_HOME last), keeps those whose version (the home's
// release file JAVA_VERSION, else the subkey name) lies inside the window
// [versionFloor, versionCeiling] and whose home holds bin\javaw.exe, and
// takes the greatest; on equal versions the first found. A home value is a
// REG_SZ, or a REG_EXPAND_SZ (expanded); a home that is not absolute ("C:\..."
// or "\\server\...") is passed over, blanks, quotes and trailing backslashes
// around it dropped; an empty home inside the window counts as one without
// bin\javaw.exe. A floor or ceiling that is not empty and holds no version
// ParseJavaVersion reads makes a window nothing fits: 0 at once. Returns 1 with the
// home in runtimePath (a buffer of `size` bytes), bestVersion holding its
// version text and runtimeSource its source (the row's number, JAVA_HOME
// RUNTIME_SOURCE_COUNT + 1); 0 when no candidate lies inside the window;
// DISCOVERY_JAVAW_MISSING when some do but none has bin\javaw.exe. On 0 and
// DISCOVERY_JAVAW_MISSING runtimePath is untouched. Over-long names, homes
// and versions are passed over; every key opened is closed.
int DiscoverRuntime(char *runtimePath, size_t size);

#endif
