/*
 * Builds the text of a first launcher config and suggests the launcher's name. SuggestedName()
 * tries the main class, then the jar's file name, and falls back to a fixed word; StarterConfig()
 * puts a name into a template of live and commented-out keys. Both work on strings alone and touch
 * no file.
 */
#include "starter_config.h"

#include "bytes.h"
#include "text_encoding.h"

// Must stand before the include, which reads it to compile the library from its headers alone.
#define TOML_HEADER_ONLY 1
#include <toml++/toml.h>

#include <cctype>
#include <sstream>

namespace tovemira {

namespace {

// Class names that say nothing about the application: its package does.
const char *const GENERIC_CLASSES[] = {"Main", "App", "Application", "Launcher", "Start", "Boot", "Run"};

// The text as a TOML basic string, "quoted" and escaped.
std::string Quoted(const std::string &text) {
    std::ostringstream out;
    // With no flags set the formatter may not choose a literal or multi-line string: lib\app.jar
    // comes out as "lib\\app.jar", not in single quotes.
    out << toml::toml_formatter{toml::value<std::string>(text), toml::format_flags::none};
    return out.str();
}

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

std::string Capitalised(std::string name) {
    // `name` must not be empty; the callers pass only names that PlainName() accepted.
    name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

// "app-1.2.3" -> "app": drops a trailing "-<digit>..." part.
std::string WithoutVersion(const std::string &stem) {
    // my-app-2.0 passes its first dash, which a letter follows, and is cut at the second to
    // my-app. A dash at the very start does not count, so the result is not emptied.
    for (size_t dash = stem.find('-'); dash != std::string::npos; dash = stem.find('-', dash + 1))
        if (dash > 0 && dash + 1 < stem.size() && std::isdigit(static_cast<unsigned char>(stem[dash + 1])))
            return stem.substr(0, dash);
    return stem;
}

std::string FromMainClass(const std::string &mainClass) {
    size_t dot = mainClass.rfind('.');
    std::string simple = dot == std::string::npos ? mainClass : mainClass.substr(dot + 1);
    if (Generic(simple) && dot != std::string::npos) {
        // For org.example.editor.Main `dot` is 18 and `before` is 11, so 6 characters from 12 give
        // editor; in editor.Main there is no earlier dot and the text starts at 0.
        size_t before = mainClass.rfind('.', dot - 1);
        return mainClass.substr(before == std::string::npos ? 0 : before + 1, dot - (before == std::string::npos ? 0 : before + 1));
    }
    // EditorMain becomes Editor. The length test leaves a bare Main whole, which SuggestedName()
    // then turns down as generic.
    if (simple.size() > 4 && simple.compare(simple.size() - 4, 4, "Main") == 0) simple.resize(simple.size() - 4);
    return simple;
}

}  // namespace

std::string SuggestedName(const std::optional<std::string> &mainClass, const std::string &jarStem) {
    if (mainClass) {
        std::string name = FromMainClass(*mainClass);
        if (PlainName(name) && !Generic(name)) return Capitalised(name);
    }
    std::string name = WithoutVersion(jarStem);
    return PlainName(name) ? Capitalised(name) : "App";
}

std::string StarterConfig(const std::string &jar, const std::optional<std::string> &mainClass,
                          const std::string &name) {
    std::ostringstream out;
    // `name` also stands unescaped in comments, so it must be a single line. [splash] comes last
    // because in TOML the keys after a section heading belong to that section.
    out << "# The launcher for " << name << ", written by `tovemira init`.\n"
        << "# Build it with: tovemira wrap THIS-FILE\n"
        << "# Paths are relative to this file. A key left out stores nothing.\n"
        << "\n"
        << "jar = " << Quoted(jar) << (mainClass ? "   # Main-Class: " + *mainClass : "   # no Main-Class found!")
        << "\n"
        << "output = " << Quoted(name + ".exe") << "\n"
        << "# icon = \"" << name << ".ico\"          # an .ico file\n"
        << "# stub = \"tovemira-launcher.exe\"   # default: the one installed with tovemira\n"
        << "\n"
        << "# The Java runtime: a directory beside the launcher, tried first ...\n"
        << "# runtime_dir = \"jre\"\n"
        << "# ... else an installed runtime inside this version window.\n"
        << "min_version = \"1.8\"\n"
        << "# max_version = \"\"\n"
        << "\n"
        << "# The title of every message box.\n"
        << "error_title = " << Quoted(name) << "\n"
        << "\n"
        << "# working_dir = \"\"     # relative to the launcher's directory\n"
        << "# jvm_options = \"-Xmx512m\"\n"
        << "# app_args = \"\"\n"
        << "# process_alias = true   # Task Manager shows " << name << ".exe, not javaw.exe\n"
        << "# wait = false          # wait for the application and return its exit code\n"
        << "\n"
        << "# [splash]\n"
        << "# on = true\n"
        << "# image = \"splash.bmp\"   # a 24-bit .bmp\n"
        << "# timeout = 30           # seconds, 1 to 900\n"
        << "# timeout_fails = false  # true: an error when the window does not open in time\n"
        << "# close_title = \"\"      # the splash closes when a window title holds this text\n";
    return out.str();
}

}  // namespace tovemira
