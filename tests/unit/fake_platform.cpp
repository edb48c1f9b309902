// The in-memory platform: every operation of platform/platform.h except the
// window, timer and message-loop ones (fake_window.cpp).
#include "tests/unit/fake_platform.h"

#include "core/launch_state.h"
#include "core/messages.h"
#include "core/trace.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

// The one machine shared by the fake operations. Tests write its settings before a launch and read
// its records afterwards; FakeReset replaces it as a whole, so pointers into it do not outlive a
// reset.
FakePlatform fake;

namespace {

// A search in progress: the matches found when it was opened and the position of the next one to
// hand out. Since entries are copies, files deleted during the search do not disturb it.
struct Listing {
    std::vector<FakeFile> entries;
    size_t next = 0;
};
std::map<intptr_t, Listing> listings;
// Files open for writing: the key of each handle.
std::map<PlatformFile, std::string> openFiles;
// Counts on across resets, so a handle kept from an earlier test cannot match a later search.
intptr_t nextListing = 100;

std::string Lower(std::string s)
{
    // The cast is needed because tolower is undefined for negative values, which bytes above 0x7F
    // would be where char is signed.
    for (char &c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

// Expects a key from FakeKeyOf, so only backslashes separate levels: \"c:\\a\" gives \"c:\", and
// \"c:\" gives the empty string, which ends the recursion in FakeAddDir.
std::string ParentKey(const std::string &key)
{
    size_t slash = key.rfind('\\');
    return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

// Works on a path as the test wrote it, with either separator and in its own letter case, because
// the result becomes the name shown in listings.
std::string LastLevel(const std::string &path)
{
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Takes a key, not a path; a path that has not been through FakeKeyOf is simply not found.
bool IsDir(const std::string &key)
{
    auto it = fake.files.find(key);
    return it != fake.files.end() && it->second.isDirectory;
}

// Wildcard match as the file system does it: '*' any run, '?' one
// character, letters in any case.
bool WildMatch(const char *pattern, const char *name)
{
    // The pattern's end matches only the name's end. For '*' the function tries first to let it
    // stand for nothing, then to let it take one more character, so \"a*c\" matches \"abbc\" after
    // '*' has taken both b's.
    if (*pattern == '\0')
        return *name == '\0';
    if (*pattern == '*')
        return WildMatch(pattern + 1, name) || (*name != '\0' && WildMatch(pattern, name + 1));
    if (*name == '\0')
        return false;
    if (*pattern != '?' && std::tolower((unsigned char)*pattern) != std::tolower((unsigned char)*name))
        return false;
    return WildMatch(pattern + 1, name + 1);
}

// What a failed call leaves in a caller's buffer of `bytes` bytes.
void Poison(void *buf, size_t bytes)
{
    // Code that goes on to use a buffer after a failed call then meets conspicuous bytes instead
    // of leftovers that might look right.
    std::memset(buf, FAKE_POISON, bytes);
}

void FillEntry(const FakeFile &file, PlatformFindEntry *entry)
{
    // Clearing first and copying at most size - 1 bytes keeps the name terminated; a longer name
    // is cut.
    std::memset(entry, 0, sizeof *entry);
    std::strncpy(entry->name, file.name.c_str(), sizeof entry->name - 1);
    entry->isDirectory = file.isDirectory;
}

// A path from the root of no drive ("\bin\javaw.exe", not "\\server")
// lies on the current directory's drive, as Windows resolves it.
std::string OnCurrentDrive(const std::string &path)
{
    auto separator = [](char c) { return c == '\\' || c == '/'; };
    const std::string &cwd = fake.currentDirectory;
    if (path.empty() || !separator(path[0]) || (path.size() > 1 && separator(path[1])))
        return path;
    if (cwd.size() < 2 || cwd[1] != ':')
        return path;
    return cwd.substr(0, 2) + path;
}

} // namespace

// The path from the root, "." and ".." resolved, "\\" throughout, in its
// own letter case, as GetFullPathName gives it.
std::string FakeFullPathOf(const std::string &path)
{
    std::vector<std::string> parts;
    std::string part;
    // The added separator closes the last component, so the loop needs no extra step after its
    // end. Empty components from doubled separators are dropped.
    std::string text = OnCurrentDrive(path) + "\\";
    for (char c : text) {
        if (c != '\\' && c != '/') {
            part += c;
            continue;
        }
        if (part == "..") {
            // The first part, the drive, is never removed: \"C:\\a\\..\\..\\b\" resolves to
            // \"C:\\b\".
            if (parts.size() > 1)
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    }
    std::string key;
    for (size_t i = 0; i < parts.size(); i++)
        key += (i ? "\\" : "") + parts[i];
    return key;
}

// Every file look-up goes through this key, which makes different spellings of a path meet:
// \"C:\\Apps\\Tool/jre\" and \"c:\\apps\\tool\\jre\" are the same entry. A path with neither drive
// nor leading separator is not joined to the current directory.
std::string FakeKeyOf(const std::string &path)
{
    return Lower(FakeFullPathOf(path));
}

void FakeReset()
{
    // A trace a test started ends: TraceStart on a machine without the
    // variable turns it off; its look-up is then forgotten.
    fake = FakePlatform();
    TraceStart();
    fake = FakePlatform();
    listings.clear();
    openFiles.clear();
    // The launcher's own globals outlive a launch in the test process, so they are put back as
    // well; otherwise one test's state would carry into the next.
    std::memset(&launchState, 0, sizeof launchState);
    std::strcpy(errorTitle, "Erro");
    // Stored as a key, the form PlatformChangeDir also leaves behind, so records of the current
    // directory compare alike. The directory itself is created right after.
    fake.currentDirectory = FakeKeyOf("C:\\Users\\start");
    FakeAddDir(fake.currentDirectory);
}

void FakeSetProperty(uint16_t id, const std::string &text)
{
    // The NUL is part of the stored bytes, as in a text resource. Use FakeSetRawProperty for a
    // value without a terminator.
    FakeSetRawProperty(id, text + std::string(1, '\0'));
}

void FakeSetRawProperty(uint16_t id, const std::string &bytes)
{
    fake.properties[id].bytes = std::vector<char>(bytes.begin(), bytes.end());
}

void FakeSetWideProperty(uint16_t id, const std::u16string &text)
{
    std::string bytes;
    // Stores each unit low byte first, the terminator included: u\"a\" becomes the bytes 61 00 00
    // 00.
    for (char16_t unit : text + u'\0') {
        bytes += (char)(unit & 0xFF);
        bytes += (char)(unit >> 8);
    }
    FakeSetRawProperty(id, bytes);
}

void FakeAddDir(const std::string &path)
{
    std::string key = FakeKeyOf(path);
    // An empty key ends the recursion above the drive, and an existing entry is left as it is,
    // even if it is a file.
    if (key.empty() || fake.files.count(key))
        return;
    // Parents are created from the key, so levels the test did not add itself carry lower-case
    // names in listings.
    FakeAddDir(ParentKey(key));
    FakeFile dir;
    dir.name = LastLevel(path);
    dir.isDirectory = true;
    fake.files[key] = dir;
}

FakeFile &FakeAddFile(const std::string &path, int32_t size, const std::string &shortName)
{
    std::string key = FakeKeyOf(path);
    FakeAddDir(ParentKey(key));
    // Adding a path again reuses its entry: name, short name and size are replaced, while content,
    // write time and the read-only and in-use marks stay.
    FakeFile &file = fake.files[key];
    file.name = LastLevel(path);
    file.shortName = shortName;
    file.isDirectory = false;
    file.size = size;
    return file;
}

bool FakeExists(const std::string &path)
{
    return fake.files.count(FakeKeyOf(path)) != 0;
}

FakeFile *FakeFind(const std::string &path)
{
    auto it = fake.files.find(FakeKeyOf(path));
    return it == fake.files.end() ? nullptr : &it->second;
}

std::vector<std::string> FakeList(const std::string &dir)
{
    std::string key = FakeKeyOf(dir);
    std::vector<std::string> names;
    // Only direct children are listed; the names are then sorted, so a test can compare the list
    // whatever the order of creation.
    for (const auto &[path, file] : fake.files)
        if (ParentKey(path) == key)
            names.push_back(file.name);
    std::sort(names.begin(), names.end());
    return names;
}

FakeKey &FakeRegKey(const std::string &path)
{
    return fake.registry[Lower(path)];
}

void FakeAddSubkeyName(const std::string &root, const std::string &version)
{
    FakeRegKey(root).subkeys.push_back(version);
}

void FakeAddVersion(const std::string &root, const std::string &version, const std::string &home)
{
    // A version takes two entries, as in the registry: the name among the root's subkeys, which
    // enumeration finds, and the key below it holding JavaHome. FakeAddSubkeyName alone gives a
    // version whose key cannot be opened.
    FakeAddSubkeyName(root, version);
    FakeRegKey(root + "\\" + version).values["JavaHome"] = home + std::string(1, '\0');
}

std::map<std::string, FakeKey> &FakeHive(int root, uint32_t view)
{
    // The user root has one hive for both views; for the machine root the 32-bit view has a hive
    // of its own.
    if (root == PLATFORM_USER_ROOT)
        return fake.userRegistry;
    return view == PLATFORM_VIEW_32 ? fake.registry32 : fake.registry;
}

void FakeAddHomeValue(std::map<std::string, FakeKey> &hive, const std::string &path, const std::string &subkey,
                      const std::string &below, const std::string &value, const std::string &home)
{
    // The part named by below is appended directly to the subkey, so it must be empty or begin
    // with a backslash. The NUL is stored with the value.
    hive[Lower(path)].subkeys.push_back(subkey);
    hive[Lower(path + "\\" + subkey + below)].values[value] = home + std::string(1, '\0');
}

void FakeAddWideHomeValue(std::map<std::string, FakeKey> &hive, const std::string &path, const std::string &subkey,
                          const std::string &below, const std::string &value, const std::u16string &home,
                          uint32_t type)
{
    hive[Lower(path)].subkeys.push_back(subkey);
    FakeKey &key = hive[Lower(path + "\\" + subkey + below)];
    // Wide values lie apart from narrow ones and win over them in PlatformRegQueryValueWide, which
    // also reports the type stored here.
    key.wideValues[value] = home + u'\0';
    key.types[value] = type;
}

std::u16string FakeWiden(const std::string &text)
{
    std::u16string wide;
    // The step through unsigned char keeps 0xE7 at U+00E7; a signed char would give U+FFE7.
    for (char c : text)
        wide += (char16_t)(unsigned char)c;
    return wide;
}

FakeFile &FakeAddTextFile(const std::string &path, const std::string &content)
{
    FakeFile &file = FakeAddFile(path, (int32_t)content.size());
    file.content = content;
    return file;
}

// Undoes FakeWiden for units up to 0xFF and turns any other unit into '?', so two paths that
// differ only in such letters share one key.
std::string FakeNarrow(const std::u16string &text)
{
    std::string narrow;
    for (char16_t c : text)
        narrow += c > 0xFF ? '?' : (char)c;
    return narrow;
}

// ---------------------------------------------------------------- process start-up

const char *PlatformCommandLine(void)
{
    return fake.commandLine.c_str();
}

void PlatformStartupInfo(uint32_t *flags, uint32_t *showWindow)
{
    *flags = fake.startupFlags;
    *showWindow = fake.startupShowWindow;
}

PlatformModule PlatformImageHandle(void)
{
    return fake.imageHandleFails ? nullptr : FakeImageHandle();
}

// Like the system: a name that does not fit is cut to size - 1 units,
// terminated, and the whole size is returned.
uint32_t PlatformModuleFileNameWide(PlatformModule, uint16_t *buf, uint32_t size)
{
    // The wide name wins when it is set; with both names empty the call fails and returns 0.
    std::u16string name = fake.moduleFileNameWide;
    if (name.empty())
        name = FakeWiden(fake.moduleFileName);
    if (name.empty() || size == 0) {
        Poison(buf, size * sizeof *buf);
        return 0;
    }
    // A 10-unit name in a buffer of 8 gives 7 units, a NUL and the result 8. A result equal to the
    // size is thus the only sign that the name was cut.
    uint32_t copied = (uint32_t)std::min<size_t>(name.size(), size - 1);
    std::copy(name.begin(), name.begin() + copied, buf);
    buf[copied] = 0;
    return name.size() < size ? copied : size;
}

uint32_t PlatformShortPathWide(const uint16_t *path, uint16_t *buf, uint32_t size)
{
    std::u16string name(reinterpret_cast<const char16_t *>(path));
    // A path without an entry is its own short form, so tests list only the paths that differ.
    auto it = fake.shortPaths.find(name);
    if (it != fake.shortPaths.end())
        name = it->second;
    // The result has two meanings: on success the length without the NUL, for a small buffer the
    // size needed with it. A 10-unit name returns 11 for a size of 10 and 10 for a size of 11.
    if (fake.shortPathFails || name.size() >= size) {
        Poison(buf, size * sizeof *buf);
        return fake.shortPathFails ? 0 : (uint32_t)name.size() + 1;
    }
    std::copy(name.begin(), name.end(), buf);
    buf[name.size()] = 0;
    return (uint32_t)name.size();
}

PlatformModule PlatformLoadModule(const char *path)
{
    fake.loadedModules.push_back(path);
    std::string key = FakeKeyOf(path);
    // Registered libraries are looked up first, and one loads only while its file exists, so a
    // test can make it fail by deleting the file. Any other name ending in .dll fails, and the
    // rest yields the launcher's module.
    auto library = fake.libraries.find(key);
    if (library != fake.libraries.end())
        return library->second.loads && FakeExists(path) ? &library->second : nullptr;
    if (key.size() > 4 && key.compare(key.size() - 4, 4, ".dll") == 0)
        return nullptr;   // no such DLL
    return fake.loadModuleFails ? nullptr : FakeLauncherModule();
}

FakeLibrary &FakeAddLibrary(const std::string &path, bool loads, bool exportsLaunch)
{
    // The file is needed as well as the entry, because PlatformLoadModule checks both. The entry's
    // address serves as the module handle.
    FakeAddFile(path, 200000);
    FakeLibrary &library = fake.libraries[FakeKeyOf(path)];
    library.loads = loads;
    library.exportsLaunch = exportsLaunch;
    return library;
}

// ---------------------------------------------------------------- the runtime in this process

namespace {

// The fake runtime's JLI_Launch: records its arguments.
int FakeJliLaunch(int argc, char **argv, int jargc, const char **jargv, int appclassc, const char **appclassv,
                  const char *fullversion, const char *dotversion, const char *pname, const char *lname,
                  unsigned char javaargs, unsigned char cpwildcard, unsigned char javaw, int32_t ergo)
{
    // The launcher reaches this function through an untyped pointer, so the compiler cannot check
    // the call; the parameter list must stay that of JLI_Launch. Reading argv[argc] requires argc
    // + 1 slots from the caller.
    FakeJliCall call;
    for (int i = 0; i < argc; i++)
        call.argv.push_back(argv[i]);
    call.argvNullEnded = argv[argc] == nullptr;
    call.jargc = jargc;
    call.jargvNull = jargv == nullptr;
    call.appclassc = appclassc;
    call.appclassvNull = appclassv == nullptr;
    call.fullversion = fullversion;
    call.dotversion = dotversion;
    call.pname = pname;
    call.lname = lname;
    call.javaargs = javaargs;
    call.cpwildcard = cpwildcard;
    call.javaw = javaw;
    call.ergo = ergo;
    fake.jliCalls.push_back(call);
    return fake.jliResult;
}

} // namespace

int PlatformSetPerMonitorDpiAware(void)
{
    fake.dpiAwareCalls++;
    return 1;
}

int PlatformSetDllDirectory(const char *dir)
{
    // A null directory is recorded as an empty string, so the record does not tell the two apart.
    fake.dllDirectories.push_back(dir != nullptr ? dir : "");
    return 1;
}

void *PlatformLaunchEntry(PlatformModule module)
{
    // The handle is matched by address against the registered libraries. The launcher's own module
    // matches none and gets null, as does a library set up without the export.
    for (auto &[key, library] : fake.libraries)
        if (module == &library && library.exportsLaunch)
            return reinterpret_cast<void *>(FakeJliLaunch);
    return nullptr;
}

// The stand-in runtime's splitter, compiled for the host (tests/e2e/jli_args.c).
extern "C" {
void JLI_CmdToArgs(char *cmdline);
int JLI_GetStdArgc(void);
PlatformStdArg *JLI_GetStdArgs(void);
void StandinReset(void);

const char *StandinEnvValue(const char *name)
{
    // Looks only at the narrow variables and compares names exactly, unlike FakeVariable.
    auto it = fake.environment.find(name);
    return it != fake.environment.end() ? it->second.c_str() : nullptr;
}

char *StandinReadFile(const char *path, size_t *size)
{
    const FakeFile *file = FakeFind(path);
    if (file == nullptr || file->isDirectory)
        return nullptr;
    *size = file->content.size();
    // The buffer passes to the caller, and its length is in *size because no NUL is written. The
    // extra byte keeps an empty file from asking malloc for zero bytes, which may give null and
    // look like a missing file.
    char *text = (char *)std::malloc(*size + 1);
    std::memcpy(text, file->content.data(), *size);
    return text;
}

void StandinFail(const char *text)
{
    fake.runtimeSplitFailures.push_back(text);
}
}

int PlatformRuntimeSplit(PlatformModule module, char *commandLine, PlatformStdArg **args)
{
    bool exports = false;
    for (auto &[key, library] : fake.libraries)
        exports |= module == &library && library.exportsCmdToArgs;
    // A library without the export is told apart from an empty result: -1 here, against a word
    // count of 0 or more.
    if (!exports)
        return -1;
    // Recorded before the split because the splitter takes a writable line and may change it. The
    // reset then clears what an earlier split left.
    fake.runtimeSplitLines.push_back(commandLine);
    StandinReset();
    // The runtime's words live as long as the process: not a leak.
#ifdef __SANITIZE_ADDRESS__
    __lsan_disable();
#endif
    JLI_CmdToArgs(commandLine);
#ifdef __SANITIZE_ADDRESS__
    __lsan_enable();
#endif
    *args = fake.runtimeSplitWords = JLI_GetStdArgs();
    return JLI_GetStdArgc();
}

// The full form is the fake's normalised key (lower case).
uint32_t PlatformFullPath(const char *path, char *buf, uint32_t size)
{
    std::string full = FakeFullPathOf(path);
    // The terminator must fit too, so 10 characters need a size of 11. The result leaves the NUL
    // out, and on failure the buffer is not touched.
    if (fake.fullPathFails || full.size() + 1 > size)
        return 0;
    std::memcpy(buf, full.c_str(), full.size() + 1);
    return (uint32_t)full.size();
}

int PlatformFileExists(const char *path)
{
    // The path is recorded as asked, before normalising, so tests can check the order and spelling
    // of the queries. A directory counts as existing too.
    fake.existsQueries.push_back(path);
    return FakeExists(path);
}

int PlatformIsLeadByte(unsigned char c)
{
    return std::find(fake.leadBytes.begin(), fake.leadBytes.end(), c) != fake.leadBytes.end();
}

// ---------------------------------------------------------------- text conversion

static uint32_t Latin1ToWide(const char *text, uint16_t *dst, uint32_t size);
static uint32_t WideToLatin1(const uint16_t *text, char *dst, uint32_t size);

uint32_t PlatformAnsiToWide(const char *text, uint16_t *dst, uint32_t size)
{
    // Only the UTF-8 route goes through PlatformToWide and is counted in fake.conversions; the
    // Latin-1 route is called directly and is not.
    if (fake.ansiCodePage == PLATFORM_CP_UTF8)
        return PlatformToWide(PLATFORM_CP_UTF8, text, dst, size);
    return Latin1ToWide(text, dst, size);
}

uint32_t PlatformWideToAnsi(const uint16_t *text, char *dst, uint32_t size)
{
    if (fake.ansiCodePage == PLATFORM_CP_UTF8)
        return PlatformFromWide(PLATFORM_CP_UTF8, text, dst, size);
    return WideToLatin1(text, dst, size);
}

uint32_t PlatformAnsiCodePage(void)
{
    return fake.ansiCodePage;
}

uint32_t PlatformLegacyCodePage(void)
{
    return fake.legacyCodePage;
}

static uint32_t Latin1ToWide(const char *text, uint16_t *dst, uint32_t size)
{
    size_t length = std::strlen(text);
    // Sizes and results count the terminator: \"abc\" needs a size of 4 and returns 4, which
    // leaves 0 free to mean failure.
    if (length + 1 > size) {
        Poison(dst, size * sizeof *dst);
        return 0;
    }
    for (size_t i = 0; i <= length; i++)
        dst[i] = (unsigned char)text[i];
    return (uint32_t)length + 1;
}

static uint32_t WideToLatin1(const uint16_t *text, char *dst, uint32_t size)
{
    size_t length = 0;
    while (text[length] != 0)
        length++;
    if (length + 1 > size) {
        Poison(dst, size);
        return 0;
    }
    // Copies the NUL with the text. Units are treated one by one, so a surrogate pair becomes two
    // question marks.
    for (size_t i = 0; i <= length; i++)
        dst[i] = text[i] > 0xFF ? '?' : (char)text[i];
    return (uint32_t)length + 1;
}

// The fake's code pages: PLATFORM_CP_ANSI and 1252 map bytes to the units
// of the same value (Latin-1, close enough for the tests: every fixture's
// text lies in the range where 1252 and Latin-1 agree); 65001 is UTF-8.
static bool FakeUtf8Decode(const char *text, std::u16string &out)
{
    const unsigned char *p = (const unsigned char *)text;
    while (*p != 0) {
        uint32_t c = *p++;
        // The lead byte tells how many bytes follow; -1 marks a stray continuation byte or a value
        // from 0xF8 up. A two-byte lead below 0xC2 is refused because it could only spell a
        // character that fits in one byte.
        int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (more < 0 || (more == 1 && c < 0xC2))
            return false;
        c &= more == 0 ? 0x7F : more == 1 ? 0x1F : more == 2 ? 0x0F : 0x07;
        for (int i = 0; i < more; i++, p++) {
            // The text's NUL is no continuation byte either, so a sequence cut short fails here
            // and the loop does not run past the end. For C3 A9 the bits are 3 << 6 | 0x29 = 0xE9.
            if ((*p & 0xC0) != 0x80)
                return false;
            c = c << 6 | (*p & 0x3F);
        }
        // Refuses longer spellings than needed, values above 0x10FFFF and encoded surrogates,
        // which strict UTF-8 does not allow.
        if ((more == 2 && c < 0x800) || (more == 3 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c < 0xE000))
            return false;
        // Characters beyond 16 bits become a surrogate pair: U+1F600 leaves 0xF600 after the
        // subtraction, giving D83D and DE00.
        if (c >= 0x10000) {
            out += (char16_t)(0xD800 + ((c - 0x10000) >> 10));
            out += (char16_t)(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += (char16_t)c;
        }
    }
    return true;
}

// The code page a conversion uses (the fake knows UTF-8 and 1252), counted.
static uint32_t ConversionCodePage(uint32_t codePage)
{
    fake.conversions++;
    // The ANSI code page is a setting of the machine, so it is resolved at each call and a test
    // may change it between launches.
    if (codePage == PLATFORM_CP_ANSI)
        return fake.ansiCodePage == PLATFORM_CP_UTF8 ? PLATFORM_CP_UTF8 : 1252;
    return codePage;
}

uint32_t PlatformToWide(uint32_t codePage, const char *text, uint16_t *dst, uint32_t size)
{
    codePage = ConversionCodePage(codePage);
    if (codePage != PLATFORM_CP_UTF8)
        return Latin1ToWide(text, dst, size);
    std::u16string wide;
    // One invalid byte fails the whole conversion, just as a small buffer does; the caller gets 0
    // and no partial text.
    if (!FakeUtf8Decode(text, wide) || wide.size() + 1 > size) {
        Poison(dst, size * sizeof *dst);
        return 0;
    }
    for (size_t i = 0; i <= wide.size(); i++)
        dst[i] = i < wide.size() ? wide[i] : 0;
    return (uint32_t)wide.size() + 1;
}

uint32_t PlatformFromWide(uint32_t codePage, const uint16_t *text, char *dst, uint32_t size)
{
    codePage = ConversionCodePage(codePage);
    if (codePage != PLATFORM_CP_UTF8)
        return WideToLatin1(text, dst, size);
    std::string out;
    for (size_t i = 0; text[i] != 0; i++) {
        uint32_t c = text[i];
        // Looking at text[i + 1] stays in bounds because text[i] is not the terminator. The pair
        // is combined before encoding, since UTF-8 writes it as one four-byte character.
        if (c >= 0xD800 && c < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;   // a lone surrogate, as Windows writes it
        if (c < 0x80) {
            out += (char)c;
        } else if (c < 0x800) {
            out += (char)(0xC0 | c >> 6);
            out += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // U+20AC, for example, gives E2 82 AC: the top four bits, then two groups of six.
            out += (char)(0xE0 | c >> 12);
            out += (char)(0x80 | (c >> 6 & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        } else {
            out += (char)(0xF0 | c >> 18);
            out += (char)(0x80 | (c >> 12 & 0x3F));
            out += (char)(0x80 | (c >> 6 & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    if (out.size() + 1 > size) {
        Poison(dst, size);
        return 0;
    }
    std::memcpy(dst, out.c_str(), out.size() + 1);
    return (uint32_t)out.size() + 1;
}

// ---------------------------------------------------------------- resources

const void *PlatformFindProperty(PlatformModule module, uint16_t id, uint32_t *size)
{
    // Each look-up is recorded with its module, found or not, so tests can see where the launcher
    // read from. The returned pointer refers to the stored bytes and holds until the property is
    // set again or the fake is reset.
    fake.propertyReads.push_back({module, id});
    auto it = fake.properties.find(id);
    if (it == fake.properties.end()) {
        Poison(size, sizeof *size);
        return nullptr;
    }
    *size = (uint32_t)it->second.bytes.size();
    // A zero-length resource still has an address.
    return it->second.bytes.empty() ? (const void *)"" : it->second.bytes.data();
}

// ---------------------------------------------------------------- files

int PlatformStat(const char *path, PlatformFileStatus *status)
{
    fake.statQueries.push_back(path);
    FakeFile *file = FakeFind(path);
    if (file == nullptr)
        return 0;
    // A directory reports size 0 whatever its entry holds. On a missing path the status is left
    // untouched.
    status->size = file->isDirectory ? 0 : file->size;
    status->isDirectory = file->isDirectory;
    status->writeTime = file->writeTime;
    return 1;
}

int PlatformChangeDir(const char *path)
{
    std::string key = FakeKeyOf(path);
    // A missing path or a plain file leaves the current directory as it was.
    if (!IsDir(key))
        return 0;
    fake.currentDirectory = key;
    return 1;
}

int PlatformMakeDir(const char *path)
{
    std::string key = FakeKeyOf(path);
    // The parent must be tested here because FakeAddDir would create missing levels by itself,
    // while this call makes one level and fails if the name is taken.
    if (fake.mkdirFails || fake.files.count(key) || !IsDir(ParentKey(key)))
        return 0;
    FakeAddDir(path);
    fake.madeDirs.push_back(path);
    return 1;
}

int PlatformDeleteFile(const char *path)
{
    std::string key = FakeKeyOf(path);
    auto it = fake.files.find(key);
    // These refusals leave lastError alone; only the read-only case below sets it.
    if (it == fake.files.end() || it->second.isDirectory || it->second.inUse)
        return 0;
    if (it->second.readOnly) {
        fake.lastError = 5;   // ERROR_ACCESS_DENIED, as _unlink of a read-only file
        return 0;
    }
    fake.files.erase(it);
    fake.deletedFiles.push_back(path);
    return 1;
}

int PlatformDeleteAnyFile(const char *path)
{
    FakeFile *file = FakeFind(path);
    if (file != nullptr && !file->isDirectory)
        file->readOnly = false;
    return PlatformDeleteFile(path);
}

int PlatformFileStampOf(const char *path, PlatformFileStamp *stamp)
{
    FakeFile *file = FakeFind(path);
    if (file == nullptr)
        return 0;
    // Going through uint32_t keeps a size of 2 GB or more, negative as int32_t, from filling the
    // high half with ones. The stamp holds time low, time high, size high, size low.
    uint64_t size = (uint64_t)(uint32_t)file->size;
    *stamp = {(uint32_t)file->writeTime, (uint32_t)(file->writeTime >> 32), (uint32_t)(size >> 32), (uint32_t)size};
    return 1;
}

int PlatformCopyFile(const char *source, const char *target, int failIfExists)
{
    // Counts failures too, whereas fake.copies lists only completed copies, so tests can tell a
    // failed attempt from none.
    fake.copyAttempts++;
    FakeFile *from = FakeFind(source);
    std::string targetKey = FakeKeyOf(target);
    if (fake.copyFails || from == nullptr || from->isDirectory || !IsDir(ParentKey(targetKey)))
        return 0;
    auto existing = fake.files.find(targetKey);
    if (existing != fake.files.end()
        && (failIfExists || existing->second.isDirectory || existing->second.inUse))
        return 0;
    // Content and write time go over to the target, so its stamp equals the source's. The
    // read-only and in-use marks are not copied.
    std::string content = from->content;
    uint64_t writeTime = from->writeTime;
    FakeFile &copy = FakeAddFile(target, from->size);
    copy.content = content;
    copy.writeTime = writeTime;
    fake.copies.push_back({source, target});
    return 1;
}

intptr_t PlatformFindFirst(const char *pattern, PlatformFindEntry *entry)
{
    fake.listings.push_back(pattern);
    std::string text = pattern;
    // The part before the last separator names the directory and only the part after it may hold
    // wildcards.
    size_t slash = text.find_last_of("\\/");
    std::string dirKey = FakeKeyOf(text.substr(0, slash));
    std::string wildcard = text.substr(slash + 1);
    if (!IsDir(dirKey))
        return -1;
    Listing listing;
    for (const auto &[path, file] : fake.files) {
        if (ParentKey(path) != dirKey)
            continue;
        // Like Windows, a name also matches through its short 8.3 form.
        if (WildMatch(wildcard.c_str(), file.name.c_str())
            || (!file.shortName.empty() && WildMatch(wildcard.c_str(), file.shortName.c_str())))
            listing.entries.push_back(file);
    }
    // No match returns -1 and opens no search, so there is no handle to close. \".\" and \"..\"
    // are not among the entries.
    if (listing.entries.empty())
        return -1;
    FillEntry(listing.entries[0], entry);
    listing.next = 1;
    intptr_t handle = nextListing++;
    listings[handle] = listing;
    return handle;
}

int PlatformFindNext(intptr_t handle, PlatformFindEntry *entry)
{
    auto it = listings.find(handle);
    // The end of the matches and a closed or unknown handle both give 0.
    if (it == listings.end() || it->second.next >= it->second.entries.size())
        return 0;
    FillEntry(it->second.entries[it->second.next++], entry);
    return 1;
}

void PlatformFindClose(intptr_t handle)
{
    listings.erase(handle);
}

// ---------------------------------------------------------------- processes

PlatformProcess PlatformSpawn(const char *program, const char *quotedProgram, const char *argumentLine)
{
    // Either all starts fail or only those of listed programs, which lets a test fail one
    // candidate and accept another. Failed starts are not recorded.
    if (fake.spawnFails || fake.spawnFailsFor.count(FakeKeyOf(program)))
        return PLATFORM_SPAWN_FAILED;
    fake.spawns.push_back({program, quotedProgram, argumentLine, fake.currentDirectory});
    // Built from the number of starts so far, so each started process gets a handle of its own,
    // beginning with 0x5001.
    return (PlatformProcess)(0x5000 + fake.spawns.size());
}

const char *PlatformErrorText(void)
{
    return fake.spawnErrorText.c_str();
}

uint32_t PlatformLastError(void)
{
    return fake.lastError;
}

// ---------------------------------------------------------------- registry

// Opens `path` in `hive` for PlatformRegOpenMachineKey and PlatformRegOpenKey.
static long OpenFakeKey(std::map<std::string, FakeKey> &hive, const char *path, PlatformKey *key)
{
    auto it = hive.find(Lower(path));
    if (it == hive.end() || it->second.openFails)
        return 2;   // ERROR_FILE_NOT_FOUND
    *key = &it->second;
    // Counted only on success and taken back by PlatformRegCloseKey, so a count of 0 after a
    // launch shows that each opened key was closed.
    fake.openKeys++;
    return 0;
}

long PlatformRegOpenMachineKey(const char *path, uint32_t access, PlatformKey *key)
{
    fake.registryOpens.push_back({path, access});
    return OpenFakeKey(fake.registry, path, key);
}

long PlatformRegOpenKey(int root, const char *path, uint32_t access, PlatformKey *key)
{
    fake.registryOpens.push_back({path, access, root});
    // Access without a view bit and access with both are refused, as neither equals a single view.
    uint32_t view = access & (PLATFORM_VIEW_64 | PLATFORM_VIEW_32);
    if (view != PLATFORM_VIEW_64 && view != PLATFORM_VIEW_32)
        return 87;   // ERROR_INVALID_PARAMETER: the search always names one view
    return OpenFakeKey(FakeHive(root, view), path, key);
}

long PlatformRegEnumKey(PlatformKey key, uint32_t index, char *name, uint32_t *nameLength)
{
    const FakeKey *k = static_cast<const FakeKey *>(key);
    if (index >= k->subkeys.size()) {
        Poison(name, *nameLength);
        return 259;   // ERROR_NO_MORE_ITEMS
    }
    const std::string &subkey = k->subkeys[index];
    // On entry the length is the buffer's capacity and must leave room for the NUL: \"1.8\" needs
    // 4. On success it becomes 3, the length without it, so a caller must restore the capacity
    // before the next index.
    if (subkey.size() >= *nameLength) {
        Poison(name, *nameLength);
        return PLATFORM_REG_MORE_DATA;
    }
    std::memcpy(name, subkey.c_str(), subkey.size() + 1);
    *nameLength = (uint32_t)subkey.size();
    return 0;
}

long PlatformRegQueryValue(PlatformKey key, const char *valueName, unsigned char *data, uint32_t *dataSize)
{
    const FakeKey *k = static_cast<const FakeKey *>(key);
    auto it = k->values.find(valueName);
    if (it == k->values.end()) {
        Poison(data, *dataSize);
        return 2;
    }
    const std::string &bytes = it->second;
    // Bytes are handed over exactly as stored, with no terminator added; the NUL counts if the
    // value has one, so \"C:\\Java\\jre6\" takes 13 bytes. A value that is too big leaves
    // *dataSize unchanged.
    if (bytes.size() > *dataSize) {
        Poison(data, *dataSize);
        return PLATFORM_REG_MORE_DATA;
    }
    std::memcpy(data, bytes.data(), bytes.size());
    *dataSize = (uint32_t)bytes.size();
    return 0;
}

long PlatformRegQueryValueWide(PlatformKey key, const uint16_t *valueName, uint16_t *data, uint32_t *dataSize,
                               uint32_t *type)
{
    const FakeKey *k = static_cast<const FakeKey *>(key);
    std::string name;
    for (const uint16_t *p = valueName; *p != 0; p++)
        name += (char)*p;   // the search's value names are ASCII
    std::u16string units;
    auto wide = k->wideValues.find(name);
    auto narrow = k->values.find(name);
    if (wide != k->wideValues.end())
        units = wide->second;
    else if (narrow != k->values.end())
        units = FakeWiden(narrow->second);
    else {
        Poison(data, *dataSize);
        return 2;
    }
    // The size is in bytes, two to a unit: a home of 12 characters and its NUL need 26.
    if (units.size() * 2 > *dataSize) {
        Poison(data, *dataSize);
        return PLATFORM_REG_MORE_DATA;
    }
    std::copy(units.begin(), units.end(), data);
    *dataSize = (uint32_t)units.size() * 2;
    auto kind = k->types.find(name);
    *type = kind == k->types.end() ? PLATFORM_REG_SZ : kind->second;
    return 0;
}

void PlatformRegCloseKey(PlatformKey)
{
    fake.openKeys--;
}

// ---------------------------------------------------------------- environment and file contents

// The value of a variable as the wide calls see it; false when it is not set.
static bool FakeVariable(const std::string &name, std::u16string *value)
{
    // Noted before the look-up, so reads of unset variables appear in the record as well.
    fake.environmentReads.push_back(name);
    // Names in any letter case, as Windows reads them.
    auto same = [&name](const auto &entry) { return Lower(entry.first) == Lower(name); };
    auto wide = std::find_if(fake.environmentWide.begin(), fake.environmentWide.end(), same);
    auto narrow = std::find_if(fake.environment.begin(), fake.environment.end(), same);
    if (wide != fake.environmentWide.end())
        *value = wide->second;
    else if (narrow != fake.environment.end())
        *value = FakeWiden(narrow->second);
    else
        return false;
    // A variable set to an empty value counts as unset. A wide entry hides a narrow one of the
    // same name, even when the wide one is empty.
    return !value->empty();
}

// %NAME% of a set variable becomes its value; anything else stays as it is.
uint32_t PlatformExpandWide(const uint16_t *text, uint16_t *dst, uint32_t size)
{
    std::u16string in(reinterpret_cast<const char16_t *>(text)), out;
    for (size_t i = 0; i < in.size(); i++) {
        // A name runs to the next percent sign. If it is not set, only the opening sign is copied
        // and the scan goes on with the following unit, so the closing sign may open the next
        // name. Inserted values are not scanned again.
        size_t end = in[i] == u'%' ? in.find(u'%', i + 1) : std::u16string::npos;
        std::u16string value;
        std::string name;
        if (end != std::u16string::npos)
            for (size_t j = i + 1; j < end; j++)
                name += (char)in[j];
        if (end != std::u16string::npos && FakeVariable(name, &value)) {
            out += value;
            i = end;
        } else {
            out += in[i];
        }
    }
    // The result is the size needed, NUL included, whether or not it fitted; the caller has to
    // compare it with its buffer.
    if (out.size() + 1 > size) {
        Poison(dst, size * sizeof *dst);
        return (uint32_t)out.size() + 1;
    }
    std::copy(out.begin(), out.end(), dst);
    dst[out.size()] = 0;
    return (uint32_t)out.size() + 1;
}

int PlatformElevated(void)
{
    return fake.elevated ? 1 : 0;
}

static std::u16string WideText(const uint16_t *text)
{
    return std::u16string(reinterpret_cast<const char16_t *>(text));
}

PlatformFile PlatformCreateFileWide(const uint16_t *path)
{
    fake.fileCreates++;
    std::string key = FakeKeyOf(FakeNarrow(WideText(path)));
    if (fake.createFails || IsDir(key) || !IsDir(ParentKey(key))) {
        // A directory in the way reports 5; a missing parent, or a failure the test asked for,
        // reports 3.
        fake.lastError = IsDir(key) ? 5 : 3;
        return PLATFORM_NO_FILE;
    }
    // Creating empties what was written under this path before. Written files are kept apart from
    // fake.files, so the other file operations do not see them.
    fake.writtenFiles[key].clear();
    PlatformFile file = (PlatformFile)(0x7000 + fake.fileCreates);
    openFiles[file] = key;
    return file;
}

int PlatformWriteFile(PlatformFile file, const void *bytes, uint32_t count)
{
    auto it = openFiles.find(file);
    if (it == openFiles.end())
        return 0;
    // Appends, so the content is the sequence of all writes since the file was created, whatever
    // number of calls made it.
    fake.writtenFiles[it->second].append(static_cast<const char *>(bytes), count);
    return 1;
}

int32_t PlatformReadFileWide(const uint16_t *path, char *buf, uint32_t size, uint32_t *error)
{
    fake.wideReads.push_back(WideText(path));
    std::string key = FakeKeyOf(FakeNarrow(WideText(path)));
    auto listed = fake.readErrors.find(key);
    auto it = fake.files.find(key);
    // An error set by the test comes first, even for a file that exists. Otherwise a missing file
    // is 2, a missing directory above it 3, and a directory in place of the file 5.
    uint32_t code = listed != fake.readErrors.end() ? listed->second
                    : it == fake.files.end()        ? (IsDir(ParentKey(key)) ? 2 : 3)
                    : it->second.isDirectory        ? 5
                                                    : 0;
    if (code != 0) {
        Poison(buf, size);
        *error = fake.lastError = code;
        return -1;
    }
    // Reads at most size bytes and adds no NUL, so the caller must leave room for its own and use
    // the returned count.
    size_t count = std::min<size_t>(it->second.content.size(), size);
    std::memcpy(buf, it->second.content.data(), count);
    *error = 0;
    return (int32_t)count;
}

uint32_t PlatformErrorTextWide(uint32_t code, uint16_t *buf, uint32_t size)
{
    fake.errorTextCalls++;
    auto it = fake.errorTexts.find(code);
    // An unknown code and a text that does not fit look the same to the caller: 0 and a poisoned
    // buffer. The length returned otherwise leaves out the NUL.
    if (it == fake.errorTexts.end() || it->second.size() + 1 > size) {
        Poison(buf, size * sizeof *buf);
        return 0;
    }
    std::copy(it->second.begin(), it->second.end(), buf);
    buf[it->second.size()] = 0;
    return (uint32_t)it->second.size();
}

int PlatformSetEnvironmentWide(const uint16_t *name, const uint16_t *value)
{
    fake.environmentSets.push_back({WideText(name), WideText(value)});
    // Stored as well as recorded, so a later expansion in the same launch finds the value, ahead
    // of a narrow variable of that name.
    fake.environmentWide[FakeNarrow(WideText(name))] = WideText(value);
    return 1;
}

int32_t PlatformReadFileHead(const char *path, char *buf, uint32_t size)
{
    fake.fileReads.push_back(path);
    FakeFile *file = FakeFind(path);
    if (file == nullptr || file->isDirectory) {
        Poison(buf, size);
        return -1;
    }
    // A file shorter than the buffer gives its full length and an empty one gives 0; only a
    // missing file or a directory gives -1.
    size_t count = std::min<size_t>(file->content.size(), size);
    std::memcpy(buf, file->content.data(), count);
    return (int32_t)count;
}

int32_t PlatformReadFileAt(const char *path, uint32_t offset, char *buf, uint32_t size)
{
    fake.offsetReads.push_back(path);
    FakeFile *file = FakeFind(path);
    // A failed read leaves nothing of use in buf, as Windows may.
    if (file == nullptr || file->isDirectory || fake.offsetReadFails) {
        std::memset(buf, 0xA5, size);
        return -1;
    }
    // An offset at or past the end reads 0 bytes and is not an error. Nearer the end the read is
    // short: offset 90 in 100 bytes gives 10.
    size_t count = offset < file->content.size() ? std::min<size_t>(file->content.size() - offset, size) : 0;
    std::memcpy(buf, file->content.data() + offset, count);
    std::memset(buf + count, 0xA5, size - count);   // past the file's end: not written
    return (int32_t)count;
}

// ---------------------------------------------------------------- console

void PlatformSurviveConsoleInterrupts(void)
{
    // Notes how many processes had been started at the time of the call, which lets a test prove
    // the order of the two steps.
    fake.spawnsBeforeInterruptHandler.push_back(fake.spawns.size());
}

void PlatformWriteError(const uint16_t *text, uint32_t units)
{
    // Taken by count and not up to a NUL, so a wrong length shows in the recorded line.
    fake.errorWrites.emplace_back(reinterpret_cast<const char16_t *>(text), units);
}

// ---------------------------------------------------------------- user interface

void PlatformMessageBox(const char *text, const char *caption)
{
    fake.messageBoxes.push_back({text, caption});
}

void PlatformMessageBoxWide(const uint16_t *text, const uint16_t *caption)
{
    FakeMessageBox box;
    // The mark tells a test which pair of texts to look at, since narrow and wide boxes share one
    // list.
    box.wide = true;
    box.wideText = reinterpret_cast<const char16_t *>(text);
    box.wideCaption = reinterpret_cast<const char16_t *>(caption);
    fake.messageBoxes.push_back(box);
}

void PlatformShellOpen(const char *address)
{
    fake.shellOpens.push_back(address);
    // Kept in step with shellOpens, entry by entry, so a test can check that the message came
    // before the page.
    fake.boxesBeforeShellOpen.push_back(fake.messageBoxes.size());
}
