#include "core/paths.h"

#include "core/launch_state.h"
#include "core/text.h"

#include <string.h>

const uint32_t PATH_UNITS = PATH_SIZE;   // a wide path, its zero unit included

// The same bound under the names of the layers that cannot include this
// header: the platform's directory listing and the packager's path properties.
static_assert(sizeof PlatformFindEntry().name == PATH_SIZE, "a listed name is one path buffer");
static_assert(PROP_PATH_SIZE == PATH_SIZE, "a path property fits one path buffer");

// Converts `wide` into `narrow` (`size` bytes) when it comes back unchanged
// from the ANSI code page. Returns 1, or 0 when something was lost or the
// narrow form does not fit.
static int LosslessNarrow(const uint16_t *wide, char *narrow, uint32_t size)
{
    uint16_t back[PATH_UNITS];
    if (PlatformWideToAnsi(wide, narrow, size) == 0 || PlatformAnsiToWide(narrow, back, PATH_UNITS) == 0)
        return 0;
    for (uint32_t i = 0; back[i] == wide[i]; i++)
        if (wide[i] == 0)
            return 1;
    return 0;
}

int NarrowPath(const uint16_t *wide, char narrow[NARROW_PATH_SIZE])
{
    if (LosslessNarrow(wide, narrow, NARROW_PATH_SIZE))
        return 1;
    uint16_t shortForm[PATH_UNITS];
    uint32_t length = PlatformShortPathWide(wide, shortForm, PATH_UNITS);
    return length != 0 && length < PATH_UNITS && LosslessNarrow(shortForm, narrow, NARROW_PATH_SIZE);
}

static int IsAscii(const char *text)
{
    while (*text != '\0')
        if ((unsigned char)*text++ >= 0x80)
            return 0;
    return 1;
}

int AsciiPath(char path[PATH_SIZE])
{
    if (IsAscii(path))
        return 1;
    uint16_t wide[PATH_UNITS], shortForm[PATH_UNITS];
    if (PlatformAnsiToWide(path, wide, PATH_UNITS) == 0)
        return 0;
    uint32_t length = PlatformShortPathWide(wide, shortForm, PATH_UNITS);
    if (length == 0 || length >= PATH_UNITS)
        return 0;
    for (uint32_t i = 0; i < length; i++)
        if (shortForm[i] >= 0x80)
            return 0;
    for (uint32_t i = 0; i <= length; i++)
        path[i] = (char)shortForm[i];
    return 1;
}

int LauncherPath(char path[PATH_SIZE])
{
    PlatformModule image = PlatformImageHandle();
    if (image == nullptr)
        return -1;
    uint16_t wide[PATH_UNITS];
    uint32_t length = PlatformModuleFileNameWide(image, wide, PATH_UNITS);
    if (length == 0)
        return -1;
    // The platform cuts a longer name at the buffer's size and then reports
    // the whole size: such a name may have lost its end.
    if (length >= PATH_UNITS)
        return LAUNCHER_PATH_TOO_LONG;
    wide[length] = 0;
    memcpy(launchState.launcherPathWide, wide, sizeof wide);
    char narrow[NARROW_PATH_SIZE];
    if (!NarrowPath(wide, narrow))
        return LAUNCHER_PATH_NOT_ANSI;
    if (!TextCopy(path, PATH_SIZE, narrow))
        return LAUNCHER_PATH_TOO_LONG;
    const char *slash = strrchr(path, '\\');
    if (slash == nullptr)
        return -1;
    return (int)(slash - path);
}

int RuntimeExePath(char *home, size_t size)
{
    size_t length = strnlen(home, size);
    if (length + strlen(RUNTIME_EXE_SUFFIX) + 1 > size)
        return 0;
    return TextAppend(home, size, RUNTIME_EXE_SUFFIX);
}

int RuntimePresent(const char *home)
{
    if (home[0] == '\0')
        return 0;
    char exe[PATH_SIZE];
    if (!TextCopy(exe, sizeof exe, home) || !RuntimeExePath(exe, sizeof exe))
        return 0;
    PlatformFileStatus status;
    if (!PlatformStat(exe, &status))
        return 0;
    launchState.fileStatus = status;
    return 1;
}
