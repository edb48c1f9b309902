// What the launcher and the packager must agree on, declared once: the ids,
// config keys, names and capacities of the launch properties (RCDATA,
// language 1024), and the ids, config keys and texts of the launcher's
// messages, whose overrides are resources too.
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
const uint16_t PROP_UNICODE = 17;              // flag: UTF-8 process (manifest), UTF-8 texts, arguments whole
const uint16_t PROP_OPTIONS_FILE = 18;         // flag: read <name>.vmoptions beside the launcher and per user
const uint16_t PROP_EXPAND_VARIABLES = 19;     // flag: %NAME% in runtime options, arguments, working directory
// Ids 20..99 are the message overrides; properties go on above them.
// 100 and 101 are kept for one instance (a second start handing its
// arguments to the running one, and the method receiving them).
const uint16_t PROP_STARTUP_CACHE = 102;       // flag: keep a class-data archive per user and runtime

// Runtime options holding any of these words already say how classes are
// shared (-Xshare, the -XX:...Shared... and ...Archive... switches): the
// startup cache stays off, and check says so. Each word ends in a NUL; an
// empty word ends the list.
inline constexpr char STARTUP_CACHE_SHARING_WORDS[] = "-Xshare\0Shared\0Archive\0";

// The greatest property id below the message overrides, and the first
// above them.
const uint16_t PROP_LOW_LAST = 19;
const uint16_t PROP_HIGH_FIRST = 100;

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
    PropertyKind kind;
    uint16_t capacity;      // most characters the launcher holds, NUL not counted; 0 for flags
};

// Every property, in id order.
inline constexpr PropertyDef PROPERTY_DEFS[] = {
    {PROP_RUNTIME_DIR, "runtime_dir", PropertyKind::Text, PROP_PATH_SIZE - 1},
    {PROP_VERSION_FLOOR, "min_version", PropertyKind::Text, PROP_VERSION_SIZE - 1},
    {PROP_VERSION_CEILING, "max_version", PropertyKind::Text, PROP_VERSION_SIZE - 1},
    {PROP_SPLASH_ON, "splash.on", PropertyKind::Flag, 0},
    {PROP_SPLASH_CLOSE_TITLE, "splash.close_title", PropertyKind::Text, PROP_TITLE_SIZE - 1},
    {PROP_SPLASH_SECONDS, "splash.timeout", PropertyKind::Text, PROP_SECONDS_SIZE - 1},
    {PROP_SPLASH_TIMEOUT_FAILS, "splash.timeout_fails", PropertyKind::Flag, 0},
    {PROP_WORK_DIR, "working_dir", PropertyKind::Text, PROP_PATH_SIZE - 1},
    {PROP_PROCESS_ALIAS, "process_alias", PropertyKind::Flag, 0},
    {PROP_ERROR_TITLE, "error_title", PropertyKind::Text, PROP_TITLE_SIZE - 1},
    {PROP_WAIT_FOR_APP, "wait", PropertyKind::Flag, 0},
    {PROP_RUNTIME_OPTIONS, "jvm_options", PropertyKind::Text, PROP_OPTIONS_SIZE - 1},
    {PROP_APP_ARGS, "app_args", PropertyKind::Text, PROP_APP_ARGS_SIZE - 1},
    {PROP_RUNTIME_SEARCH, "runtime.search", PropertyKind::Flag, 0},
    {PROP_IN_PROCESS, "in_process", PropertyKind::Flag, 0},
    {PROP_APP_USER_MODEL_ID, "app_user_model_id", PropertyKind::Text, PROP_APP_USER_MODEL_ID_SIZE - 1},
    {PROP_UNICODE, "unicode", PropertyKind::Flag, 0},
    {PROP_OPTIONS_FILE, "options_file", PropertyKind::Flag, 0},
    {PROP_EXPAND_VARIABLES, "expand_variables", PropertyKind::Flag, 0},
    {PROP_STARTUP_CACHE, "startup_cache", PropertyKind::Flag, 0},
};
const size_t PROPERTY_DEF_COUNT = sizeof PROPERTY_DEFS / sizeof PROPERTY_DEFS[0];

// ---------------------------------------------------------------- messages

// RCDATA id (language 1024) of a message's override: UTF-16LE ending in a
// zero unit, at most MSG_OVERRIDE_MAX units before it, shown in place of
// the launcher's own text.
const uint16_t MSG_OVERRIDE_FIRST = 20;
const uint16_t MSG_OVERRIDE_LIMIT = 99;        // the greatest id an override may take
const int MSG_OVERRIDE_MAX = 511;

