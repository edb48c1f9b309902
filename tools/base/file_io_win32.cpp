// The Windows side of file_io.h: an input file mapped into memory, as the
// POSIX side does with mmap, so a large archive is written out straight
// from the file's pages.
#if defined(_WIN32)

#include "tools/base/file_io.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace tovemira {

FileContent::FileContent(const std::filesystem::path &path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER size;
    if (file != INVALID_HANDLE_VALUE && GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) &&
        size.QuadPart > 0 && uint64_t(size.QuadPart) <= SIZE_MAX) {
        HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping) {
            // The view keeps the mapping alive after its handle is closed.
            void *view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
            CloseHandle(mapping);
            if (view) {
                mapping_ = view;
                view_ = ByteView(static_cast<const uint8_t *>(view), size_t(size.QuadPart));
            }
        }
    }
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!mapping_) {  // empty, not a disk file, or not mappable: read it (ReadWholeFile names the fault)
        copy_ = ReadWholeFile(path);
        view_ = ByteView(copy_);
    }
}

FileContent::~FileContent() {
    if (mapping_) UnmapViewOfFile(mapping_);
}

// No descriptor is kept here: the bytes come from the view.
bool FileContent::ReadAt(uint64_t offset, uint8_t *into, size_t count) const {
    if (offset > SIZE_MAX || !view_.Has(size_t(offset), count)) return false;
    memcpy(into, view_.data + offset, count);
    return true;
}

}  // namespace tovemira

#endif
