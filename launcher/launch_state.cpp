/*
 * Holds the one launchState through which the launch steps pass results.
 */
#include "launcher/launch_state.h"

LaunchState launchState;
