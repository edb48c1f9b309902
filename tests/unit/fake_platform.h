// The in-memory platform the unit tests run the launcher on: files and
// directories, registry, resources, module names, command line, start-up
// information, spawned processes, message boxes and shell opens. All of its
// state lives in `fake`; FakeReset() gives every test a clean machine (and
// resets launchState and errorTitle). The window, timer and message-loop
// operations live in fake_window.cpp.
#ifndef TOVEMIRA_FAKE_PLATFORM_H
#define TOVEMIRA_FAKE_PLATFORM_H

#include "platform/platform.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// A resource: exactly the bytes its recorded size covers, held in a buffer
// of that size, so that a read past them is a fault the sanitizer sees.
struct FakeResource {
    std::vector<char> bytes;
};

// The handles the fake hands out for the running image and for the
// launcher's file opened as a module.
inline PlatformModule FakeImageHandle() { return reinterpret_cast<PlatformModule>(0x400000); }
inline PlatformModule FakeLauncherModule() { return reinterpret_cast<PlatformModule>(0x10000000); }

struct FakeFile {
    std::string name;        // the entry's long name as created (last level)
    std::string shortName;   // 8.3 alias the wildcard listing also matches, "" when none
    bool isDirectory = false;
    int32_t size = 0;
    bool inUse = false;      // a running program: cannot be deleted or replaced
    std::string content;     // what a read of the file gives (FakeAddTextFile); a copy takes it along
    bool readOnly = false;   // a plain delete fails (error 5) until the attribute is cleared
    uint64_t writeTime = 0;  // the last write's time; a copy takes it along, as CopyFile does
};

struct FakeKey {
    std::vector<std::string> subkeys;             // in the order the registry lists them
    std::map<std::string, std::string> values;    // raw bytes of each value
    // A value read wide: its units here, else its bytes in `values` read in
    // the fake's code page (Latin-1: byte n is character n).
    std::map<std::string, std::u16string> wideValues;
    std::map<std::string, uint32_t> types;        // a value's type; REG_SZ when not listed
    bool openFails = false;
};

// A narrow box holds text and caption; a wide one (wide set) wideText and
// wideCaption.
struct FakeMessageBox {
    std::string text;
    std::string caption;
    bool wide = false;
    std::u16string wideText;
    std::u16string wideCaption;
};

struct FakeSpawn {
    std::string program;
    std::string quotedProgram;
    std::string argumentLine;
    std::string currentDirectory;
};

// A DLL on the fake machine, by the path it is loaded from.
struct FakeLibrary {
    bool loads = true;             // false: LoadLibrary fails (another bitness, error 193)
    bool exportsLaunch = true;     // exports JLI_Launch
    bool exportsCmdToArgs = true;  // exports JLI_CmdToArgs, JLI_GetStdArgc, JLI_GetStdArgs (Java 7 and later)
};

// One call of the fake JLI_Launch: every argument as given.
struct FakeJliCall {
    std::vector<std::string> argv;   // argv[0 .. argc-1]
    bool argvNullEnded = false;      // argv[argc] is null
    int jargc = -1;
    bool jargvNull = false;
    int appclassc = -1;
    bool appclassvNull = false;
    std::string fullversion, dotversion, pname, lname;
    int javaargs = -1, cpwildcard = -1, javaw = -1;
    int32_t ergo = -1;
};

struct FakeRegOpen {
    std::string path;
    uint32_t access;
    int root = PLATFORM_MACHINE_ROOT;
};

struct FakePlatform {
    // process start-up
    std::string commandLine;
    uint32_t startupFlags = 0;
    uint32_t startupShowWindow = 0;
    bool imageHandleFails = false;
    std::string moduleFileName;          // the running image's full path
    // The path as the wide call reports it; when empty, moduleFileName read
    // in the fake's ANSI code page (Latin-1: byte n is character n; a wide
    // character above 255 becomes '?').
    std::u16string moduleFileNameWide;
    // Short forms by long path; a path not listed has none and comes back
    // unchanged, as on a volume without 8.3 names.
    std::map<std::u16string, std::u16string> shortPaths;
    bool shortPathFails = false;
    bool loadModuleFails = false;
    std::vector<std::string> loadedModules;

