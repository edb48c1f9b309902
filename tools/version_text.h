// What `tovemira --version` prints: the version, and which stub `wrap`
// takes by default (its path, machine, size and CRC-32), so two
// installations can be told apart.
#ifndef TOVEMIRA_TOOLS_VERSION_TEXT_H
#define TOVEMIRA_TOOLS_VERSION_TEXT_H

#include <filesystem>
#include <string>

namespace tovemira {

// "tovemira VERSION\nstub: PATH (x86-64, N bytes, CRC-32 xxxxxxxx)\n"; the
// stub line says "not a Windows executable" for a file that is none, and
// "none found (looked for PATH)" when it cannot be read.
std::string VersionText(const std::string &version, const std::filesystem::path &stub);

}  // namespace tovemira

#endif