// The launcher's own texts, Windows-1252: \xE3 a-tilde, \xE1 a-acute,
// \xE7 c-cedilla, \xE9 e-acute, \xED i-acute, \xF3 o-acute, \xF5 o-tilde
// (a literal is split where a hex digit follows). Each is one object the
// whole program shares: the launcher finds a text's override by its address.
// A text that more follows ends where that joins it.
inline constexpr char MSG_NO_EXE_PATH[] = "N\xE3o foi poss\xEDvel determinar aquivo exe.";
inline constexpr char MSG_EXE_NOT_FOUND[] = "N\xE3o foi poss\xEDvel encontrar o arquivo: ";   // + the path
inline constexpr char MSG_NO_RUNTIME[] = "N\xE3o foi poss\xEDvel encontrar uma JRE ou javaw.exe est\xE1 faltando.";
inline constexpr char MSG_JAVAW_MISSING[] = "Java encontrado, mas javaw.exe est\xE1 faltando.";
inline constexpr char MSG_VERSION_NOT_FOUND[] = "N\xE3o foi poss\xEDvel encontrar Java vers\xE3o ";   // + floor [+ " - " + ceiling]
inline constexpr char MSG_SPLASH_TIMEOUT_MISSING[] = "Cannot load splash timeout property.";
inline constexpr char MSG_SPLASH_TIMEOUT_INVALID[] = "Invalid splash timeout property.";
inline constexpr char MSG_SPLASH_IMAGE[] = "Cannot load splash screen.";
inline constexpr char MSG_SPLASH_WINDOW[] = "Cannot create splash window.";
inline constexpr char MSG_SPLASH_CLOSE_TITLE_TOO_LONG[] = "Splash close title property is too long.";
inline constexpr char MSG_START_TIMEOUT[] =
    "N\xE3o foi poss\xEDvel iniciar a aplica\xE7\xE3o: tempo esgotado de opera\xE7\xE3o.";
inline constexpr char MSG_SPAWN_FAILED[] = "Um erro ocorreu ao abrir a aplica\xE7\xE3o...\n";   // + the system's text
// A value too long for the launcher's storage: MSG_TOO_LONG, the value's
// name (an MSG_ITEM_... text) and a full stop.
inline constexpr char MSG_TOO_LONG[] = "Valor longo demais: ";
inline constexpr char MSG_ITEM_EXE_PATH[] = "caminho do arquivo exe";
inline constexpr char MSG_ITEM_WORK_DIR[] = "diret\xF3rio de trabalho";
inline constexpr char MSG_ITEM_RUNTIME_DIR[] = "diret\xF3rio do Java";
inline constexpr char MSG_ITEM_VERSION_FLOOR[] = "vers\xE3o m\xEDnima do Java";
inline constexpr char MSG_ITEM_VERSION_CEILING[] = "vers\xE3o m\xE1xima do Java";
inline constexpr char MSG_ITEM_RUNTIME_OPTIONS[] = "op\xE7\xF5" "es do Java";
inline constexpr char MSG_ITEM_APP_ARGS[] = "argumentos da aplica\xE7\xE3o";
inline constexpr char MSG_ITEM_ARGUMENT_LINE[] = "linha de argumentos do Java";
inline constexpr char MSG_ITEM_COMMAND_TAIL[] = "argumentos da linha de comando";
inline constexpr char MSG_PATH_NOT_ANSI[] =
    "O caminho do arquivo exe cont\xE9m caracteres que o sistema n\xE3o suporta.";
// An options file (<name>.vmoptions): a line that is no option, a file not
// in UTF-8 (each + the path, MSG_ITEM_LINE and the line), and one that
// cannot be read (+ the path).
inline constexpr char MSG_OPTIONS_BAD_LINE[] =
    "Uma linha do arquivo de op\xE7\xF5" "es n\xE3o \xE9 nem uma op\xE7\xE3o do Java (come\xE7" "a com -) nem um "
    "coment\xE1rio (come\xE7" "a com #):\n";
inline constexpr char MSG_OPTIONS_NOT_UTF8[] = "O arquivo de op\xE7\xF5" "es n\xE3o est\xE1 em UTF-8; salve-o como UTF-8:\n";
inline constexpr char MSG_OPTIONS_UNREADABLE[] =
    "N\xE3o foi poss\xEDvel ler o arquivo de op\xE7\xF5" "es (ele pode ter no m\xE1ximo 16 KiB):\n";
inline constexpr char MSG_ITEM_LINE[] = "\nlinha ";
inline constexpr char MSG_ITEM_OPTIONS_FILE[] = "op\xE7\xF5" "es do arquivo ";   // + the path

struct MessageDef {
    uint16_t id;            // RCDATA id of its override
    const char *key;        // config key in [messages], also the name inspect shows
    const char *text;       // the launcher's own text
};

