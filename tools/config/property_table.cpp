/*
 * Copies the launcher's PROPERTY_DEFS into a list on first use and finds its entries by id or by
 * exact key; an unknown one gives null.
 */
#include "tools/config/property_table.h"

#include "core/launch_ids.h"

namespace tovemira {

const std::vector<PropertyInfo> &PropertyTable() {
    // Built from the launcher's own declaration, so that ids, keys and
    // capacities cannot drift apart.
    static const std::vector<PropertyInfo> table = [] {
        std::vector<PropertyInfo> rows;
        // Every kind other than PROPERTY_KIND_FLAG becomes Text, so a kind added to the launcher
        // would pass as text here.
        for (const PropertyDef &def : PROPERTY_DEFS)
            rows.push_back({def.id, def.key, def.constant,
                            def.kind == PROPERTY_KIND_FLAG ? PropertyKind::Flag : PropertyKind::Text,
                            def.capacity});
        return rows;
    }();
    return table;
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
