// The version block (resource type 16, id 1): what Explorer's Details tab
// and Task Manager show about a launcher. Built from the config's [version]
// section; the launcher itself never reads it.
//
// The block is a tree of nodes (wLength, wValueLength, wType, a UTF-16 key,
// a value, children), each on a 4-byte boundary: VS_VERSION_INFO with the
// fixed numbers, a StringFileInfo with one string table, and a VarFileInfo
// whose Translation names that table's language and code page.
#ifndef TOVEMIRA_TOOLS_VERSION_BLOCK_H
#define TOVEMIRA_TOOLS_VERSION_BLOCK_H

#include "tools/base/bytes.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovemira {

// The texts of a [version] section, UTF-8, as given.
struct VersionSettings {
    std::optional<std::string> fileVersion;
    std::optional<std::string> productVersion;
    std::optional<std::string> productName;
    std::optional<std::string> company;
    std::optional<std::string> description;
    std::optional<std::string> copyright;

    bool Empty() const { return !fileVersion && !productVersion && !productName && !company && !description && !copyright; }
};

// One key of the [version] section and the string it becomes.
struct VersionField {
    const char *key;                                   // config key under [version]
    const char *name;                                  // the string table's name
    std::optional<std::string> VersionSettings::*member;
    bool number;                                       // starts with a version number
};

// The keys, in the order their strings are stored.
const std::vector<VersionField> &VersionFields();
const VersionField *FindVersionField(std::string_view key);

// Most UTF-16 units a version text may hold.
const size_t VERSION_TEXT_CAPACITY = 1024;

// The string table's language (neutral) and code page (1200, UTF-16), as
// the table's name "000004B0" and the Translation value carry them.
const uint16_t VERSION_LANGUAGE = 0x0000;
const uint16_t VERSION_CODE_PAGE = 1200;

using VersionNumber = std::array<uint16_t, 4>;

// The leading number of a version text: one to four numbers 0 to 65535
// separated by dots, missing ones 0; anything after them must not start
// with a digit or a dot ("2.1 beta" gives 2.1.0.0). Throws FormatError.
VersionNumber ParseVersionNumber(std::string_view text);

// "1.2.3.4".
std::string VersionNumberText(const VersionNumber &number);

// The version block of `settings`. The product version defaults to the
// file version and the description to the product name (Task Manager shows
// the description). Throws FormatError for a version text that does not
// start with a number.
Bytes BuildVersionBlock(const VersionSettings &settings);

// What a version block holds.
struct VersionBlock {
    VersionNumber fileVersion{};
    VersionNumber productVersion{};
    std::string table;                                          // e.g. "000004B0"
    std::vector<std::pair<std::string, std::string>> strings;   // name -> value, UTF-8, in stored order
    std::vector<uint32_t> translations;                         // language | code page << 16
};

// Reads a version block. Throws FormatError when it is malformed: a node
// outside its parent, a missing signature.
VersionBlock ReadVersionBlock(ByteView data);

}  // namespace tovemira

#endif