    // resources: RCDATA properties of the launcher's file, whichever module
    // reads them; every read is recorded with the module it went through
    std::map<uint16_t, FakeResource> properties;
    std::vector<std::pair<PlatformModule, uint16_t>> propertyReads;

    // files, keyed by the normalised path (see FakeKeyOf)
    std::map<std::string, FakeFile> files;
    std::string currentDirectory = "C:\\";
    bool mkdirFails = false;
    bool copyFails = false;
    std::vector<std::string> statQueries, madeDirs, deletedFiles, listings;
    std::vector<std::pair<std::string, std::string>> copies;   // the copies made
    int copyAttempts = 0;

    // environment variables by name (for the expansion of %NAME%); one
    // listed in environmentWide is read wide from there, any other one from
    // environment in the fake's code page; the names looked up; file reads
    // made (their paths): of a file's head, and at an offset (these fail
    // when offsetReadFails is set)
    std::map<std::string, std::string> environment;
    std::map<std::string, std::u16string> environmentWide;
    std::vector<std::string> environmentReads;
    bool elevated = false;               // the process token is elevated
    std::vector<std::string> fileReads;
    std::vector<std::string> offsetReads;
    bool offsetReadFails = false;

    // processes
    bool spawnFails = false;
    std::set<std::string> spawnFailsFor;   // programs (FakeKeyOf) whose start fails
    std::string spawnErrorText = "No such file or directory";
    uint32_t lastError = 0;          // PlatformLastError: set by a test, or by a fake call that fails as Windows does
    std::vector<FakeSpawn> spawns;

    // the runtime in this process: DLLs by FakeKeyOf path (any other .dll
    // fails to load), every DLL-directory change ("" for the default), lead
    // bytes of the code page, JLI_Launch calls and what they return
    std::map<std::string, FakeLibrary> libraries;
    std::vector<std::string> dllDirectories;
    std::vector<std::string> existsQueries;       // PlatformFileExists paths
    bool fullPathFails = false;
    std::vector<unsigned char> leadBytes;
    std::vector<FakeJliCall> jliCalls;
    int jliResult = 0;
    // The runtime's splitter (tests/e2e/jli_args.c, the stand-in jli.dll's
    // port of the runtime's JLI_CmdToArgs): each line it was given, the
    // failures that would have ended the process, and its words
    std::vector<std::string> runtimeSplitLines;
    std::vector<std::string> runtimeSplitFailures;
    PlatformStdArg *runtimeSplitWords = nullptr;
    // code pages: the process's (GetACP; at 65001 the ANSI conversions are
    // UTF-8, else Latin-1) and the system locale's
    uint32_t ansiCodePage = 1252;
    uint32_t legacyCodePage = 1252;
    // threads: a started thread's body runs at once (its result kept);
    // it counts as running until fakeWindowScript.processEndsAtTick
    bool threadFails = false;
    int threadsStarted = 0;
    uint32_t threadResult = 0;
    // app user model ids set; absent: the call is not there (before Windows 7)
    std::vector<std::u16string> appUserModelIds;
    bool appUserModelIdAbsent = false;
    int dpiAwareCalls = 0;                    // PlatformSetPerMonitorDpiAware

    // registry under HKEY_LOCAL_MACHINE, keyed by lower-case path: the view
    // a key opened without view bits sees, and the 64-bit view
    std::map<std::string, FakeKey> registry;
    // HKEY_LOCAL_MACHINE's 32-bit view, and HKEY_CURRENT_USER (whose
    // software keys both views share), keyed the same way
    std::map<std::string, FakeKey> registry32;
    std::map<std::string, FakeKey> userRegistry;
    std::vector<FakeRegOpen> registryOpens;
    int openKeys = 0;                    // opened and not yet closed

    // console: each write to standard error, and the spawns made before
    // each request to survive Ctrl+C
    std::vector<std::u16string> errorWrites;
    std::vector<size_t> spawnsBeforeInterruptHandler;

