// Message overrides: texts stored in a launcher file that replace the
// launcher's own messages (RCDATA 20 and up, language 1024), each UTF-16LE
// ending in a zero unit; the built-in presets of the [messages] section.
#ifndef TOVEMIRA_TOOLS_MESSAGE_OVERRIDES_H
#define TOVEMIRA_TOOLS_MESSAGE_OVERRIDES_H

#include "tools/base/bytes.h"

#include "core/launch_ids.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tovemira {

// One overridable message: its RCDATA id, the config key that names it
// (both from MESSAGE_DEFS), and its text in each preset language (UTF-8),
// in MessageLanguages() order. The "pt" text of a message the launcher
// shows in Portuguese is the launcher's own text.
struct MessageInfo {
    uint16_t id;
    const char *key;
    std::string texts[5];
};

// The table, in id order (MSG_OVERRIDE_FIRST and up).
const std::vector<MessageInfo> &MessageTable();
const MessageInfo *FindMessageById(uint16_t id);
const MessageInfo *FindMessageByKey(const std::string &key);

// The preset languages: "en", "de", "fr", "es", "pt".
const std::vector<std::string> &MessageLanguages();

// The text of `info` in `language` (one of MessageLanguages()).
std::string PresetText(const MessageInfo &info, const std::string &language);

// Most UTF-16 units of one override, its zero unit not counted.
const size_t MESSAGE_OVERRIDE_CAPACITY = MSG_OVERRIDE_MAX;

// The stored form of a UTF-8 text: UTF-16LE and a zero unit. Throws
// FormatError when the text is not valid UTF-8, holds a NUL or is longer
// than MESSAGE_OVERRIDE_CAPACITY units.
std::string EncodeOverride(const std::string &utf8);

// A stored override as the launcher reads it.
struct StoredOverride {
    std::string text;          // UTF-8 of the units before the zero unit (invalid ones as U+FFFD)
    size_t units = 0;          // units before the zero unit (or all of them)
    uint32_t storedSize = 0;
    bool terminated = false;   // a zero unit lies within the recorded size
    bool valid = true;         // no unpaired surrogate
};
StoredOverride DecodeOverride(ByteView data);

}  // namespace tovemira

#endif
