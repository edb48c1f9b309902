// SHA-1 and SHA-256 of a byte string, and base64 decoding: what checking
// the entry digests of a signed JAR's manifest needs.
#ifndef TOVEMIRA_TOOLS_BASE_DIGEST_H
#define TOVEMIRA_TOOLS_BASE_DIGEST_H

#include "tools/base/bytes.h"

#include <optional>
#include <string>
#include <string_view>

namespace tovemira {

// Feeds bytes in pieces; Finish gives the digest (20 or 32 bytes).
class Sha {
public:
    enum Kind { SHA1, SHA256 };
    explicit Sha(Kind kind);
    void Add(const uint8_t *data, size_t size);
    Bytes Finish();

private:
    void Block(const uint8_t *block);
    Kind kind_;
    uint32_t state_[8];
    uint8_t buffer_[64];
    size_t used_ = 0;
    uint64_t length_ = 0;
};

Bytes ShaOf(Sha::Kind kind, ByteView data);

// Standard base64 with padding; nothing for anything else.
std::optional<Bytes> Base64Decode(std::string_view text);

}  // namespace tovemira

#endif
