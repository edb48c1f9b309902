#include "runtime/release_file.h"

#include "core/paths.h"
#include "core/text.h"
#include "platform/platform.h"

#include <string.h>

int ReleaseVersion(const char *home, char text[RELEASE_VERSION_SIZE])
{
    static char head[4096];
    char path[RUNTIME_HOME_MAX + 1 + 8];
    TextCopy(path, sizeof path, home);
    TextAppend(path, sizeof path, "\\release");
    head[0] = '\n';   // so that the first line starts after a line end too
    int32_t got = PlatformReadFileHead(path, head + 1, sizeof head - 2);
    if (got <= 0)
        return 0;
    head[1 + got] = '\0';
    // A byte-order mark before the first line is not part of it (a file of
    // fewer bytes never matches: head[1 + got] is 0).
    if (memcmp(head + 1, "\xEF\xBB\xBF", 3) == 0)
        head[3] = '\n';
    const char *value = strstr(head, "\nJAVA_VERSION=");
    if (value == nullptr)
        return 0;
    value += 14;
    value += *value == '"';
    size_t length = 0;
    while (value[length] != '\0' && value[length] != '"' && value[length] != '\r' && value[length] != '\n')
        length++;
    if (length >= RELEASE_VERSION_SIZE || (value[length] == '\0' && got == (int32_t)sizeof head - 2))
        return 0;
    text[0] = '\0';
    return TextAppendCount(text, RELEASE_VERSION_SIZE, value, length);
}

const char *RuntimeRelease(void)
{
    // A failed read writes nothing: the text stays "", as the record starts.
    if (!launchState.releaseRead) {
        launchState.releaseRead = 1;
        ReleaseVersion(launchState.runtimeHome, launchState.runtimeRelease);
    }
    return launchState.runtimeRelease;
}
