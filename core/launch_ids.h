// What the launcher and the packager must agree on, declared once: the ids,
// config keys, names and capacities of the launch properties (RCDATA,
// language 1024) and the ids and config keys of the message overrides.
// The launcher uses the constants; the packager builds its tables from the
// arrays. Plain data: nothing here needs the C++ runtime.
#ifndef TOVEMIRA_LAUNCH_IDS_H
#define TOVEMIRA_LAUNCH_IDS_H

#include <stddef.h>
#include <stdint.h>

// ---------------------------------------------------------------- launch properties

const uint16_t PROP_RUNTIME_DIR = 1;           // runtime beside the launcher, relative to its directory
const uint16_t PROP_VERSION_FLOOR = 2;         // lowest acceptable installed version
const uint16_t PROP_VERSION_CEILING = 3;       // highest acceptable installed version
const uint16_t PROP_SPLASH_ON = 4;             // flag: show the splash bitmap
const uint16_t PROP_SPLASH_CLOSE_TITLE = 5;    // window-title text that closes the splash
const uint16_t PROP_SPLASH_SECONDS = 6;        // splash time-out in whole seconds
const uint16_t PROP_SPLASH_TIMEOUT_FAILS = 7;  // flag: a splash time-out is a failed start
const uint16_t PROP_WORK_DIR = 8;              // working directory, relative to the launcher's directory
const uint16_t PROP_PROCESS_ALIAS = 9;         // flag: run the runtime under the launcher's file name
const uint16_t PROP_ERROR_TITLE = 10;          // caption of every error message
const uint16_t PROP_WAIT_FOR_APP = 11;         // flag: stay until the application ends
const uint16_t PROP_RUNTIME_OPTIONS = 12;      // options placed before -jar
const uint16_t PROP_APP_ARGS = 13;             // arguments placed after the archive path
const uint16_t PROP_RUNTIME_SEARCH = 14;       // flag: search every known runtime source, versions as numbers
const uint16_t PROP_IN_PROCESS = 15;           // flag: run the application in the launcher's process (jli.dll)
const uint16_t PROP_APP_USER_MODEL_ID = 16;    // taskbar identity of the process, set only in-process

// The greatest property id in use; ids up to it are the launcher's.
const uint16_t PROP_LAST = 16;

// Storage the launcher gives each text property, in bytes with the NUL.
const size_t PROP_PATH_SIZE = 260;             // runtime_dir, working_dir
const size_t PROP_VERSION_SIZE = 128;          // min_version, max_version
const size_t PROP_TITLE_SIZE = 128;            // error_title, splash.close_title
const size_t PROP_SECONDS_SIZE = 10;           // splash.timeout
const size_t PROP_OPTIONS_SIZE = 2048;         // jvm_options (the whole argument line)
const size_t PROP_APP_ARGS_SIZE = 1024;        // app_args
const size_t PROP_APP_USER_MODEL_ID_SIZE = 129; // app_user_model_id (Windows allows 128 characters)

// The text that sets a flag property; any other text leaves it unset.
const char PROP_FLAG_SET[] = "true";

// Splash time-outs the launcher accepts, in whole seconds.
const int PROP_SPLASH_SECONDS_MIN = 1;
const int PROP_SPLASH_SECONDS_MAX = 900;

enum class PropertyKind : uint8_t { Text, Flag };

struct PropertyDef {
    uint16_t id;
    const char *key;        // config key, also the name inspect shows
    const char *constant;   // the launcher's name for it
    PropertyKind kind;
    uint16_t capacity;      // most characters the launcher holds, NUL not counted; 0 for flags
};

