/*
 * Assembles one ordered list of the config file's keys, each with an example value and a note, and
 * renders it as the help text. Build gathers the keys from the property, version, message and
 * signing tables plus a few fixed lists, and Make lets a hand-written entry replace the generated
 * example and note. ConfigKeys keeps the finished list, which IsConfigKey searches and
 * ConfigKeysHelp prints. Order matters throughout: keys of one table must stay adjacent, because
 * the help starts a heading whenever the table part of the key changes.
 */
#include "tools/config/config_keys.h"

#include "tools/config/message_overrides.h"
#include "tools/config/property_table.h"
#include "tools/pe/version_block.h"

// Must stand before the include, since toml++ reads it while its header is processed.
#define TOML_HEADER_ONLY 1
#include <toml++/toml.h>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace tovemira {

// With no format flags toml++ may use neither literal nor multi-line strings, so the result is a
// double-quoted string on one line, with a line break inside the text written as \n.
std::string TomlQuoted(const std::string &text) {
    std::ostringstream out;
    out << toml::toml_formatter{toml::value<std::string>(text), toml::format_flags::none};
    return out.str();
}

namespace {

// What to show for keys of the lists below: an example and a note. A key
// of the property table without an entry here still appears, with an
// example of its kind.
struct Shown {
    // The value is TOML source, printed as it stands after " = ", so a text carries its own
    // quotes: "\"app.jar\"" shows as "app.jar" in quotes, while true and 30 show bare.
    const char *key, *value, *note;
};
// The order of these rows has no effect on the output, as Find looks them up by key and Build sets
// the order. A row whose key Build never produces is not shown.
const Shown SHOWN[] = {
    {"jar", "\"app.jar\"", "the application's JAR (required)"},
    {"output", "\"App.exe\"", "the launcher to write; default: the JAR's name with .exe"},
    {"icon", "\"app.png\"", "an .ico file, or a .png made into one"},
    {"stub", "\"tovemira-launcher.exe\"", "default: the one installed with tovemira"},
    {"manifest", "true", "store the application manifest (default true)"},
    {"console", "false", "true: the console launcher, for command-line programs"},
    {"runtime_dir", "\"jre\"", "a Java runtime beside the launcher, tried first"},
    {"min_version", "\"1.8\"", "else an installed runtime inside this version window"},
    {"max_version", "\"\"", "the newest runtime taken; empty: no limit"},
    {"error_title", "\"App\"", "the title of every message box"},
    {"working_dir", "\"\"", "relative to the launcher's directory"},
    {"jvm_options", "\"-Xmx512m\"", "options for the Java runtime"},
    {"app_args", "\"\"", "arguments before the user's own"},
    {"process_alias", "true", "Task Manager shows the launcher's name, not javaw.exe"},
    {"wait", "false", "wait for the application and return its exit code"},
    {"in_process", "false", "true: the application runs in the launcher's own process (the runtime's jli.dll)"},
    {"app_user_model_id", "\"Example.MyApp\"", "in-process only: the taskbar groups the windows under this id"},
    {"unicode", "false", "true: a UTF-8 process; every character of a path or argument reaches the application"},
    {"options_file", "false", "true: read <name>.vmoptions beside the launcher, then the user's own"},
    {"expand_variables", "false", "true: %NAME% in jvm_options, app_args and working_dir is expanded"},
    {"startup_cache", "false", "true: a class-data archive per user makes later starts faster"},
    {"runtime.search", "\"all\"", "every known installer's registry keys and JAVA_HOME, versions compared as "
                                  "numbers (the default), or \"legacy\": the two JavaSoft keys"},
    {"splash.on", "true", "show the splash image while Java starts"},
    {"splash.image", "\"splash.png\"", "a 24-bit .bmp, or a .png (flattened onto the background)"},
    {"splash.background", "\"#ffffff\"", "#rrggbb behind a PNG's transparency"},
    {"splash.timeout", "30", "seconds, 1 to 900"},
    {"splash.timeout_fails", "false", "true: an error when the window does not open in time"},
    {"splash.close_title", "\"\"", "the splash closes when a window title holds this text"},
    {"sign.pkcs12", "\"signer.p12\"", "osslsigncode: the PKCS#12 file"},
    {"sign.cert", "\"signer.pem\"", "osslsigncode: or a certificate (PEM or DER) ..."},
    {"sign.key", "\"signer.key\"", "... and its private key"},
    {"sign.password_env", "\"SIGN_PASSWORD\"", "the environment variable holding the key's password"},
    {"sign.password_file", "\"password.txt\"", "or a file whose first line is the password"},
    {"sign.timestamp", "\"http://timestamp.example\"", "osslsigncode: an RFC 3161 time-stamp server"},
    {"sign.name", "\"App\"", "osslsigncode: the description Windows shows"},
    {"sign.url", "\"https://example.com\"", "osslsigncode: the URL Windows shows"},
    {"sign.command", "\"signtool sign /a {in}\"", "any other signer instead, with {in} (and {out})"},
    {"sign.timeout", "300", "seconds the signer may take before it is stopped"},
    {"version.company", "\"ACME\"", "the version block's CompanyName"},
    {"version.description", "\"App\"", "the version block's FileDescription"},
    {"version.copyright", "\"(c) ACME\"", "the version block's LegalCopyright"},
    {"version.product_name", "\"App\"", "the version block's ProductName"},
    {"messages.language", "\"en\"", "every message in a preset: en, de, fr, es or pt"},
};

// Keys that are neither properties nor fields of the tables below, placed
// before the property of the same table.
const char *const FILE_KEYS[] = {"jar", "output", "icon", "stub", "manifest", "console"};
// Full dotted names, unlike the version, message and signing tables, whose prefixes Build adds.
const char *const SPLASH_FILE_KEYS[] = {"splash.image", "splash.background"};
const char *const REQUIRED[] = {"jar"};

const Shown *Find(const std::string &key) {
    for (const Shown &s : SHOWN)
        if (key == s.key) return &s;
    return nullptr;
}

// The value and note passed in are only defaults: a SHOWN entry replaces both together, even when
// its note is shorter. "sign.url" arrives with an empty text and no note and leaves with the
// example and note of its row.
ConfigKey Make(const std::string &key, const std::string &value, const std::string &note) {
    ConfigKey k{key, value, note, false};
    if (const Shown *s = Find(key)) k.value = s->value, k.note = s->note;
    for (const char *r : REQUIRED)
        if (key == r) k.required = true;
    return k;
}

// Any kind but Flag is described as a text here, so a property holding a number needs a SHOWN
// entry to get a fitting example.
ConfigKey FromProperty(const PropertyInfo &p) {
    bool flag = p.kind == PropertyKind::Flag;
    return Make(p.key, flag ? "false" : "\"\"",
                flag ? "a flag" : "a text of at most " + std::to_string(p.capacity) + " characters");
}

std::vector<ConfigKey> Build() {
    std::vector<ConfigKey> keys;
    for (const char *k : FILE_KEYS) keys.push_back(Make(k, "\"\"", ""));
    // The empty name selects keys without a dot and has to come first: in TOML a plain key written
    // after a [table] line belongs to that table. A property of a table not named here or added
    // below would be left out of the list.
    const char *const tables[] = {"", "runtime", "splash"};
    for (const char *table : tables) {
        if (std::string(table) == "splash")
            for (const char *k : SPLASH_FILE_KEYS) keys.push_back(Make(k, "\"\"", ""));
        for (const PropertyInfo &p : PropertyTable())
            if (KeyTable(p.key) == table) keys.push_back(FromProperty(p));
    }
    for (const VersionField &f : VersionFields())
        keys.push_back(Make(std::string("version.") + f.key, f.number ? "\"1.0.0.0\"" : "\"\"",
                            std::string("the version block's ") + f.name));
    // Goes before the other message keys, because the help prints their names right after this
    // one.
    keys.push_back(Make("messages.language", "\"en\"", ""));
    for (const MessageInfo &m : MessageTable())
        keys.push_back(Make(std::string("messages.") + m.key, TomlQuoted(PresetText(m, "en")), ""));
    for (const SignKey &s : SignKeys()) keys.push_back(Make(std::string("sign.") + s.key, "\"\"", ""));
    // Added by hand as it has no row in SignKeys; it follows them so that the sign table stays in
    // one piece.
    keys.push_back(Make("sign.timeout", "300", ""));
    return keys;
}

}  // namespace

