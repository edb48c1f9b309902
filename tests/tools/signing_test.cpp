// Signing's own scratch space: a temporary directory that cannot be used is
// named, with the way to another.
#include "tool_fixtures.h"
#include "tools/sign/signing.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace tovemira;
using fixtures::ErrorOf;

TEST(Signing, AnUnusableTemporaryDirectoryIsNamed) {
    const char *before = getenv("TMPDIR");
    std::string saved = before ? before : "";
    setenv("TMPDIR", "/nonexistent-tovemira-tmp", 1);
    std::string message = ErrorOf([] { ScratchDirectory scratch; });
    if (before) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
    EXPECT_NE(message.find("TMPDIR=/nonexistent-tovemira-tmp"), std::string::npos) << message;
    EXPECT_NE(message.find("Set TMPDIR"), std::string::npos) << message;
}

}  // namespace
