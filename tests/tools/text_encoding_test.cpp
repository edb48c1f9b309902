// Texts shown to the user: valid UTF-8 whatever the bytes of a name are.
#include "tools/base/text_encoding.h"

#include <gtest/gtest.h>

namespace {

using namespace tovemira;

TEST(TextEncoding, MessagesAreValidUtf8WhateverTheBytesOfANameAre) {
    EXPECT_EQ(ShownUtf8("caf\xE9.jar"), "caf\xC3\xA9.jar");
    EXPECT_EQ(ShownUtf8("\xE6\x97\xA5\xE6\x9C\xAC ok"), "\xE6\x97\xA5\xE6\x9C\xAC ok");
    EXPECT_EQ(ShownUtf8("\xE6\x97 cut"), "\xC3\xA6\xC2\x97 cut");
}

}  // namespace
