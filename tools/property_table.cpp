/*
 * Holds the fixed table of properties and looks rows up by id or by key. Both finders walk the one
 * table that PropertyTable returns, so a row added there is found by either.
 */
#include "property_table.h"

namespace tovemira {

const std::vector<PropertyInfo> &PropertyTable() {
    // Built on the first call and kept to the end of the program, so pointers to its rows stay
    // valid. Ids and keys must stay unique, since the finders stop at the first match.
    static const std::vector<PropertyInfo> table = {
        {1, "runtime_dir", "PROP_RUNTIME_DIR", PropertyKind::Text, 259},
        {2, "min_version", "PROP_VERSION_FLOOR", PropertyKind::Text, 127},
        {3, "max_version", "PROP_VERSION_CEILING", PropertyKind::Text, 127},
        {4, "splash.on", "PROP_SPLASH_ON", PropertyKind::Flag, 0},
        {5, "splash.close_title", "PROP_SPLASH_CLOSE_TITLE", PropertyKind::Text, 127},
        {6, "splash.timeout", "PROP_SPLASH_SECONDS", PropertyKind::Text, 9},
        {7, "splash.timeout_fails", "PROP_SPLASH_TIMEOUT_FAILS", PropertyKind::Flag, 0},
        {8, "working_dir", "PROP_WORK_DIR", PropertyKind::Text, 259},
        {9, "process_alias", "PROP_PROCESS_ALIAS", PropertyKind::Flag, 0},
        {10, "error_title", "PROP_ERROR_TITLE", PropertyKind::Text, 127},
        {11, "wait", "PROP_WAIT_FOR_APP", PropertyKind::Flag, 0},
        {12, "jvm_options", "PROP_RUNTIME_OPTIONS", PropertyKind::Text, 2047},
        {13, "app_args", "PROP_APP_ARGS", PropertyKind::Text, 1023},
        {14, "runtime.search", "PROP_RUNTIME_SEARCH", PropertyKind::Flag, 0},
    };
    return table;
}

const PropertyInfo *FindPropertyById(uint16_t id) {
    for (const PropertyInfo &p : PropertyTable())
        if (p.id == id) return &p;
    return nullptr;
}

const PropertyInfo *FindPropertyByKey(const std::string &key) {
    // Compares the exact text: "splash.on" gives row 4, "Splash.On" gives nullptr.
    for (const PropertyInfo &p : PropertyTable())
        if (key == p.key) return &p;
    return nullptr;
}

}  // namespace tovemira
