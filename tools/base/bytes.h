// Byte views, little-endian field access and the one error type of the
// packager's readers and writers. Every reader is a pure function over a
// ByteView: it never reads outside the view and reports a malformed input by
// throwing FormatError with a message that names the problem (the caller adds
// the file name).
#ifndef TOVEMIRA_TOOLS_BYTES_H
#define TOVEMIRA_TOOLS_BYTES_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tovemira {

using Bytes = std::vector<uint8_t>;

// A malformed or unusable input. The message says what is wrong, without the
// file name.
class FormatError : public std::runtime_error {
public:
    explicit FormatError(const std::string &message) : std::runtime_error(message) {}
};

// A read-only window on bytes owned elsewhere.
struct ByteView {
    const uint8_t *data = nullptr;
    size_t size = 0;

    ByteView() = default;
    ByteView(const uint8_t *d, size_t n) : data(d), size(n) {}
    ByteView(const Bytes &b) : data(b.data()), size(b.size()) {}  // NOLINT: implicit by design

    // True when [offset, offset + count) lies inside the view (overflow-safe).
    bool Has(size_t offset, size_t count) const {
        return offset <= size && count <= size - offset;
    }

    // The sub-view [offset, offset + count); throws FormatError with `what`
    // when it does not lie inside this view.
    ByteView Sub(size_t offset, size_t count, const char *what) const {
        if (!Has(offset, count)) throw FormatError(std::string(what) + " lies outside the file");
        return ByteView(data + offset, count);
    }

    // Little-endian fields; each throws FormatError naming `what` when the
    // field does not fit in the view.
    uint8_t U8(size_t offset, const char *what) const { Need(offset, 1, what); return data[offset]; }
    uint16_t U16(size_t offset, const char *what) const {
        Need(offset, 2, what);
        return uint16_t(data[offset] | (data[offset + 1] << 8));
    }
    uint32_t U32(size_t offset, const char *what) const {
        Need(offset, 4, what);
        return uint32_t(data[offset]) | (uint32_t(data[offset + 1]) << 8) |
               (uint32_t(data[offset + 2]) << 16) | (uint32_t(data[offset + 3]) << 24);
    }
    uint64_t U64(size_t offset, const char *what) const {
        return uint64_t(U32(offset, what)) | (uint64_t(U32(offset + 4, what)) << 32);
    }

private:
    void Need(size_t offset, size_t count, const char *what) const {
        if (!Has(offset, count)) throw FormatError(std::string("truncated: ") + what + " lies past the end");
    }
};

// Little-endian stores into a byte vector that is already large enough.
inline void Put16(Bytes &b, size_t offset, uint16_t v) {
    b.at(offset + 1);
    b[offset] = uint8_t(v);
    b[offset + 1] = uint8_t(v >> 8);
}
inline void Put32(Bytes &b, size_t offset, uint32_t v) {
    b.at(offset + 3);
    for (int i = 0; i < 4; ++i) b[offset + i] = uint8_t(v >> (8 * i));
}

// Appends little-endian values at the end of a byte vector.
inline void Append16(Bytes &b, uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
inline void Append32(Bytes &b, uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); }
inline void AppendBytes(Bytes &b, ByteView v) { b.insert(b.end(), v.data, v.data + v.size); }

// "0x" and the value in upper-case hexadecimal.
inline std::string Hex(uint64_t value) {
    const char *digits = "0123456789ABCDEF";
    std::string s;
    do { s.insert(s.begin(), digits[value & 15]); value >>= 4; } while (value != 0);
    return "0x" + s;
}

// Rounds value up to a multiple of alignment (a power of two or any non-zero
// number).
inline uint64_t AlignUp(uint64_t value, uint64_t alignment) {
    return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}

}  // namespace tovemira

#endif