    // files by wide path (keyed by FakeKeyOf of the path in the fake's
    // code page): a read fails with the error listed for its file, else
    // with 2 (no file), 3 (no directory) or 5 (a directory) as Windows
    // does; every path read; files created for writing and what was
    // written to each (by the same key); conversions between code pages
    // (PlatformToWide, PlatformFromWide) and error texts asked for
    std::map<std::string, uint32_t> readErrors;
    std::vector<std::u16string> wideReads;
    bool createFails = false;
    int fileCreates = 0;
    std::map<std::string, std::string> writtenFiles;
    int conversions = 0;
    std::map<uint32_t, std::u16string> errorTexts;   // the system's text by code, line break included
    int errorTextCalls = 0;
    // variables set by the launcher, in order (they land in environmentWide)
    std::vector<std::pair<std::u16string, std::u16string>> environmentSets;

    // user interface
    std::vector<FakeMessageBox> messageBoxes;
    std::vector<std::string> shellOpens;
    std::vector<size_t> boxesBeforeShellOpen;   // message boxes shown before each open
};

extern FakePlatform fake;

// A clean machine: fake, launchState and errorTitle as at process start.
void FakeReset();

// The normalised key of a path: "/" as "\", lower case, "." and ".."
// resolved, no trailing separator; a path from the root ("\bin") lies on
// the current directory's drive.
std::string FakeKeyOf(const std::string &path);
// The path as GetFullPathName gives it: from the root, "." and ".."
// resolved, "\\" throughout, in its own letter case.
std::string FakeFullPathOf(const std::string &path);

// Stores a property as the text and its NUL (recorded size = byte count).
void FakeSetProperty(uint16_t id, const std::string &text);
// Stores a property as exactly these bytes (no NUL added).
void FakeSetRawProperty(uint16_t id, const std::string &bytes);
// Stores a property as the text in UTF-16LE and its zero unit.
void FakeSetWideProperty(uint16_t id, const std::u16string &text);

// Creates a directory and every missing parent.
void FakeAddDir(const std::string &path);
// Creates a file of `size` bytes (and its missing parents).
FakeFile &FakeAddFile(const std::string &path, int32_t size, const std::string &shortName = "");
bool FakeExists(const std::string &path);
FakeFile *FakeFind(const std::string &path);
// Names of the entries directly in a directory, sorted.
std::vector<std::string> FakeList(const std::string &dir);

// Registers an installed runtime: `version` as a subkey of `root` (appended
// to its listing order) with the value "JavaHome" = home and its zero byte.
void FakeAddVersion(const std::string &root, const std::string &version, const std::string &home);
// Adds a subkey listed under `root` without a key of its own.
void FakeAddSubkeyName(const std::string &root, const std::string &version);
FakeKey &FakeRegKey(const std::string &path);

// The registry a key under `root` opened in `view` (PLATFORM_VIEW_64 or
// PLATFORM_VIEW_32) sees.
std::map<std::string, FakeKey> &FakeHive(int root, uint32_t view);
// Registers a home value: `value` = home and its zero byte in the key
// path\subkey, with subkey listed under path, in the given hive.
void FakeAddHomeValue(std::map<std::string, FakeKey> &hive, const std::string &path, const std::string &subkey,
                      const std::string &below, const std::string &value, const std::string &home);

// Like FakeAddHomeValue, for a value read wide: `value` = home (UTF-16) and
// its zero unit, of registry type `type`.
void FakeAddWideHomeValue(std::map<std::string, FakeKey> &hive, const std::string &path, const std::string &subkey,
                          const std::string &below, const std::string &value, const std::u16string &home,
                          uint32_t type = PLATFORM_REG_SZ);

// The byte a failed call leaves in an output buffer it does not write: the
// real calls leave such a buffer as it was or half written, so the fake fills
// it with a pattern (no zero among it) that any read of it trips over.
const unsigned char FAKE_POISON = 0xA5;

// A narrow text as the fake's code page reads it (Latin-1: byte n is
// character n), wide.
std::u16string FakeWiden(const std::string &text);

// Puts a DLL at `path`: a file, and how loading it goes.
FakeLibrary &FakeAddLibrary(const std::string &path, bool loads = true, bool exportsLaunch = true);

// Creates a file holding `content` (its size is the content's).
FakeFile &FakeAddTextFile(const std::string &path, const std::string &content);

// A wide text in the fake's code page (a character above 255 as '?').
std::string FakeNarrow(const std::u16string &text);

#endif
