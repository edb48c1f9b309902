// Every key a wrap config understands, in one list: `tovemira init` writes
// them all, `wrap --help` lists them, and the config reader refuses any
// other. The launch properties, the [version] fields, the [messages] and the
// [sign] keys come from their own tables, so a key added there shows up here
// without more; the few keys that are none of those are listed in
// config_keys.cpp.
#ifndef TOVEMIRA_TOOLS_CONFIG_KEYS_H
#define TOVEMIRA_TOOLS_CONFIG_KEYS_H

#include "tools/sign/signer.h"

#include <string>
#include <vector>

namespace tovemira {

struct ConfigKey {
    std::string key;        // "jar", "splash.image", "sign.pkcs12": the table, a dot, the key
    std::string value;      // an example value as TOML writes it: "\"app.jar\"", "true", "30"
    std::string note;       // what it is, in a few words
    bool required = false;  // init writes it uncommented
};

// The table a key is in ("" at the top, "splash", "sign", ...) and its name there.
std::string KeyTable(const std::string &key);
std::string KeyName(const std::string &key);

// Every key, tables in the order a config file holds them: the top-level
// keys first, then [runtime], [splash], [version], [messages] and [sign].
const std::vector<ConfigKey> &ConfigKeys();

// True when `key` (as in ConfigKey::key) is in the list.
bool IsConfigKey(const std::string &key);

// The [sign] keys that hold a file or a text of SignerChoice.
struct SignKey {
    const char *key;
    std::string SignerChoice::*field;
    bool file;   // a path, relative to the config
};
const std::vector<SignKey> &SignKeys();

// The text as a TOML basic string, "quoted" and escaped.
std::string TomlQuoted(const std::string &text);

// The listing `wrap --help` ends with: every table and its keys.
std::string ConfigKeysHelp();

}  // namespace tovemira

#endif
