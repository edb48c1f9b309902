#include "runtime/process_alias.h"

#include "core/launch_state.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/trace.h"
#include "platform/platform.h"
#include "runtime/pe_imports.h"

#include <string.h>

const char ALIAS_DIR_NAME[] = "tovemira-tmp";

// "dir\name" into path (PATH_SIZE bytes); 0 when it does not fit.
static int JoinPath(char path[PATH_SIZE], const char *dir, const char *name)
{
    return TextCopy(path, PATH_SIZE, dir) & TextAppend(path, PATH_SIZE, "\\") & TextAppend(path, PATH_SIZE, name);
}

// 1 when `name` really ends in ".exe" in any letter case. A wildcard listing
// of "*.exe" also yields names that match only through their short 8.3 form
// (notes.exe1 as NOTES~1.EXE), which must not be deleted.
static int EndsInExe(const char *name)
{
    size_t length = strlen(name);
    return length >= 4 && TextEqualNoCase(name + length - 4, ".exe");
}

// Deletes the executables in the alias directory but the one named `own`,
// which the copy replaces (another start of the same launcher may be about
// to start it); files that cannot be deleted (running) stay, directories and
// other files are never touched.
static void ClearAliasDirectory(const char *aliasDir, const char *own)
{
    char pattern[PATH_SIZE];
    if (!JoinPath(pattern, aliasDir, "*.exe"))
        return;
    PlatformFindEntry entry;
    intptr_t listing = PlatformFindFirst(pattern, &entry);
    if (listing == -1)
        return;
    do {
        entry.name[sizeof entry.name - 1] = '\0';
        if (entry.isDirectory || !EndsInExe(entry.name) || TextEqualNoCase(entry.name, own))
            continue;
        char victim[PATH_SIZE];
        if (JoinPath(victim, aliasDir, entry.name))
            PlatformDeleteFile(victim);
    } while (PlatformFindNext(listing, &entry));
    PlatformFindClose(listing);
}

// Copies source (of status `from`) over target. A target of the source's
// size and last-write time is a copy made before (a copy keeps that time)
// and stays as it is: another start of the launcher may be starting it
// right now. A target that cannot be replaced (in use by a running
// application) but has the source's size serves as well. 1 when target is
// usable.
static int CopyOrReuse(const char *source, const char *target, PlatformFileStatus from)
{
    PlatformFileStatus status;
    int there = PlatformStat(target, &status);
    if (there)
        launchState.fileStatus = status;
    if (there && !status.isDirectory && status.size == from.size && status.writeTime == from.writeTime)
        return 1;
    if (PlatformCopyFile(source, target, 0))
        return 1;
    if (!PlatformStat(target, &status))
        return 0;
    launchState.fileStatus = status;
    return status.size == from.size;
}

// Directory paths of one alias: the runtime's bin and the alias directory.
struct AliasDirs {
    char bin[PATH_SIZE];
    char alias[PATH_SIZE];
};

// An import visitor: a DLL that lies in the runtime's bin goes into the
// alias directory beside the copy, where the loader looks first for the
// copy's imports; any other name (a system DLL) is left to the loader.
static int CopyImportFromBin(const char *dllName, void *context)
{
    const AliasDirs *dirs = (const AliasDirs *)context;
    char source[PATH_SIZE], target[PATH_SIZE];
    // A name that is not a plain file name cannot be one of bin's files.
    if (dllName[strcspn(dllName, "\\/:")] || !JoinPath(source, dirs->bin, dllName))
        return 0;
    // A DLL bin does not hold (the system's) needs no copy, nor room for one.
    PlatformFileStatus status;
    if (!PlatformStat(source, &status) || status.isDirectory)
        return 1;
    return JoinPath(target, dirs->alias, dllName) && CopyOrReuse(source, target, status);
}

void MakeProcessAlias(int aliasOn, const char *launcherPath, int dirLength, char *runtimePath, size_t size)
{
    if (!aliasOn) {
        RuntimeExePath(runtimePath, size);
        return;
    }

    // Every path first, so that a path too long touches nothing on disk.
    AliasDirs dirs;
    char *aliasDir = dirs.alias;
    char source[PATH_SIZE], aliasFile[PATH_SIZE];
    int fits = TextCopy(source, sizeof source, runtimePath);
    fits &= RuntimeExePath(source, sizeof source);
    fits &= JoinPath(dirs.bin, runtimePath, "bin");
    fits &= JoinPath(aliasDir, runtimePath, ALIAS_DIR_NAME);
    const char *name = launcherPath + dirLength + 1;
    fits &= JoinPath(aliasFile, aliasDir, name);
    if (!fits || strlen(aliasFile) > PROGRAM_PATH_MAX || strlen(aliasFile) >= size) {
        TraceText("no alias", runtimePath);
        RuntimeExePath(runtimePath, size);
        return;
    }
    const PlatformFileStatus javaw = launchState.fileStatus;

    PlatformFileStatus status;
    if (PlatformStat(aliasDir, &status)) {
        launchState.fileStatus = status;
        ClearAliasDirectory(aliasDir, name);
    } else if (!PlatformMakeDir(aliasDir)) {
        TraceText("no alias", aliasDir);
        RuntimeExePath(runtimePath, size);
        return;
    }

    // Since Java 7 javaw.exe imports DLLs of its own bin (jli.dll, and the
    // C runtime's since Java 9): the copy starts only with them beside it.
    int made = CopyOrReuse(source, aliasFile, javaw) && VisitImportedDlls(source, CopyImportFromBin, &dirs);
    TraceText(made ? "alias" : "no alias", aliasFile);
    if (made) {
        TextCopy(launchState.aliasOf, sizeof launchState.aliasOf, source);
        TextCopy(runtimePath, size, aliasFile);
    } else {
        RuntimeExePath(runtimePath, size);
    }
}
