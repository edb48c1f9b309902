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

// One row of registry sources: under "SOFTWARE\<key>" each installed
// runtime is a subkey named by its version (or by a name such as
// "zulu-17"); the home is a value of that subkey, or of its path
// RUNTIME_BELOW[below]. A row with RUNTIME_ALSO_JRE stands for a second
// source too, its key ending in "JRE" in place of "JDK" (the installer's
// runtime-only edition); one with RUNTIME_ALSO_EXE for the "\EXE" twin of a
// "\MSI" path below (the same vendor's other installer).
struct RuntimeSource {
    const char *key;
    uint8_t below;   // index into RUNTIME_BELOW: "", "\hotspot\MSI", "\hotspot\EXE", "\openj9\MSI"
    uint8_t value;   // index into RUNTIME_HOME_VALUES: "JavaHome", "Path", "InstallationPath"
    uint8_t flags;   // RUNTIME_ALSO_JRE, RUNTIME_ALSO_EXE, RUNTIME_JRE_BELOW
};

const uint8_t RUNTIME_ALSO_JRE = 1;
const uint8_t RUNTIME_ALSO_EXE = 2;
const uint8_t RUNTIME_JRE_BELOW = 4;   // a development kit: take home\jre when it holds bin\javaw.exe

extern const char *const RUNTIME_BELOW[];
extern const char16_t *const RUNTIME_HOME_VALUES[];
extern const RuntimeSource RUNTIME_SOURCES[];
extern const int RUNTIME_SOURCE_COUNT;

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
// version text and runtimeSource its source (table row + 1, JAVA_HOME
// RUNTIME_SOURCE_COUNT + 1); 0 when no candidate lies inside the window;
// DISCOVERY_JAVAW_MISSING when some do but none has bin\javaw.exe. On 0 and
// DISCOVERY_JAVAW_MISSING runtimePath is untouched. Over-long names, homes
// and versions are passed over; every key opened is closed.
int DiscoverRuntime(char *runtimePath, size_t size);

#endif