// Every property, in id order.
inline constexpr PropertyDef PROPERTY_DEFS[] = {
    {PROP_RUNTIME_DIR, "runtime_dir", "PROP_RUNTIME_DIR", PropertyKind::Text, PROP_PATH_SIZE - 1},
    {PROP_VERSION_FLOOR, "min_version", "PROP_VERSION_FLOOR", PropertyKind::Text, PROP_VERSION_SIZE - 1},
    {PROP_VERSION_CEILING, "max_version", "PROP_VERSION_CEILING", PropertyKind::Text, PROP_VERSION_SIZE - 1},
    {PROP_SPLASH_ON, "splash.on", "PROP_SPLASH_ON", PropertyKind::Flag, 0},
    {PROP_SPLASH_CLOSE_TITLE, "splash.close_title", "PROP_SPLASH_CLOSE_TITLE", PropertyKind::Text,
     PROP_TITLE_SIZE - 1},
    {PROP_SPLASH_SECONDS, "splash.timeout", "PROP_SPLASH_SECONDS", PropertyKind::Text, PROP_SECONDS_SIZE - 1},
    {PROP_SPLASH_TIMEOUT_FAILS, "splash.timeout_fails", "PROP_SPLASH_TIMEOUT_FAILS", PropertyKind::Flag, 0},
    {PROP_WORK_DIR, "working_dir", "PROP_WORK_DIR", PropertyKind::Text, PROP_PATH_SIZE - 1},
    {PROP_PROCESS_ALIAS, "process_alias", "PROP_PROCESS_ALIAS", PropertyKind::Flag, 0},
    {PROP_ERROR_TITLE, "error_title", "PROP_ERROR_TITLE", PropertyKind::Text, PROP_TITLE_SIZE - 1},
    {PROP_WAIT_FOR_APP, "wait", "PROP_WAIT_FOR_APP", PropertyKind::Flag, 0},
    {PROP_RUNTIME_OPTIONS, "jvm_options", "PROP_RUNTIME_OPTIONS", PropertyKind::Text, PROP_OPTIONS_SIZE - 1},
    {PROP_APP_ARGS, "app_args", "PROP_APP_ARGS", PropertyKind::Text, PROP_APP_ARGS_SIZE - 1},
    {PROP_RUNTIME_SEARCH, "runtime.search", "PROP_RUNTIME_SEARCH", PropertyKind::Flag, 0},
    {PROP_IN_PROCESS, "in_process", "PROP_IN_PROCESS", PropertyKind::Flag, 0},
    {PROP_APP_USER_MODEL_ID, "app_user_model_id", "PROP_APP_USER_MODEL_ID", PropertyKind::Text,
     PROP_APP_USER_MODEL_ID_SIZE - 1},
};
const size_t PROPERTY_DEF_COUNT = sizeof PROPERTY_DEFS / sizeof PROPERTY_DEFS[0];

// ---------------------------------------------------------------- message overrides

// RCDATA MSG_OVERRIDE_FIRST + n replaces entry n of the launcher's message
// catalogue; an override holds at most MSG_OVERRIDE_MAX UTF-16 units before
// its zero unit.
const uint16_t MSG_OVERRIDE_FIRST = 20;
const int MSG_CATALOGUE_SIZE = 23;
const int MSG_OVERRIDE_MAX = 511;

// The config key of each catalogue entry ([messages] table), in catalogue order.
inline constexpr const char *MESSAGE_KEYS[MSG_CATALOGUE_SIZE] = {
    "no_exe_path", "exe_not_found", "no_runtime", "javaw_missing", "version_not_found",
    "splash_timeout_missing", "splash_timeout_invalid", "splash_image", "splash_window",
    "splash_close_title_too_long", "start_timeout", "spawn_failed", "too_long", "item_exe_path",
    "item_work_dir", "item_runtime_dir", "item_min_version", "item_max_version", "item_jvm_options",
    "item_app_args", "item_argument_line", "item_command_tail", "path_not_ansi",
};

// ---------------------------------------------------------------- consistency

constexpr bool PropertyDefsInOrder(size_t n)
{
    return n == PROPERTY_DEF_COUNT
        || (PROPERTY_DEFS[n].id == n + 1 && PropertyDefsInOrder(n + 1));
}
static_assert(PropertyDefsInOrder(0), "PROPERTY_DEFS lists ids 1, 2, 3, ... in order");
static_assert(PROPERTY_DEFS[PROPERTY_DEF_COUNT - 1].id == PROP_LAST, "PROP_LAST is the last property");
static_assert(PROP_LAST < MSG_OVERRIDE_FIRST, "property ids stay below the message overrides");

#endif
