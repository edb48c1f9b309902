#include "tools/config/launch_rules.h"

#include "core/paths.h"
#include "runtime/java_version.h"
#include "tools/base/text_encoding.h"
#include "tools/config/property_table.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace tovemira {

long long LeadingInteger(const std::string &text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    // Past this a value only matters for being far too large; stop growing.
    const long long ceiling = LLONG_MAX / 10 - 1;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        if (value <= ceiling) value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

namespace {

// A path the launcher builds from its own directory, "\" and this value
// should leave at least this much room for the directory.
const size_t ROOM_WARNING = 100;

// The findings of the rules, with the settings they look at.
struct RuleFindings : Findings {
    const LaunchSettings &settings;

    const std::string *Stored(uint16_t id) const {
        auto it = settings.properties.find(id);
        return it == settings.properties.end() ? nullptr : &it->second;
    }
    bool IsSet(uint16_t id) const {
        const std::string *text = Stored(id);
        return text && *text == PROP_FLAG_SET;
    }
};

// Texts are shown as the launcher reads them: UTF-8 with property 17, else
// Windows-1252 (set by CheckLaunchSettings for the settings it checks).
bool textsAreUtf8 = false;

std::string Shown(const std::string &stored) {
    return "\"" + (textsAreUtf8 ? ShownUtf8(stored) : Windows1252ToUtf8(stored)) + "\"";
}

// A text someone meant as "set" though the launcher does not read it so.
bool MeantAsSet(const std::string &text) {
    std::string word;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) word += char(std::tolower(static_cast<unsigned char>(c)));
    return word == "true" || word == "yes" || word == "on" || word == "1";
}

void FlagsReadAsWritten(RuleFindings &f) {
    for (const auto &[id, text] : f.settings.properties) {
        const PropertyInfo *info = FindPropertyById(id);
        if (!info || info->kind != PropertyKind::Flag || text == PROP_FLAG_SET) continue;
        if (MeantAsSet(text))
            f.Problem(PropertyName(*info) + ": the flag is " + Shown(text) +
                      ", which the launcher reads as unset (only \"true\" sets it); write true or false");
        else
            f.Warning(PropertyName(*info) + ": the flag is " + Shown(text) + ", not \"true\"; it counts as unset");
    }
}

void TextsFitTheLauncher(RuleFindings &f) {
    for (const auto &[id, text] : f.settings.properties) {
        const PropertyInfo *info = FindPropertyById(id);
        if (info && info->kind == PropertyKind::Text && text.size() > info->capacity)
            f.Problem(PropertyName(*info) + ": " + std::to_string(text.size()) +
                      " characters, the launcher holds at most " + std::to_string(info->capacity));
    }
}

// The longest path the launcher takes when it joins its directory, "\" and
// the value: a runtime home must leave room for its program below it
// (RUNTIME_HOME_MAX, the launcher's own bound); the working directory holds
// a whole path.
size_t JoinedPathMax(uint16_t id) { return id == PROP_RUNTIME_DIR ? RUNTIME_HOME_MAX : PATH_CAPACITY; }

// The shortest directory a launcher can lie in: a drive's root, "C:".
const size_t SHORTEST_DIRECTORY = 2;

void PathsLeaveRoom(RuleFindings &f) {
    for (uint16_t id : {PROP_RUNTIME_DIR, PROP_WORK_DIR}) {
        const std::string *text = f.Stored(id);
        if (!text || text->size() > FindPropertyById(id)->capacity) continue;
        size_t most = JoinedPathMax(id);
        size_t used = text->size() + 1;  // the value and the "\" before it
        size_t room = used < most ? most - used : 0;
        if (room >= ROOM_WARNING) continue;
        std::string head = PropertyName(id) +
                           ": the launcher's directory, \"\\\" and this value must stay within " +
                           std::to_string(most) + " characters; ";
        if (room < SHORTEST_DIRECTORY)
            f.Problem(head + "this value leaves no room for the directory (the shortest, a drive such as C:, takes " +
                      std::to_string(SHORTEST_DIRECTORY) + "): the launcher refuses it wherever it lies; shorten it");
        else f.Warning(head + "this leaves " + std::to_string(room) + " for the directory");
    }
}

// The launcher joins runtime_dir and working_dir to its own directory: a
// value from a root or a drive (C:\Java, D:data, \\server\share, \rooted)
// would name no directory at all. With expand_variables a working_dir
// that is absolute (as written, or once expanded) is taken as it is.
void PathsAreRelative(RuleFindings &f) {
    for (uint16_t id : {PROP_RUNTIME_DIR, PROP_WORK_DIR}) {
        const std::string *text = f.Stored(id);
        if (!text || (id == PROP_WORK_DIR && f.IsSet(PROP_EXPAND_VARIABLES))) continue;
        bool rooted = !text->empty() && ((*text)[0] == '\\' || (*text)[0] == '/');
        bool drive = text->size() >= 2 && (*text)[1] == ':' && std::isalpha(static_cast<unsigned char>((*text)[0]));
        if (rooted || drive)
            f.Problem(PropertyName(id) + ": " + Shown(*text) +
                      " is absolute or names a drive, but the launcher takes it relative to its own folder "
                      "(\"jre\", \"..\\data\"); write the path from the launcher's folder");
    }
}

// A console launcher never shows a splash: each splash setting is refused.
void ConsoleShowsNoSplash(RuleFindings &f) {
    if (!f.settings.console) return;
    const char *fix = ": a console launcher shows no splash; remove it from the config ([splash])";
    for (uint16_t id : {PROP_SPLASH_ON, PROP_SPLASH_CLOSE_TITLE, PROP_SPLASH_SECONDS,
                        PROP_SPLASH_TIMEOUT_FAILS})
        if (f.Stored(id)) f.Problem(PropertyName(id) + fix);
    if (f.settings.bitmap) f.Problem(std::string("splash.image (bitmap 1)") + fix);
}

void SplashCanShow(RuleFindings &f) {
    if (f.settings.console) return;   // ConsoleShowsNoSplash
    bool on = f.IsSet(PROP_SPLASH_ON);
    const std::string *seconds = f.Stored(PROP_SPLASH_SECONDS);
    if (on && !seconds) f.Problem("the splash is on but no splash.timeout is stored");
    if (on && !f.settings.bitmap) f.Problem("the splash is on but there is no bitmap 1 (splash.image)");
    if (!on && f.settings.bitmap) f.Warning("there is a splash image (bitmap 1) but splash.on is not true");
    if (seconds) {
        long long value = LeadingInteger(*seconds);
        if (value < PROP_SPLASH_SECONDS_MIN || value > PROP_SPLASH_SECONDS_MAX) {
            std::string text = PropertyName(PROP_SPLASH_SECONDS) + ": " + Shown(*seconds) + " is read as " +
                               std::to_string(value) + ", outside " + std::to_string(PROP_SPLASH_SECONDS_MIN) + " to " +
                               std::to_string(PROP_SPLASH_SECONDS_MAX);
            if (on) f.Problem(text);
            else f.Warning(text + " (unused while the splash is off)");
        }
    }
    const std::string *closeTitle = f.Stored(PROP_SPLASH_CLOSE_TITLE);
    if (on && f.IsSet(PROP_SPLASH_TIMEOUT_FAILS) && (!closeTitle || closeTitle->empty()))
        f.Warning("splash.timeout_fails is set but splash.close_title is empty: a time-out is never reported");
}

void RuntimeCanBeFound(RuleFindings &f) {
    if (!f.Stored(PROP_RUNTIME_DIR) && !f.Stored(PROP_VERSION_FLOOR))
        f.Problem("neither runtime_dir nor min_version is stored: the launcher can find no runtime");
    const std::string *floor = f.Stored(PROP_VERSION_FLOOR);
    const std::string *ceiling = f.Stored(PROP_VERSION_CEILING);
    if (!floor || !ceiling || ceiling->empty()) return;
    if (f.IsSet(PROP_RUNTIME_SEARCH)) {
        // As the wider search does: the floor itself is inside the window
        // unless its first numbers, as many as the ceiling has, exceed it.
        JavaVersion low, high;
        ParseJavaVersion(floor->c_str(), &low);
        ParseJavaVersion(ceiling->c_str(), &high);
        if (low.count != 0 && high.count != 0 && CompareJavaVersions(&low, &high, high.count) > 0)
            f.Problem(PropertyName(PROP_VERSION_CEILING) + " " + Shown(*ceiling) + " is below " +
                      PropertyName(PROP_VERSION_FLOOR) + " " + Shown(*floor) +
                      ": no runtime can fall inside the window (versions compare as numbers)");
    } else if (*ceiling < *floor) {
        f.Problem(PropertyName(PROP_VERSION_CEILING) + " " + Shown(*ceiling) + " is below " +
                  PropertyName(PROP_VERSION_FLOOR) + " " + Shown(*floor) +
                  ": no installed runtime can fall inside the window (versions compare as texts, byte by byte)");
    }
}

// The line the launcher passes to the runtime: `options -jar "<path>"
// arguments tail`, in a buffer of this many characters and a NUL.
const size_t ARGUMENT_LINE_CAPACITY = PROP_OPTIONS_SIZE - 1;
// The shortest path a launcher can have: a drive, "\" and a name.
const char SHORTEST_LAUNCHER_PATH[] = "C:\\a.exe";

void ArgumentLineFits(RuleFindings &f) {
    const std::string *options = f.Stored(PROP_RUNTIME_OPTIONS);
    const std::string *arguments = f.Stored(PROP_APP_ARGS);
    for (const std::string *text : {options, arguments})
        if (text && text->size() > FindPropertyById(text == options ? PROP_RUNTIME_OPTIONS : PROP_APP_ARGS)->capacity)
            return;  // TextsFitTheLauncher tells
    // As the launcher joins them: a blank after non-empty options, the
    // quoted path, a blank before non-empty arguments.
    size_t used = std::string("-jar \"\"").size();
    if (options && !options->empty()) used += options->size() + 1;
    if (arguments && !arguments->empty()) used += arguments->size() + 1;
    size_t room = used < ARGUMENT_LINE_CAPACITY ? ARGUMENT_LINE_CAPACITY - used : 0;
    if (room >= PATH_CAPACITY) return;
    std::string head = PropertyName(PROP_RUNTIME_OPTIONS) + " and " + PropertyName(PROP_APP_ARGS) +
                       ": the launcher builds the line options -jar \"<path>\" arguments, then the user's arguments, "
                       "within " + std::to_string(ARGUMENT_LINE_CAPACITY) + " characters; these take " +
                       std::to_string(used) + ", which leaves " + std::to_string(room) +
                       " for the launcher's path and the user's arguments";
    size_t shortest = sizeof SHORTEST_LAUNCHER_PATH - 1;
    if (room < shortest)
        f.Problem(head + ", less than the shortest path (" + SHORTEST_LAUNCHER_PATH + ", " + std::to_string(shortest) +
                  "): every start fails; shorten them");
    else
        f.Warning(head + " (a path may have up to " + std::to_string(PATH_CAPACITY) + ")");
}

// With the wider search on, the launcher reads min_version and max_version
// as numbers (runtime/java_version.h) and takes a bound it cannot read as a
// window that no runtime fits. An empty value sets no bound.
void VersionWindowReadable(RuleFindings &f) {
    if (!f.IsSet(PROP_RUNTIME_SEARCH)) return;
    for (uint16_t id : {PROP_VERSION_FLOOR, PROP_VERSION_CEILING}) {
        const std::string *text = f.Stored(id);
        JavaVersion version;
        if (!text || text->empty() || ParseJavaVersion(text->c_str(), &version)) continue;
        f.Problem(PropertyName(id) + ": " + Shown(*text) +
                  " is no version the wider runtime search can read, so no runtime would fit the window; write "
                  "up to 6 numbers of at most 9 digits, such as 17 or 11.0.2");
    }
}

// In-process runs the application in the launcher's own process: no alias
// is made, and the app user model id is set only then.
void InProcessSettings(RuleFindings &f) {
    bool inProcess = f.IsSet(PROP_IN_PROCESS);
    if (inProcess && f.IsSet(PROP_PROCESS_ALIAS))
        f.Warning(PropertyName(PROP_IN_PROCESS) + " and " + PropertyName(PROP_PROCESS_ALIAS) +
                  " are both set: in-process wins, no alias is made "
                  "(the process already carries the launcher's name)");
    const std::string *id = f.Stored(PROP_APP_USER_MODEL_ID);
    if (!id) return;
    if (!inProcess)
        f.Warning(PropertyName(PROP_APP_USER_MODEL_ID) +
                  " is set but in_process is not true: the launcher sets it only when the application runs in "
                  "its own process");
    if (id->empty() || id->find_first_of(" \t") != std::string::npos)
        f.Problem(PropertyName(PROP_APP_USER_MODEL_ID) + ": " + Shown(*id) +
                  " is no valid id (Windows wants 1 to 128 characters without blanks, e.g. Company.Product)");
}

// Property 17 and the manifest's code page go together: the launcher's texts
// are UTF-8 exactly when its process is a UTF-8 one.
void CodePageMatchesTexts(RuleFindings &f) {
    bool utf8 = f.settings.activeCodePage == "UTF-8";
    bool unicode = f.IsSet(PROP_UNICODE);
    if (unicode && !utf8)
        f.Problem(PropertyName(PROP_UNICODE) + " is set but " +
                  (f.settings.manifest ? "the manifest does not declare the UTF-8 code page"
                                       : std::string("there is no manifest")) +
                  ": the launcher would read its UTF-8 texts in the ANSI code page; wrap again with manifest = true");
    if (!unicode && utf8 && f.settings.manifest)
        f.Problem("the manifest declares the UTF-8 code page but " + PropertyName(PROP_UNICODE) +
                  " is not set: Windows-1252 texts would be read as UTF-8; set unicode = true and wrap again");
    if (!unicode) return;
    for (const auto &[id, text] : f.settings.properties) {
        try {
            Utf8ToUtf16(text);
        } catch (const FormatError &) {
            f.Problem(PropertyName(id) + ": " + Shown(text) + " is not valid UTF-8, which " +
                      PropertyName(PROP_UNICODE) + " makes every text");
        }
    }
}

// The launcher leaves its startup cache off when the runtime options
// already say how classes are shared (it looks for the same words).
void StartupCacheSettings(RuleFindings &f) {
    const std::string *options = f.Stored(PROP_RUNTIME_OPTIONS);
    if (!f.IsSet(PROP_STARTUP_CACHE) || !options) return;
    for (const char *word = STARTUP_CACHE_SHARING_WORDS; *word != '\0'; word += std::strlen(word) + 1)
        if (options->find(word) != std::string::npos) {
            f.Warning(PropertyName(PROP_STARTUP_CACHE) + " is set but " + PropertyName(PROP_RUNTIME_OPTIONS) +
                      " holds " + word + ": the launcher leaves the cache off when the options already set class "
                      "sharing");
            return;
        }
}

// The table: each rule adds its findings.
using Rule = void (*)(RuleFindings &);
const Rule RULES[] = {FlagsReadAsWritten, TextsFitTheLauncher, PathsLeaveRoom, ConsoleShowsNoSplash, SplashCanShow,
                      RuntimeCanBeFound, ArgumentLineFits, VersionWindowReadable, InProcessSettings,
                      CodePageMatchesTexts, PathsAreRelative, StartupCacheSettings};

}  // namespace

std::vector<Finding> CheckLaunchSettings(const LaunchSettings &settings) {
    RuleFindings f{{}, settings};
    textsAreUtf8 = f.IsSet(PROP_UNICODE);
    for (Rule rule : RULES) rule(f);
    return f.list;
}

}  // namespace tovemira
