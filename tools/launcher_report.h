// What `tovemira inspect` and `tovemira check` print about a launcher file:
// a readable listing, the same as JSON, and the list of findings.
#ifndef TOVEMIRA_TOOLS_LAUNCHER_REPORT_H
#define TOVEMIRA_TOOLS_LAUNCHER_REPORT_H

#include "tools/launcher_file.h"

#include <string>
#include <string_view>
#include <vector>

namespace tovemira {

// The text as a JSON string literal in valid UTF-8: quotes, backslashes and
// control characters escaped; a byte that is not part of a valid UTF-8
// sequence (a raw name from a damaged file) is taken as the Latin-1
// character of the same value, so every byte shows.
std::string Quoted(std::string_view text);

// The JSON object printed instead of the inspection when a file cannot be
// read: {"file": ..., "error": ..., "exit_code": ...}.
std::string ErrorJson(const std::string &path, const std::string &message, int exitCode);

// The readable listing of a launcher file named `path`.
std::string LauncherText(const LauncherFile &launcher, const std::string &path);

// The same as one JSON object, with the findings under "problems" and
// "warnings" when `findings` is given.
std::string LauncherJson(const LauncherFile &launcher, const std::string &path, const std::vector<Finding> *findings);

// "FILE: no problems" or the problems, then the warnings, one a line.
std::string FindingsText(const std::vector<Finding> &findings, const std::string &path);

}  // namespace tovemira

#endif
