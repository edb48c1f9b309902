// The launch properties: their RCDATA ids, the config keys that
// name them, their kind and how many characters the launcher can hold.
#ifndef TOVEMIRA_TOOLS_PROPERTY_TABLE_H
#define TOVEMIRA_TOOLS_PROPERTY_TABLE_H

#include "core/launch_ids.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tovemira {

// A property's row is the launcher's own declaration (core/launch_ids.h):
// id, config key, kind and capacity are written there once.
using PropertyInfo = PropertyDef;

// The table, in id order.
inline const PropertyInfo (&PropertyTable())[PROPERTY_DEF_COUNT] { return PROPERTY_DEFS; }

// "key (id)", as findings name a property; for an id the table lacks,
// "property id".
std::string PropertyName(const PropertyInfo &info);
std::string PropertyName(uint16_t id);

// The entry for an id or a config key, or nullptr.
const PropertyInfo *FindPropertyById(uint16_t id);
const PropertyInfo *FindPropertyByKey(const std::string &key);

// Most characters of a path the launcher builds.
const size_t PATH_CAPACITY = PROP_PATH_SIZE - 1;

}  // namespace tovemira

#endif
