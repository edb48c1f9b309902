#include "runtime/startup_cache.h"

#include "core/launch_state.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/trace.h"
#include "properties/properties.h"
#include "runtime/java_version.h"
#include "runtime/release_file.h"

#include <string.h>

uint32_t HashBytes(uint32_t hash, const void *bytes, size_t count, int fold)
{
    const unsigned char *p = (const unsigned char *)bytes;
    for (size_t i = 0; i < count; i++) {
        unsigned char c = p[i];
        if (fold && c >= 'A' && c <= 'Z')
            c = (unsigned char)(c + 32);
        hash = (hash ^ c) * 16777619u;
    }
    return hash;
}

// A text and its NUL; ASCII capitals as small letters.
static uint32_t HashText(uint32_t hash, const char *text)
{
    return HashBytes(hash, text, strlen(text) + 1, 1);
}

void CacheArchiveName(char name[CACHE_NAME_SIZE], const char *launcherPath, const char *home,
                      const char *javaVersion, const PlatformFileStamp *stamp)
{
    uint32_t hashes[2] = {HashText(FNV_OFFSET, launcherPath),
                          HashBytes(HashText(HashText(FNV_OFFSET, home), javaVersion), stamp, sizeof *stamp, 0)};
    char *p = name;
    for (uint32_t value : hashes) {
        for (int shift = 28; shift >= 0; shift -= 4)
            *p++ = "0123456789abcdef"[(value >> shift) & 15];
        *p++ = '-';
    }
    memcpy(p - 1, ".jsa", 5);
}

// The archive's path while it is built. A part that does not fit leaves
// it cut, and so too long for the length test at the end (the home and
// the base archive's path always fit).
static char cachePath[NARROW_PATH_SIZE];

static void AddToPath(const char *part)
{
    TextAppend(cachePath, sizeof cachePath, part);
}

// What the runtime is asked to do, once SettleArchive has said yes: its
// major version, and whether the archive is there to use.
static uint32_t cacheMajor;
static int cacheThere;

// Settles the archive in cachePath: its folder made and, when no sound
// archive is there, this launcher path's archives deleted (a damaged one at
// its name among them). Returns null, or why there is no cache this start.
static const char *SettleArchive(const char *options)
{
    if (PlatformElevated())
        return "elevated";
    // Options that already say how classes are shared: the launcher keeps
    // out of it, for a later -Xshare:off would even stop a runtime asked to
    // write.
    for (const char *word = STARTUP_CACHE_SHARING_WORDS; *word != '\0'; word += strlen(word) + 1)
        if (strstr(options, word) != nullptr)
            return "options";
    const char *home = launchState.runtimeHome;
    const char *version = RuntimeRelease();
    JavaVersion parsed;
    if (!ParseJavaVersion(version, &parsed) || parsed.part[0] < 13)
        return "version";
    cacheMajor = parsed.part[0];

    // The runtime's own archive, which ours extends: without it 13 to 18
    // refuse to start when asked to write one.
    TextCopy(cachePath, sizeof cachePath, home);
    AddToPath("\\bin\\server\\classes.jsa");
    const char *launcherPath = launchState.launcherPath;
    PlatformFileStamp stamp;
    if (!PlatformFileExists(cachePath) || !PlatformFileStampOf(launcherPath, &stamp))
        return "runtime";

    uint16_t wide[PATH_SIZE];
    uint32_t units = PlatformExpandWide((const uint16_t *)u"%LOCALAPPDATA%", wide, PATH_SIZE);
    if (units - 1 >= PATH_SIZE || wide[1] != ':' || !NarrowPath(wide, cachePath))   // 0: failed
        return "LOCALAPPDATA";

    // <LOCALAPPDATA>\<launcher file name without .exe>\cache\, each level
    // made when missing.
    const char *fileName = strrchr(launcherPath, '\\') + 1;   // a full path: LauncherPath found a backslash
    size_t nameLength = strlen(fileName);
    if (nameLength > 4 && TextEqualNoCase(fileName + nameLength - 4, ".exe"))
        nameLength -= 4;
    AddToPath("\\");
    TextAppendCount(cachePath, sizeof cachePath, fileName, nameLength);
    PlatformMakeDir(cachePath);
    AddToPath("\\cache");
    PlatformMakeDir(cachePath);
    PlatformFileStatus status;
    if (!PlatformStat(cachePath, &status) || !status.isDirectory)
        return "folder";

    char name[CACHE_NAME_SIZE];
    CacheArchiveName(name, launcherPath, home, version, &stamp);
    AddToPath("\\");
    size_t folderLength = strlen(cachePath);
    AddToPath(name);
    // The runtime splits its archive option at ';'.
    if (strlen(cachePath) >= PATH_SIZE || strchr(cachePath, ';') != nullptr)
        return "path";

    // A dynamic archive starts with 0xf00baba8 (little-endian); the runtime
    // writes those bytes last, so an archive cut short lacks them.
    char head[4];
    cacheThere = PlatformReadFileHead(cachePath, head, sizeof head) == 4 && memcmp(head, "\xa8\xab\x0b\xf0", 4) == 0;
    if (cacheThere)
        return nullptr;

    // This launcher path's archives for an earlier runtime or launcher
    // file, and a damaged one at our name; one still in use stays until a
    // later start.
    cachePath[folderLength + 9] = '\0';   // "<folder>\xxxxxxxx-"
    AddToPath("*.jsa");
    PlatformFindEntry entry;
    intptr_t listing = PlatformFindFirst(cachePath, &entry);
    if (listing != -1) {
        do {
            cachePath[folderLength] = '\0';
            AddToPath(entry.name);
            PlatformDeleteAnyFile(cachePath);
        } while (PlatformFindNext(listing, &entry));
        PlatformFindClose(listing);
    }
    cachePath[folderLength] = '\0';
    AddToPath(name);
    return PlatformFileExists(cachePath) ? "damaged archive" : nullptr;
}

void AppendStartupCache(PlatformModule module, char *line, size_t size, size_t rest)
{
    if (!ReadFlagProperty(module, PROP_STARTUP_CACHE))
        return;
    const char *why = SettleArchive(line);
    size_t length = strlen(line);
    if (why == nullptr) {
        // 19 and later write, check and renew the archive themselves; 13 to
        // 18 use one that is there, else write it at exit. The runtime's
        // messages about the archive are off: a missing or foreign one must
        // not show in a console's output.
        const char *words = "+AutoCreateSharedArchive -XX:SharedArchiveFile=\"";
        if (cacheMajor < 19)
            words = cacheThere ? words + 29 : "ArchiveClassesAtExit=\"";
        TextAppend(line, size, &" -Xlog:cds=off,cds+dynamic=off -XX:"[length == 0]);
        TextAppend(line, size, words);
        TextAppend(line, size, cachePath);
        if (!TextAppend(line, size, "\"") || strlen(line) + rest >= size) {
            line[length] = '\0';
            why = "line full";
        }
    }
    TraceText("startup cache", why != nullptr ? why : cachePath);
}
