#include "tools/config/starter_config.h"

#include "tools/base/bytes.h"
#include "tools/base/file_io.h"
#include "tools/base/text_encoding.h"
#include "tools/config/config_keys.h"

#include <cctype>
#include <map>
#include <sstream>

namespace tovemira {

namespace {

// Class names that say nothing about the application: its package does.
const char *const GENERIC_CLASSES[] = {"Main", "App", "Application", "Launcher", "Start", "Boot", "Run"};

bool Generic(const std::string &simpleName) {
    for (const char *g : GENERIC_CLASSES)
        if (simpleName == g) return true;
    return false;
}

// Letters, digits, '-', '_' and '$' only: fits a file name and the
// launcher's code page.
bool PlainName(const std::string &name) {
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '-' && c != '_' && c != '$') return false;
    return true;
}

// The name must not be empty, since its first character is written; SuggestedName calls this only
// after PlainName has accepted the text.
std::string Capitalised(std::string name) {
    name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

// "app-1.2.3" -> "app": drops a trailing "-<digit>..." part.
std::string WithoutVersion(const std::string &stem) {
    // A dash that no digit follows is passed over: in "photo-viewer-2.1" the search skips the dash
    // at 5 and cuts at the one at 12.
    for (size_t dash = stem.find('-'); dash != std::string::npos; dash = stem.find('-', dash + 1))
        if (dash > 0 && dash + 1 < stem.size() && std::isdigit(static_cast<unsigned char>(stem[dash + 1])))
            return stem.substr(0, dash);
    return stem;
}

std::string FromMainClass(const std::string &mainClass) {
    size_t dot = mainClass.rfind('.');
    std::string simple = dot == std::string::npos ? mainClass : mainClass.substr(dot + 1);
    // For "com.acme.editor.Main", dot is 15 and before is 8, so substr(9, 6) gives "editor".
    if (Generic(simple) && dot != std::string::npos) {
        size_t before = mainClass.rfind('.', dot - 1);
        return mainClass.substr(before == std::string::npos ? 0 : before + 1, dot - (before == std::string::npos ? 0 : before + 1));
    }
    // "EditorMain" becomes "Editor"; the length test keeps a bare "Main" from being cut to
    // nothing.
    if (simple.size() > 4 && simple.compare(simple.size() - 4, 4, "Main") == 0) simple.resize(simple.size() - 4);
    return simple;
}

// The most characters of a suggested name: a title a message box shows in
// full, and an output name ("NAME.exe") far below any file system's limit.
const size_t SUGGESTED_NAME_MAX = 64;

// A name that can be the output's and the title: plain, not a Windows
// device's ("CON.exe" is the console), cut to SUGGESTED_NAME_MAX.
bool Usable(const std::string &name) {
    return PlainName(name) && WindowsDeviceName(std::filesystem::u8path(name)).empty();
}

std::string Suggestion(std::string name) {
    if (name.size() > SUGGESTED_NAME_MAX) name.resize(SUGGESTED_NAME_MAX);
    return Capitalised(name);
}

}  // namespace

std::string SuggestedName(const std::optional<std::string> &mainClass, const std::string &jarStem) {
    if (mainClass) {
        std::string name = FromMainClass(*mainClass);
        if (Usable(name) && !Generic(name)) return Suggestion(name);
    }
    std::string name = WithoutVersion(jarStem);
    return Usable(name) ? Suggestion(name) : "App";
}

std::string StarterConfig(const std::string &jar, const std::optional<std::string> &mainClass,
                          const std::string &name) {
    // The keys a first launcher needs, with their values; every other key
    // of the list is written commented out.
    const std::map<std::string, std::string> given = {
        {"jar", TomlQuoted(jar)}, {"output", TomlQuoted(name + ".exe")}, {"min_version", "\"1.8\""}, {"error_title", TomlQuoted(name)}};
    std::ostringstream out;
    out << "# The launcher for " << name << ", written by `tovemira init`.\n"
        << "# Build it with: tovemira wrap THIS-FILE\n"
        << "# Paths are relative to this file. A key left out stores nothing; remove the\n"
        << "# \"# \" before a key (and before its [table]) to use it. Art may be PNG.\n";
    // Differs from the empty table name of top-level keys, so the first key also starts a group.
    std::string table = "-";
    for (const ConfigKey &k : ConfigKeys()) {
        std::string t = KeyTable(k.key);
        if (t != table) {
            table = t;
            out << "\n";
            if (!t.empty()) out << "# [" << t << "]\n";
        }
        auto value = given.find(k.key);
        // A given value inside a table stays commented out, because its [table] line is commented
        // out too and a live key would land in the table above.
        bool on = value != given.end() && t.empty();
        std::string note = k.note;
        if (k.key == "jar") note = mainClass ? "Main-Class: " + *mainClass : "no Main-Class found!";
        out << (on ? "" : "# ") << KeyName(k.key) << " = " << (value != given.end() ? value->second : k.value)
            << (note.empty() ? "" : "   # " + note) << "\n";
    }
    return out.str();
}

}  // namespace tovemira
