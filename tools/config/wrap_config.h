// The wrap configuration: a TOML file naming the stub, the archive, the icon,
// the splash bitmap and the launch properties to store. Its keys, with an
// example value and a line of help each, are the one list in
// tools/config/config_keys.h (`tovemira init` writes them all, `wrap --help`
// lists them); the reader refuses any other.
//
// Paths are relative to the config file's directory. Texts are stored exactly
// as given (converted to Windows-1252), so an empty string is stored as a
// present, empty property. A flag given as true is stored as "true", a flag
// given as false is not stored, and a flag given as a string is stored as
// that string (the launcher sets a flag only for the exact text "true").
// The time-out may be an integer or a string.
// Messages are stored in UTF-16: a preset stores every message, a message
// key stores that one (over the preset's); without [messages] none is stored
// and the launcher shows its own.
#ifndef TOVEMIRA_TOOLS_WRAP_CONFIG_H
#define TOVEMIRA_TOOLS_WRAP_CONFIG_H

#include "tools/art/png_art.h"
#include "tools/pe/version_block.h"
#include "tools/sign/signer.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovemira {

// A --set that is not written KEY=VALUE, or whose VALUE is not the TOML it
// looks like: a fault of the command line.
class SettingSyntaxError : public FormatError {
public:
    explicit SettingSyntaxError(const std::string &message) : FormatError(message) {}
};

struct WrapConfig {
    std::filesystem::path path;                   // the config file itself
    std::filesystem::path directory;              // the config file's directory
    std::optional<std::string> stub;              // as written
    std::filesystem::path jar;
    std::optional<std::filesystem::path> icon;
    std::optional<std::filesystem::path> bitmap;
    std::optional<Rgb> splashBackground;          // for a PNG splash image; default white
    bool manifest = true;
    bool console = false;                         // console = true: the console launcher
    bool unicode = false;                         // unicode = true: texts stored as UTF-8
    VersionSettings version;
    std::optional<std::filesystem::path> output;
    std::map<uint16_t, std::string> properties;   // id -> Windows-1252 text (UTF-8 with unicode), no NUL
    std::optional<SignerChoice> sign;             // the [sign] section, paths resolved
    uint32_t signLine = 0;                        // its line in the config; 0: given by --set
    std::map<uint16_t, std::string> messages;     // id -> UTF-16LE text and its zero unit
    std::vector<std::string> warnings;
};

// Parses the config text of the file at `configPath` (empty text and path:
// no config file), then applies `settings`, each "key=value" as given to
// --set, in order over it: a setting overrides the file, a later setting an
// earlier one; "splash.timeout=30" reaches into [splash]. Every key the file
// may hold can be set so. A path given by a setting is relative to the
// current directory. `jar`, when given, is the archive whatever the config
// says. Throws FormatError naming the line (or the --set) and key for a
// TOML syntax error, an unknown key, a value of the wrong type, a text that
// Windows-1252 cannot hold or that holds a NUL, a text longer than its
// property holds, or a missing jar.
WrapConfig ParseWrapConfig(std::string_view text, const std::filesystem::path &configPath,
                           const std::vector<std::string> &settings = {},
                           const std::optional<std::filesystem::path> &jar = std::nullopt);

}  // namespace tovemira

#endif
