#include "core/paths.h"

#include "core/launch_state.h"
#include "core/text.h"

#include <string.h>

static const char JAVAW_SUFFIX[] = "\\bin\\javaw.exe";

int LauncherPath(char path[260])
{
    PlatformModule image = PlatformImageHandle();
    if (image == nullptr)
        return -1;
    uint32_t length = PlatformModuleFileName(image, path, 260);
    if (length == 0)
        return -1;
    // The platform cuts a longer name at the buffer's size and then reports
    // the whole size: such a name may have lost its end.
    if (length >= 260 || strnlen(path, 260) >= 260)
        return LAUNCHER_PATH_TOO_LONG;
    const char *slash = strrchr(path, '\\');
    if (slash == nullptr)
        return -1;
    return (int)(slash - path);
}

int RuntimeExePath(char *home, size_t size)
{
    size_t length = strnlen(home, size);
    if (length + sizeof JAVAW_SUFFIX > size)
        return 0;
    return TextAppend(home, size, JAVAW_SUFFIX);
}

int RuntimePresent(const char *home)
{
    if (home[0] == '\0')
        return 0;
    char exe[260];
    if (!TextCopy(exe, sizeof exe, home) || !RuntimeExePath(exe, sizeof exe))
        return 0;
    PlatformFileStatus status;
    if (!PlatformStat(exe, &status))
        return 0;
    launchState.fileStatus = status;
    return 1;
}
