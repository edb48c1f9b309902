#include "core/launch_state.h"

LaunchState launchState;
