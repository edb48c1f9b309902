#include "tools/config/property_table.h"

namespace tovemira {

std::string PropertyName(const PropertyInfo &info) {
    return std::string(info.key) + " (" + std::to_string(info.id) + ")";
}

std::string PropertyName(uint16_t id) {
    const PropertyInfo *info = FindPropertyById(id);
    return info ? PropertyName(*info) : "property " + std::to_string(id);
}

const PropertyInfo *FindPropertyById(uint16_t id) {
    for (const PropertyInfo &p : PropertyTable())
        if (p.id == id) return &p;
    return nullptr;
}

const PropertyInfo *FindPropertyByKey(const std::string &key) {
    for (const PropertyInfo &p : PropertyTable())
        if (key == p.key) return &p;
    return nullptr;
}

}  // namespace tovemira
