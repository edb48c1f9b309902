// Helpers shared by the launcher's fuzz targets: texts drawn from the input,
// and a guard that proves an operation wrote only the launchState fields it
// owns (the sanitizer cannot see a write that runs from one field into the
// next inside the same record).
#ifndef TOVEMIRA_FUZZ_SUPPORT_H
#define TOVEMIRA_FUZZ_SUPPORT_H

#include "core/launch_state.h"
#include "fuzz_check.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// A text of up to `maxLength` bytes that holds no NUL (NULs are dropped),
// as a C string of the launcher would carry it.
inline std::string ConsumeText(FuzzedDataProvider &input, size_t maxLength)
{
    std::string text = input.ConsumeRandomLengthString(maxLength);
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    return text;
}

// Like ConsumeText, but the length is drawn first, so long texts (near and
// past a capacity) come up as often as short ones. Bytes run out as 'x'.
inline std::string ConsumeSizedText(FuzzedDataProvider &input, size_t maxLength)
{
    size_t length = input.ConsumeIntegralInRange<size_t>(0, maxLength);
    std::string text = input.ConsumeBytesAsString(length);
    for (char &c : text)
        if (c == '\0')
            c = 'x';
    text.resize(length, 'x');
    return text;
}

// Fills launchState with a pattern (every text a terminated run of 0xA5
// bytes); Verify then fails when any byte outside the allowed fields has
// changed. A target sets the fields its operation reads, then Snapshot().
class StateGuard {
public:
    StateGuard()
    {
        std::memset(&launchState, 0xA5, sizeof launchState);
        launchState.splashCloseTitle[sizeof launchState.splashCloseTitle - 1] = '\0';
        launchState.argumentLine[sizeof launchState.argumentLine - 1] = '\0';
        launchState.runtimePath[sizeof launchState.runtimePath - 1] = '\0';
        launchState.workDir[sizeof launchState.workDir - 1] = '\0';
        launchState.bestVersion[sizeof launchState.bestVersion - 1] = '\0';
        launchState.versionCeiling[sizeof launchState.versionCeiling - 1] = '\0';
        launchState.versionFloor[sizeof launchState.versionFloor - 1] = '\0';
        launchState.launcherPathWide[PATH_SIZE - 1] = 0;
        Snapshot();
    }

    // Takes the current state as the reference (after a test has set fields).
    void Snapshot()
    {
        const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&launchState);
        before_.assign(bytes, bytes + sizeof launchState);
    }

    // Allows the operation to write [field, field + size).
    void Allow(const void *field, size_t size)
    {
        size_t offset = static_cast<const unsigned char *>(field) - reinterpret_cast<const unsigned char *>(&launchState);
        allowed_.push_back({offset, offset + size});
    }

    void Verify(const char *operation) const
    {
        const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&launchState);
        for (size_t i = 0; i < sizeof launchState; i++) {
            if (bytes[i] == before_[i] || IsAllowed(i))
                continue;
            std::fprintf(stderr, "%s wrote launchState byte %zu outside its fields\n", operation, i);
            std::abort();
        }
    }

private:
    bool IsAllowed(size_t offset) const
    {
        for (const auto &range : allowed_)
            if (offset >= range.first && offset < range.second)
                return true;
        return false;
    }

    std::vector<unsigned char> before_;
    std::vector<std::pair<size_t, size_t>> allowed_;
};

// 1 when `text` (within `size` bytes) is terminated.
inline bool Terminated(const char *text, size_t size)
{
    return std::memchr(text, '\0', size) != nullptr;
}

#endif
