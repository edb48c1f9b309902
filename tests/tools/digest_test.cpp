// SHA-1, SHA-256 and base64 against their standards' known answers, fed
// whole and in pieces that straddle the 64-byte blocks.
#include "tools/base/digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

using namespace tovemira;

// Two digits per byte, zero-padded and lowercase like the digests in the tables below: 0x0a gives
// "0a". The buffer holds the pair and snprintf's closing NUL.
std::string HexOf(const Bytes &bytes) {
    std::string out;
    char two[3];
    for (uint8_t b : bytes) std::snprintf(two, sizeof two, "%02x", b), out += two;
    return out;
}

ByteView View(const std::string &s) { return ByteView(reinterpret_cast<const uint8_t *>(s.data()), s.size()); }

TEST(Digest, KnownAnswers) {
    const std::string twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    const std::string million(1000000, 'a');
    struct Case {
        // A reference, so the million letters are not copied. The strings made from "" and "abc"
        // live as long as the array, since brace initialisation of an aggregate extends them.
        const std::string &input;
        const char *sha1, *sha256;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {twoBlocks, "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input.substr(0, 20));
        EXPECT_EQ(HexOf(ShaOf(Sha::SHA1, View(c.input))), c.sha1);
        EXPECT_EQ(HexOf(ShaOf(Sha::SHA256, View(c.input))), c.sha256);
        // 55 bytes are the most that fit one 64-byte block together with SHA's 0x80 mark and
        // 8-byte length; 63, 64 and 65 end just before, on and past a block.
        for (size_t piece : {1u, 55u, 63u, 64u, 65u}) {
            Sha sha(Sha::SHA256);
            // The last piece is cut to what is left: 56 bytes in pieces of 55 go in as 55 and 1.
            // Empty input adds nothing before Finish.
            for (size_t at = 0; at < c.input.size(); at += piece)
                sha.Add(View(c.input).data + at, std::min(piece, c.input.size() - at));
            EXPECT_EQ(HexOf(sha.Finish()), c.sha256) << "in pieces of " << piece;
        }
    }
}

TEST(Digest, Base64) {
    struct Case {
        const char *text;
        const char *bytes;   // nullptr: refused
    } cases[] = {
        {"", ""}, {"Zg==", "f"}, {"Zm8=", "fo"}, {"Zm9v", "foo"}, {"Zm9vYmFy", "foobar"},
        {"Zm9vYg", nullptr}, {"Zm9v!mFy", nullptr}, {"Z===", nullptr}, {"Zg=a", nullptr},
    };
    for (const Case &c : cases) {
        std::optional<Bytes> decoded = Base64Decode(c.text);
        if (!c.bytes) EXPECT_FALSE(decoded) << c.text;
        else {
            // A text refused by mistake becomes "?", which matches no row, so the test fails
            // instead of reading an empty optional.
            Bytes bytes = decoded.value_or(Bytes{'?'});
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes) << c.text;
        }
    }
}

}  // namespace
