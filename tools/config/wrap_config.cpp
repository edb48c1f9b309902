#include "tools/config/wrap_config.h"

#include "tools/base/bytes.h"
#include "tools/base/text_encoding.h"
#include "tools/config/config_keys.h"
#include "tools/config/message_overrides.h"
#include "tools/config/property_table.h"

#include <algorithm>

// Must stand before the include: toml++ looks at this macro there to choose its header-only form.
#define TOML_HEADER_ONLY 1
#include <toml++/toml.h>

namespace tovemira {

namespace {

// Values given with --set are built here, not parsed from the file: they
// carry no line.
bool FromCommandLine(const toml::node &node) { return node.source().begin.line == 0; }

// Being [[noreturn]], this lets callers use a checked pointer right after the test, and lets
// functions with a result end in a call to it.
[[noreturn]] void Fail(const toml::node &node, const std::string &key, const std::string &what) {
    if (FromCommandLine(node)) throw FormatError("--set " + key + ": " + what);
    throw FormatError("line " + std::to_string(node.source().begin.line) + ": " + key + ": " + what);
}

std::string TextValue(const toml::node &node, const std::string &key) {
    const toml::value<std::string> *s = node.as_string();
    if (!s) Fail(node, key, "must be a string");
    // TOML can write a NUL as an escape, so even a plain text file can deliver one.
    if (s->get().find('\0') != std::string::npos) Fail(node, key, "must not contain a NUL character");
    return s->get();
}

std::filesystem::path PathValue(const toml::node &node, const std::string &key, const std::filesystem::path &dir) {
    std::string text = TextValue(node, key);
    // Joined to dir, an empty text would name the directory itself. An absolute text replaces dir
    // in the join, so it is kept as written.
    if (text.empty()) Fail(node, key, "must not be empty");
    // A path typed on the command line is relative to where it was typed.
    return (FromCommandLine(node) ? std::filesystem::path() : dir) / std::filesystem::u8path(text);
}

// The stored text of a property given in the config, or nothing when it is
// not stored (a flag given as false): Windows-1252, or with `unicode` the
// UTF-8 as given.
std::optional<std::string> PropertyValue(const toml::node &node, const PropertyInfo &info, bool unicode) {
    std::string key = info.key;
    std::string utf8;
    if (info.kind == PropertyKind::Flag && node.is_boolean()) {
        if (!node.as_boolean()->get()) return std::nullopt;
        utf8 = PROP_FLAG_SET;
    } else if (info.id == PROP_SPLASH_SECONDS && node.is_integer()) {
        utf8 = std::to_string(node.as_integer()->get());
    } else if (node.is_string()) {
        utf8 = node.as_string()->get();
    } else {
        Fail(node, key, info.kind == PropertyKind::Flag ? "must be true, false or a string"
                       : info.id == PROP_SPLASH_SECONDS ? "must be an integer or a string"
                                                            : "must be a string");
    }
    std::string stored;
    try {
        stored = unicode ? utf8 : Utf8ToWindows1252(utf8);
    } catch (const FormatError &e) {
        Fail(node, key, e.what());
    }
    if (stored.find('\0') != std::string::npos) Fail(node, key, "must not contain a NUL character");
    if (info.capacity != 0 && stored.size() > info.capacity)
        Fail(node, key, "too long: " + std::to_string(stored.size()) + (unicode ? " bytes (UTF-8)" : " characters") +
                            ", the launcher holds at most " + std::to_string(info.capacity));
    return stored;
}

// The installed-runtime search: "all" sets its flag, "legacy" leaves it unset.
void ReadRuntimeSearch(WrapConfig &config, const std::string &key, const toml::node &node) {
    std::string mode = TextValue(node, key);
    // ParseWrapConfig has stored the flag before any entry is read, so "legacy" has to erase it,
    // while "all" writes the same value again.
    if (mode == "all") config.properties[PROP_RUNTIME_SEARCH] = PROP_FLAG_SET;
    else if (mode == "legacy") config.properties.erase(PROP_RUNTIME_SEARCH);
    else Fail(node, key, "must be \"all\" or \"legacy\"");
}

// Runs `read`, turning a FormatError into one naming the line and key.
template <typename F>
auto Checked(const toml::node &node, const std::string &key, F read) -> decltype(read()) {
    try {
        // The result type follows the callable, so this serves a read whose value is used, as for
        // the splash colour, and one run just for its check, as in VersionText.
        return read();
    } catch (const FormatError &e) {
        Fail(node, key, e.what());
    }
}

std::string VersionText(const toml::node &node, const std::string &key, const VersionField &field) {
    std::string text = TextValue(node, key);
    if (text.empty()) Fail(node, key, "must not be empty");
    size_t units = Utf8ToUtf16(text).size();
    if (units > VERSION_TEXT_CAPACITY)
        Fail(node, key, "too long: " + std::to_string(units) + " characters, at most " +
                            std::to_string(VERSION_TEXT_CAPACITY));
    if (field.number) Checked(node, key, [&] { return ParseVersionNumber(text); });
    return text;
}

void ReadEntry(WrapConfig &config, const std::string &key, const toml::node &node) {
    if (!IsConfigKey(key)) Fail(node, key, "unknown key");
    if (key == "stub") {
        config.stub = TextValue(node, key);
        if (config.stub->empty()) Fail(node, key, "must not be empty");
    } else if (key == "jar") {
        config.jar = PathValue(node, key, config.directory);
    } else if (key == "icon") {
        config.icon = PathValue(node, key, config.directory);
    } else if (key == "output") {
        config.output = PathValue(node, key, config.directory);
    } else if (key == "splash.image") {
        config.bitmap = PathValue(node, key, config.directory);
    } else if (key == "runtime.search") {
        ReadRuntimeSearch(config, key, node);
    } else if (key == "splash.background") {
        config.splashBackground = Checked(node, key, [&] { return ParseColour(TextValue(node, key)); });
    } else if (key == "manifest" || key == "console") {
        if (!node.is_boolean()) Fail(node, key, "must be true or false");
        (key == "manifest" ? config.manifest : config.console) = node.as_boolean()->get();
    } else if (const VersionField *field = key.rfind("version.", 0) == 0 ? FindVersionField(key.substr(8)) : nullptr) {
        config.version.*field->member = VersionText(node, key, *field);
    } else if (const PropertyInfo *info = FindPropertyByKey(key)) {
        std::optional<std::string> value = PropertyValue(node, *info, config.unicode);
        if (value) config.properties[info->id] = *value;
    } else {
        Fail(node, key, "unknown key");
    }
}

// The signer's time-out: whole seconds, as an integer or a text.
int SignerTimeout(const toml::node &node, const std::string &key) {
    int64_t seconds = 0;
    // A value of another type, or a text that does not parse, becomes -1 and goes through the
    // range test below, sharing its message.
    if (node.is_integer()) seconds = node.as_integer()->get();
    else if (!node.is_string() || !ParseTimeoutSeconds(node.as_string()->get(), &seconds)) seconds = -1;
    if (seconds < SIGNER_TIMEOUT_MIN || seconds > SIGNER_TIMEOUT_MAX)
        Fail(node, key, "must be a number of seconds from " + std::to_string(SIGNER_TIMEOUT_MIN) + " to " +
                            std::to_string(SIGNER_TIMEOUT_MAX));
    // The range was tested on the 64-bit value, so a huge number cannot wrap round to an
    // acceptable int in this cast.
    return int(seconds);
}

// The [sign] section: the same choices as `tovemira sign`; file names are
// relative to the config, and the password is never part of it.
SignerChoice ReadSignSection(const toml::table &table, const std::filesystem::path &dir) {
    SignerChoice s;
    for (auto &&[k, node] : table) {
        std::string_view given = k.str();
        std::string key = "sign." + std::string(given);
        const SignKey *named = nullptr;
        for (const SignKey &candidate : SignKeys())
            if (given == candidate.key) named = &candidate;
        // The row's member pointer says which field to fill. A file name is joined to the
        // directory and turned back into UTF-8 text, so that both kinds of value fit the same
        // string fields.
        if (named) s.*(named->field) = named->file ? PathValue(node, key, dir).u8string() : TextValue(node, key);
        else if (given == "timeout") s.timeoutSeconds = SignerTimeout(node, key);
        else if (given == "password") Fail(node, key, "a password does not belong in the config; use password_env or password_file");
        else Fail(node, key, "unknown key");
    }
    return s;
}

// The value of a `--set key=value`: true and false are flags, a value in
// TOML's own form ("text", 'text', [...], {...}) is read as TOML, anything
// else is the text as typed (so min_version=11 is the text "11").
void SetValue(toml::table &table, const std::string &name, const std::string &key, const std::string &value) {
    if (value == "true" || value == "false") {
        table.insert_or_assign(name, value == "true");
        return;
    }
    // Emptiness is tested first because front() needs a character. Only an opening quote, bracket
    // or brace sends the value to the TOML parser, so splash.timeout=30 stores the text "30",
    // which PropertyValue accepts as a string.
    if (value.empty() || std::string_view("\"'[{").find(value.front()) == std::string_view::npos) {
        table.insert_or_assign(name, value);
        return;
    }
    toml::table parsed;
    try {
        // The parser takes whole documents, so the value is made the right side of a single key,
        // which is read back below.
        parsed = toml::parse("v = " + value);
    } catch (const toml::parse_error &e) {
        throw SettingSyntaxError("--set " + key + ": not a TOML value: " + std::string(e.description()));
    }
    // Copied, so the value carries no line, as every --set value.
    parsed["v"].node()->visit([&](auto &node) { table.insert_or_assign(name, node); });
}

// Applies one `key=value` (a dotted key reaches into a table, made when
// missing) over the config's tables.
void ApplySetting(toml::table &root, const std::string &setting) {
    // The first equals sign splits the setting, so the value may contain more of them:
    // "error_title=a=b" sets error_title to "a=b".
    size_t equals = setting.find('=');
    if (equals == std::string::npos || equals == 0)
        throw SettingSyntaxError("--set " + setting + ": must be key=value, e.g. --set min_version=11");
    std::string key = setting.substr(0, equals);
    toml::table *table = &root;
    size_t start = 0;
    // For "splash.timeout", dot is 6 and part is "splash"; that table is found or made, start
    // becomes 7, and "timeout" is left for SetValue.
    for (size_t dot; (dot = key.find('.', start)) != std::string::npos; start = dot + 1) {
        std::string part = key.substr(start, dot - start);
        toml::node *node = table->get(part);
        if (!node) node = &table->insert_or_assign(part, toml::table{}).first->second;
        table = node->as_table();
        // The pointer is null when the name already holds something else, as in "jar.x" over a jar
        // string. An empty part comes from a leading or doubled dot.
        if (!table || part.empty()) throw SettingSyntaxError("--set " + key + ": " + key.substr(0, dot) + " is not a table");
    }
    // With the key known not to be empty, start reaches its end only after a trailing dot, as in
    // "splash.=1".
    if (start == key.size()) throw SettingSyntaxError("--set " + key + ": the key ends in a dot");
    SetValue(*table, key.substr(start), key, setting.substr(equals + 1));
}

// The [messages] table: the preset first, then the messages of its own.
void ReadMessages(WrapConfig &config, const toml::node &node) {
    const toml::table *table = node.as_table();
    if (!table) Fail(node, "messages", "must be a table");
    // The preset is looked up ahead of the loop, wherever it stands in the table, because it fills
    // the ids of all messages. Handled inside the loop, it would overwrite any message read before
    // it.
    if (const toml::node *language = table->get("language")) {
        std::string name = TextValue(*language, "messages.language");
        const std::vector<std::string> &languages = MessageLanguages();
        if (std::find(languages.begin(), languages.end(), name) == languages.end()) {
            std::string known;
            for (const std::string &l : languages) known += (known.empty() ? "" : ", ") + l;
            Fail(*language, "messages.language", "unknown language \"" + name + "\"; the presets are " + known);
        }
        for (const MessageInfo &m : MessageTable()) config.messages[m.id] = EncodeOverride(PresetText(m, name));
    }
    for (auto &&[k, value] : *table) {
        std::string key = "messages." + std::string(k.str());
        // Already handled above, and not a message key, so the lookup below must not see it.
        if (k.str() == "language") continue;
        const MessageInfo *info = FindMessageByKey(std::string(k.str()));
        if (!info) Fail(value, key, "unknown message");
        std::string text = TextValue(value, key);
        try {
            config.messages[info->id] = EncodeOverride(text);
        } catch (const FormatError &e) {
            Fail(value, key, e.what());
        }
    }
}

}  // namespace

WrapConfig ParseWrapConfig(std::string_view text, const std::filesystem::path &configPath,
                           const std::vector<std::string> &settings, const std::optional<std::filesystem::path> &jar) {
    WrapConfig config;
    config.path = configPath;
    config.directory = configPath.parent_path();
    toml::table root;
    try {
        root = toml::parse(text, configPath.u8string());
    } catch (const toml::parse_error &e) {
        throw FormatError("line " + std::to_string(e.source().begin.line) + ": " + std::string(e.description()));
    }
    for (const std::string &setting : settings) ApplySetting(root, setting);
    // Known before any text is stored, wherever the key stands.
    if (const toml::node *unicode = root.get("unicode")) {
        config.unicode = (unicode->is_boolean() && unicode->as_boolean()->get()) ||
                         (unicode->is_string() && unicode->as_string()->get() == PROP_FLAG_SET);
    }
    bool haveJar = bool(jar);
    // A new launcher finds the runtimes today's installers register.
    config.properties[PROP_RUNTIME_SEARCH] = PROP_FLAG_SET;
    for (auto &&[k, node] : root) {
        std::string key(k.str());
        if (key == "splash" || key == "runtime" || key == "version") {
            const toml::table *table = node.as_table();
            if (!table) Fail(node, key, "must be a table");
            for (auto &&[sk, sub] : *table) ReadEntry(config, key + "." + std::string(sk.str()), sub);
            continue;
        }
        if (key == "sign") {
            const toml::table *sign = node.as_table();
            if (!sign) Fail(node, key, "must be a table");
            config.sign = ReadSignSection(*sign, config.directory);
            config.signLine = sign->source().begin.line;
            continue;
        }
        if (key == "messages") {
            ReadMessages(config, node);
            continue;
        }
        if (key == "jar") haveJar = true;
        ReadEntry(config, key, node);
    }
    if (!haveJar) throw FormatError("no jar given (jar = \"app.jar\" in the config, or --jar app.jar)");
    if (config.unicode && !config.manifest)
        throw FormatError("unicode = true needs manifest = true: the UTF-8 code page is declared in the "
                          "application manifest");
    if (jar) config.jar = *jar;
    return config;
}

}  // namespace tovemira
