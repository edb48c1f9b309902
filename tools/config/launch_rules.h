// The rules a launcher's settings must follow to launch as meant, in one
// table that `wrap` applies before it writes and `check` applies to a
// finished file: a problem refuses the wrap (and fails the check), a
// warning is printed by both.
#ifndef TOVEMIRA_TOOLS_LAUNCH_RULES_H
#define TOVEMIRA_TOOLS_LAUNCH_RULES_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tovemira {

struct Finding {
    bool warning = false;      // false: a problem that breaks the launch
    std::string text;
};

// Findings in the order they are made.
struct Findings {
    std::vector<Finding> list;
    void Problem(const std::string &text) { list.push_back({false, text}); }
    void Warning(const std::string &text) { list.push_back({true, text}); }
};

// What the rules look at.
struct LaunchSettings {
    std::map<uint16_t, std::string> properties;   // id -> text as stored: Windows-1252, UTF-8 with property 17
    bool bitmap = false;                          // bitmap 1 is there
    bool console = false;                         // the console launcher: it shows no splash
    bool manifest = false;                        // manifest 1 is there
    std::string activeCodePage;                   // its activeCodePage text; empty without one
};

// Every rule's findings for `settings`, problems and warnings in table order.
std::vector<Finding> CheckLaunchSettings(const LaunchSettings &settings);

// atoi: leading white space, a sign, then digits up to the first other
// character; 0 when there are no digits. A value too large for the type
// stops growing instead of overflowing.
long long LeadingInteger(const std::string &text);

}  // namespace tovemira

#endif