// Splits at the first dot: "splash.image" gives "splash", and "jar" gives an empty text.
std::string KeyTable(const std::string &key) {
    size_t dot = key.find('.');
    return dot == std::string::npos ? std::string() : key.substr(0, dot);
}

// Without a dot, find returns npos, and adding 1 wraps it to 0, so "jar" comes back whole;
// "splash.image" gives "image".
std::string KeyName(const std::string &key) { return key.substr(key.find('.') + 1); }

// Built on the first call and kept until the program ends, so the reference stays valid and later
// calls cost nothing.
const std::vector<ConfigKey> &ConfigKeys() {
    static const std::vector<ConfigKey> keys = Build();
    return keys;
}

// Matches the full dotted key, case included: "splash.image" is found, "image" is not.
bool IsConfigKey(const std::string &key) {
    const std::vector<ConfigKey> &keys = ConfigKeys();
    return std::any_of(keys.begin(), keys.end(), [&](const ConfigKey &k) { return k.key == key; });
}

// Ties each key to the SignerChoice member that holds its text. The flag is true for the four keys
// whose value is a file path; password_env names a variable, so it has false.
const std::vector<SignKey> &SignKeys() {
    static const std::vector<SignKey> keys = {
        {"pkcs12", &SignerChoice::pkcs12, true},           {"cert", &SignerChoice::cert, true},
        {"key", &SignerChoice::key, true},                 {"password_env", &SignerChoice::passwordEnv, false},
        {"password_file", &SignerChoice::passwordFile, true}, {"timestamp", &SignerChoice::timestamp, false},
        {"name", &SignerChoice::name, false},              {"url", &SignerChoice::url, false},
        {"command", &SignerChoice::command, false},
    };
    return keys;
}

std::string ConfigKeysHelp() {
    std::string out = "Config keys (paths relative to the config file; tovemira init writes them all):\n";
    std::string table = "-";
    for (const ConfigKey &k : ConfigKeys()) {
        std::string t = KeyTable(k.key);
        if (t != table) {
            table = t;
            if (!t.empty()) out += "  [" + t + "]\n";
        }
        // Only language gets a line of its own in this table; the loop below lists the rest by
        // name, without their preset texts.
        if (t == "messages" && KeyName(k.key) != "language") continue;   // named together, below
        out += std::string(t.empty() ? "  " : "    ") + KeyName(k.key) + " = " + k.value +
               (k.note.empty() ? "" : ": " + k.note) + "\n";
        if (k.key == "messages.language") {
            std::string line = "    and a text of its own for any message:";
            for (const MessageInfo &m : MessageTable()) {
                // Breaks before a name that would take the line past 100 characters, not counting
                // the joining space: 95 characters and a 6-letter key start a new line. The five
                // spaces plus that joining space indent the continuation by six.
                if (line.size() + strlen(m.key) > 100) out += line + "\n", line = "     ";
                line += std::string(" ") + m.key;
            }
            out += line + "\n";
        }
    }
    return out;
}

}  // namespace tovemira
