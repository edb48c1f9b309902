#include "runtime/process_alias.h"

#include "core/launch_state.h"
#include "core/paths.h"
#include "core/text.h"
#include "platform/platform.h"

#include <string.h>

const char ALIAS_DIR_NAME[] = "tovemira-tmp";

// 1 when `name` really ends in ".exe" in any letter case. A wildcard listing
// of "*.exe" also yields names that match only through their short 8.3 form
// (notes.exe1 as NOTES~1.EXE), which must not be deleted.
static int EndsInExe(const char *name)
{
    size_t length = strlen(name);
    if (length < 4)
        return 0;
    const char *ext = name + length - 4;
    static const char lower[] = ".exe";
    for (int i = 0; i < 4; i++) {
        char c = ext[i];
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
        if (c != lower[i])
            return 0;
    }
    return 1;
}

// Deletes the executables in the alias directory; files that cannot be
// deleted stay, directories and other files are never touched.
static void ClearAliasDirectory(const char *aliasDir)
{
    char pattern[260];
    if (!TextCopy(pattern, sizeof pattern, aliasDir) || !TextAppend(pattern, sizeof pattern, "\\*.exe"))
        return;
    PlatformFindEntry entry;
    intptr_t listing = PlatformFindFirst(pattern, &entry);
    if (listing == -1)
        return;
    do {
        entry.name[sizeof entry.name - 1] = '\0';
        if (entry.isDirectory || !EndsInExe(entry.name))
            continue;
        char victim[260];
        int fits = TextCopy(victim, sizeof victim, aliasDir);
        fits &= TextAppend(victim, sizeof victim, "\\");
        fits &= TextAppend(victim, sizeof victim, entry.name);
        if (fits)
            PlatformDeleteFile(victim);
    } while (PlatformFindNext(listing, &entry));
    PlatformFindClose(listing);
}

void MakeProcessAlias(int aliasOn, const char *launcherPath, int dirLength, char *runtimePath, size_t size)
{
    if (!aliasOn) {
        RuntimeExePath(runtimePath, size);
        return;
    }

    // Every path first, so that a path too long touches nothing on disk.
    char source[260], aliasDir[260], aliasFile[260];
    int fits = TextCopy(source, sizeof source, runtimePath);
    fits &= RuntimeExePath(source, sizeof source);
    fits &= TextCopy(aliasDir, sizeof aliasDir, runtimePath);
    fits &= TextAppend(aliasDir, sizeof aliasDir, "\\");
    fits &= TextAppend(aliasDir, sizeof aliasDir, ALIAS_DIR_NAME);
    fits &= TextCopy(aliasFile, sizeof aliasFile, aliasDir);
    fits &= TextAppend(aliasFile, sizeof aliasFile, "\\");
    fits &= TextAppend(aliasFile, sizeof aliasFile, launcherPath + dirLength + 1);
    if (!fits || strlen(aliasFile) > PROGRAM_PATH_MAX || strlen(aliasFile) >= size) {
        RuntimeExePath(runtimePath, size);
        return;
    }
    const int32_t sourceSize = launchState.fileStatus.size;

    PlatformFileStatus status;
    if (PlatformStat(aliasDir, &status)) {
        launchState.fileStatus = status;
        ClearAliasDirectory(aliasDir);
    } else if (!PlatformMakeDir(aliasDir)) {
        RuntimeExePath(runtimePath, size);
        return;
    }

    // A copy still in use by a running application cannot be replaced; one
    // of the source's size is the same program and serves as well.
    int usable = PlatformCopyFile(source, aliasFile, 0);
    if (!usable && PlatformStat(aliasFile, &status)) {
        launchState.fileStatus = status;
        usable = status.size == sourceSize;
    }
    if (usable)
        TextCopy(runtimePath, size, aliasFile);
    else
        RuntimeExePath(runtimePath, size);
}
