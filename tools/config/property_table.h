// The launch properties: their RCDATA ids, the config keys that
// name them, their kind and how many characters the launcher can hold.
#ifndef TOVEMIRA_TOOLS_PROPERTY_TABLE_H
#define TOVEMIRA_TOOLS_PROPERTY_TABLE_H

#include "core/launch_ids.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tovemira {

enum class PropertyKind { Text, Flag };

struct PropertyInfo {
    uint16_t id;
    const char *key;        // config key, also the name inspect shows
    const char *constant;   // the launcher's name for it
    PropertyKind kind;
    size_t capacity;        // most characters the launcher holds, NUL not counted; 0 for flags
};

// The table, in id order.
const std::vector<PropertyInfo> &PropertyTable();

// The entry for an id or a config key, or nullptr.
const PropertyInfo *FindPropertyById(uint16_t id);
const PropertyInfo *FindPropertyByKey(const std::string &key);

// Property ids used by the checks: the launcher's own (core/launch_ids.h).
const uint16_t PROPERTY_RUNTIME_DIR = PROP_RUNTIME_DIR;
const uint16_t PROPERTY_VERSION_FLOOR = PROP_VERSION_FLOOR;
const uint16_t PROPERTY_VERSION_CEILING = PROP_VERSION_CEILING;
const uint16_t PROPERTY_SPLASH_ON = PROP_SPLASH_ON;
const uint16_t PROPERTY_SPLASH_CLOSE_TITLE = PROP_SPLASH_CLOSE_TITLE;
const uint16_t PROPERTY_SPLASH_SECONDS = PROP_SPLASH_SECONDS;
const uint16_t PROPERTY_SPLASH_TIMEOUT_FAILS = PROP_SPLASH_TIMEOUT_FAILS;
const uint16_t PROPERTY_WORK_DIR = PROP_WORK_DIR;
const uint16_t PROPERTY_RUNTIME_SEARCH = PROP_RUNTIME_SEARCH;   // flag: versions compare as numbers

// The text that sets a flag; any other text leaves it unset.
const char *const FLAG_SET = "true";

// Time-outs the launcher accepts, in seconds.
const int SPLASH_SECONDS_MIN = 1;
const int SPLASH_SECONDS_MAX = 900;

// Most characters of a path the launcher builds (260-byte buffers).
const size_t PATH_CAPACITY = 259;

}  // namespace tovemira

#endif