// Every message, in id order. The packager's presets are keyed by `key`.
inline constexpr MessageDef MESSAGE_DEFS[] = {
    {20, "no_exe_path", MSG_NO_EXE_PATH},
    {21, "exe_not_found", MSG_EXE_NOT_FOUND},
    {22, "no_runtime", MSG_NO_RUNTIME},
    {23, "javaw_missing", MSG_JAVAW_MISSING},
    {24, "version_not_found", MSG_VERSION_NOT_FOUND},
    {25, "splash_timeout_missing", MSG_SPLASH_TIMEOUT_MISSING},
    {26, "splash_timeout_invalid", MSG_SPLASH_TIMEOUT_INVALID},
    {27, "splash_image", MSG_SPLASH_IMAGE},
    {28, "splash_window", MSG_SPLASH_WINDOW},
    {29, "splash_close_title_too_long", MSG_SPLASH_CLOSE_TITLE_TOO_LONG},
    {30, "start_timeout", MSG_START_TIMEOUT},
    {31, "spawn_failed", MSG_SPAWN_FAILED},
    {32, "too_long", MSG_TOO_LONG},
    {33, "item_exe_path", MSG_ITEM_EXE_PATH},
    {34, "item_work_dir", MSG_ITEM_WORK_DIR},
    {35, "item_runtime_dir", MSG_ITEM_RUNTIME_DIR},
    {36, "item_min_version", MSG_ITEM_VERSION_FLOOR},
    {37, "item_max_version", MSG_ITEM_VERSION_CEILING},
    {38, "item_jvm_options", MSG_ITEM_RUNTIME_OPTIONS},
    {39, "item_app_args", MSG_ITEM_APP_ARGS},
    {40, "item_argument_line", MSG_ITEM_ARGUMENT_LINE},
    {41, "item_command_tail", MSG_ITEM_COMMAND_TAIL},
    {42, "path_not_ansi", MSG_PATH_NOT_ANSI},
    {43, "options_bad_line", MSG_OPTIONS_BAD_LINE},
    {44, "options_not_utf8", MSG_OPTIONS_NOT_UTF8},
    {45, "options_unreadable", MSG_OPTIONS_UNREADABLE},
    {46, "item_line", MSG_ITEM_LINE},
    {47, "item_options_file", MSG_ITEM_OPTIONS_FILE},
};
const size_t MESSAGE_DEF_COUNT = sizeof MESSAGE_DEFS / sizeof MESSAGE_DEFS[0];

// ---------------------------------------------------------------- consistency

// Ids 1, 2, 3, ... up to PROP_LOW_LAST, then increasing ids from
// PROP_HIGH_FIRST on: none among the message overrides' ids.
constexpr bool PropertyDefsInOrder(size_t n)
{
    return n == PROPERTY_DEF_COUNT
        || ((n < PROP_LOW_LAST ? PROPERTY_DEFS[n].id == n + 1
                               : PROPERTY_DEFS[n].id >= PROP_HIGH_FIRST && PROPERTY_DEFS[n].id > PROPERTY_DEFS[n - 1].id)
            && PropertyDefsInOrder(n + 1));
}
static_assert(PropertyDefsInOrder(0), "PROPERTY_DEFS lists ids 1 .. PROP_LOW_LAST, then increasing ids from PROP_HIGH_FIRST");
static_assert(PROPERTY_DEFS[PROP_LOW_LAST - 1].id == PROP_LOW_LAST, "PROP_LOW_LAST is the last property below the messages");
static_assert(PROP_LOW_LAST < MSG_OVERRIDE_FIRST && MSG_OVERRIDE_LIMIT < PROP_HIGH_FIRST,
              "property ids stay clear of the message overrides");

constexpr bool SameText(const char *a, const char *b)
{
    return *a == *b && (*a == '\0' || SameText(a + 1, b + 1));
}

// Row n has id MSG_OVERRIDE_FIRST + n, a key and a text, and shares neither
// with a later row. Texts are compared by their characters: a null key or
// text fails the build too, as reading it is no constant expression.
constexpr bool MessageRowSound(size_t n, size_t later)
{
    return later == MESSAGE_DEF_COUNT
        || (!SameText(MESSAGE_DEFS[later].text, MESSAGE_DEFS[n].text)
            && !SameText(MESSAGE_DEFS[later].key, MESSAGE_DEFS[n].key)
            && MessageRowSound(n, later + 1));
}
constexpr bool MessageDefsSound(size_t n)
{
    return n == MESSAGE_DEF_COUNT
        || (MESSAGE_DEFS[n].id == MSG_OVERRIDE_FIRST + n
            && MESSAGE_DEFS[n].key[0] != '\0' && MESSAGE_DEFS[n].text[0] != '\0'
            && MessageRowSound(n, n + 1) && MessageDefsSound(n + 1));
}
static_assert(MessageDefsSound(0),
              "MESSAGE_DEFS lists ids MSG_OVERRIDE_FIRST, +1, +2, ... in order, each with a key and a text of its own");
static_assert(MESSAGE_DEFS[MESSAGE_DEF_COUNT - 1].id <= MSG_OVERRIDE_LIMIT, "message ids stay within 20..99");

#endif
