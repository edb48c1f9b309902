/*
 * Reads childProcess as a thread or a process handle, so inProcess must be settled first.
 */
#include "core/launch_state.h"

LaunchState launchState;

void ReadChildExitCode(void)
{
    if (launchState.inProcess)
        PlatformThreadExitCode(launchState.childProcess, &launchState.childExitCode);
    else
        PlatformProcessExitCode(launchState.childProcess, &launchState.childExitCode);
}
