// The property reader with any resource bytes: empty, without a NUL (malformed
// for every reader), with NULs inside, far longer than any destination. Each destination is a heap
// block of exactly its size, so a write or read past it is a sanitizer fault;
// the results must follow the text and flag rules.
#include "fuzz_support.h"

#include "properties/properties.h"
#include "tests/unit/fake_platform.h"

#include <memory>

namespace {

const uint16_t kId = PROP_APP_ARGS;
// Not zero, so a stray terminator shows up as a change.
const char kUntouched = '\x5A';

struct Destination {
    // In the initialisers and the body, size is the parameter, which hides the member of that
    // name.
    explicit Destination(size_t size) : size(size), bytes(new char[size]) { std::memset(bytes.get(), kUntouched, size); }
    bool Untouched() const
    {
        for (size_t i = 0; i < size; i++)
            if (bytes[i] != kUntouched)
                return false;
        return true;
    }
    size_t size;
    std::unique_ptr<char[]> bytes;
};

// With "abc", a NUL and "de" stored, nul is 3: a size of 4 takes the text, a size of 3 must be
// refused, and with a size of 10 bytes 4 to 9 keep their pattern.
void CheckRead(bool present, const std::string &stored, size_t size)
{
    Destination dst(size);
    int result = ReadProperty(FakeLauncherModule(), kId, dst.bytes.get(), size);
    size_t nul = stored.find('\0');
    if (!present) {
        FuzzCheck(result == 0 && dst.Untouched(), "a missing property leaves the destination untouched");
        return;
    }
    // A missing NUL is tested by itself because npos + 1 wraps to 0 and would pass as fitting.
    if (nul == std::string::npos || nul + 1 > size) {
        FuzzCheck(result == PROPERTY_TOO_LONG, "a value that does not fit is refused");
        FuzzCheck(dst.Untouched(), "a refused value leaves the destination untouched");
        return;
    }
    FuzzCheck(result == 1, "a value that fits is read");
    FuzzCheck(std::memcmp(dst.bytes.get(), stored.data(), nul + 1) == 0, "the text and its NUL are copied");
    for (size_t i = nul + 1; i < size; i++)
        FuzzCheck(dst.bytes[i] == kUntouched, "nothing is written after the NUL");
}

// Here a value without a NUL must give 0, not PROPERTY_TOO_LONG, and one too long is shortened:
// "true" read into 3 bytes becomes "tr" and its NUL. The size must be at least 1, or size - 1
// wraps.
void CheckReadCut(bool present, const std::string &stored, size_t size)
{
    Destination dst(size);
    int result = ReadPropertyCut(FakeLauncherModule(), kId, dst.bytes.get(), size);
    if (!present || stored.find('\0') == std::string::npos) {
        FuzzCheck(result == 0 && dst.Untouched(), "a missing or malformed property leaves the destination untouched");
        return;
    }
    std::string text = stored.substr(0, stored.find('\0'));
    if (text.size() > size - 1)
        text.resize(size - 1);
    FuzzCheck(result == 1, "a present value is read, cut when needed");
    FuzzCheck(std::memcmp(dst.bytes.get(), text.c_str(), text.size() + 1) == 0, "the cut text is terminated");
}

void CheckFlag(bool present, const std::string &stored)
{
    // The fifth byte compared is the NUL, so "true" stored without one and "truex" both leave the
    // flag off, while bytes after the NUL do not matter.
    bool set = present && stored.size() >= 5 && std::memcmp(stored.data(), "true", 5) == 0;
    FuzzCheck(ReadFlagProperty(FakeLauncherModule(), kId) == (set ? 1 : 0), "a flag is set by exactly \"true\"");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    bool present = input.ConsumeBool();
    size_t dstSize = input.ConsumeIntegralInRange<size_t>(1, 2048);
    // Taken last, as it empties the input. FuzzedDataProvider draws numbers from the end of the
    // data, so the stored bytes are the front of the input, unchanged.
    std::string stored = input.ConsumeRemainingBytesAsString();

    // When present is false nothing is stored after this reset, which is what makes the property
    // missing for the three checks.
    FakeReset();
    if (present)
        FakeSetRawProperty(kId, stored);
    CheckRead(present, stored, dstSize);
    CheckReadCut(present, stored, dstSize);
    CheckFlag(present, stored);
    return 0;
}
