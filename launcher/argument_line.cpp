#include "launcher/launcher.h"

#include "core/launch_state.h"
#include "core/messages.h"
#include "core/text.h"
#include "properties/properties.h"

int BuildArgumentLine(PlatformModule module, const char *launcherPath, const char *tail)
{
    char *line = launchState.argumentLine;
    const size_t size = sizeof launchState.argumentLine;

    char appArgs[PROP_APP_ARGS_SIZE] = {0};
    if (ReadProperty(module, PROP_APP_ARGS, appArgs, sizeof appArgs) == PROPERTY_TOO_LONG) {
        ReportTooLong(MSG_ITEM_APP_ARGS);
        return 0;
    }

    // The options open the line; without them it starts at "-jar".
    line[0] = '\0';
    if (ReadProperty(module, PROP_RUNTIME_OPTIONS, line, size) == PROPERTY_TOO_LONG) {
        ReportTooLong(MSG_ITEM_RUNTIME_OPTIONS);
        return 0;
    }

    // Nothing is trimmed or quoted but the launcher path: a text of blanks
    // counts as present and keeps its blanks.
    int fits = 1;
    if (line[0] != '\0')
        fits &= TextAppend(line, size, " ");
    fits &= TextAppend(line, size, "-jar \"");
    fits &= TextAppend(line, size, launcherPath);
    fits &= TextAppend(line, size, "\"");
    if (appArgs[0] != '\0') {
        fits &= TextAppend(line, size, " ");
        fits &= TextAppend(line, size, appArgs);
    }
    if (!fits) {
        ReportTooLong(MSG_ITEM_ARGUMENT_LINE);
        return 0;
    }

    if (tail[0] != '\0') {
        if (!TextAppend(line, size, " ") || !TextAppend(line, size, tail)) {
            ReportTooLong(MSG_ITEM_COMMAND_TAIL);
            return 0;
        }
    }
    return 1;
}

PlatformProcess SpawnRuntime(int mode)
{
    (void)mode;   // always the no-wait mode
    char quoted[260];
    int fits = TextCopy(quoted, sizeof quoted, "\"");
    fits &= TextAppend(quoted, sizeof quoted, launchState.runtimePath);
    fits &= TextAppend(quoted, sizeof quoted, "\"");
    if (!fits)    // PrepareLaunch keeps the program path short enough
        return PLATFORM_SPAWN_FAILED;
    return PlatformSpawn(launchState.runtimePath, quoted, launchState.argumentLine);
}
