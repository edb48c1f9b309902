// The Windows side of file_io.h (file_io_native.h): an input file mapped
// into memory, as the POSIX side does with mmap, so a large archive is
// written out straight from the file's pages; the output written through a
// handle; the console's interruptions.
#if defined(_WIN32)

#include "tools/base/file_io.h"

#include "tools/base/file_io_native.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace tovemira {

namespace fs = std::filesystem;

namespace {

BOOL WINAPI OnConsoleEvent(DWORD) {
    native::RemoveArmedPaths();
    return FALSE;  // let the default handler end the process
}

}  // namespace

namespace native {

const NativeFile NO_FILE = NativeFile(INVALID_HANDLE_VALUE);

// Files are opened with FILE_SHARE_DELETE: a deleted one goes when the
// process ends.
void RemoveNow(const fs::path::value_type *path, RemovalKind kind) {
    if (kind == REMOVE_FILE) DeleteFileW(path);
    else RemoveDirectoryW(path);
}

void KillGroupNow(long) {}

void InstallInterruptHandler() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }
void RestoreInterruptHandler() { SetConsoleCtrlHandler(OnConsoleEvent, FALSE); }

NativeFile CreateExclusive(const fs::path &path, unsigned, int *error) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        *error = e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS ? EEXIST
                 : e == ERROR_PATH_NOT_FOUND                          ? ENOENT
                 : e == ERROR_ACCESS_DENIED                           ? EACCES
                                                                      : EIO;
    }
    return NativeFile(h);
}

bool WriteAll(NativeFile f, const uint8_t *data, size_t size) {
    while (size > 0) {
        DWORD chunk = DWORD(std::min<size_t>(size, 1u << 30)), written = 0;
        if (!WriteFile(HANDLE(f), data, chunk, &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

// Nothing copied inside the kernel here: the caller writes the bytes.
bool CopyRange(NativeFile, const FileContent &, uint64_t, uint64_t, uint64_t *done) {
    *done = 0;
    return false;
}

bool CloseFile(NativeFile f) { return CloseHandle(HANDLE(f)) != 0; }

// Windows has no permission bits to keep; the file's attributes come from
// the directory.
void GiveMode(NativeFile, const fs::path &) {}

bool IsRegularOrAbsent(const fs::path &path, std::string *kind) {
    std::error_code ec;
    fs::file_status s = fs::symlink_status(path, ec);
    if (!fs::exists(s)) return true;
    if (fs::is_regular_file(s)) return true;
    *kind = fs::is_symlink(s) ? "a symbolic link" : fs::is_directory(s) ? "a directory" : "not a regular file";
    return false;
}

fs::path ExecutablePath() {
    wchar_t buffer[32768];
    DWORD n = GetModuleFileNameW(nullptr, buffer, DWORD(sizeof buffer / sizeof buffer[0]));
    return n > 0 && n < sizeof buffer / sizeof buffer[0] ? fs::path(buffer) : fs::path();
}

}  // namespace native

using native::NotRegular;
using native::TooLarge;

namespace {

// "NUL", "CON.exe" and the like open a device in every directory, and
// exist for no test Windows offers: refused by name, before any opening.
void RefuseDevice(const fs::path &path) {
    std::string device = WindowsDeviceName(path);
    if (!device.empty()) throw NotRegular(path, ("the Windows device " + device).c_str());
}

}  // namespace

// Anything but a regular file (a directory, a pipe, a device) is refused
// before it is opened; the file is read once, up to the size it had then.
Bytes ReadWholeFile(const fs::path &path, uint64_t limit, const char *what) {
    RefuseDevice(path);
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) throw FileError(PathText(path) + ": no such file. Check the path");
    if (!fs::is_regular_file(status)) throw NotRegular(path, fs::is_directory(status) ? "a directory" : "not a regular file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FileError(PathText(path) + ": cannot be opened for reading. Check its permissions");
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0) throw FileError(PathText(path) + ": cannot be read. Name a regular file");
    if (uint64_t(size) > limit) throw TooLarge(path, uint64_t(size), limit, what);
    Bytes data(static_cast<size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char *>(data.data()), size))
        throw FileError(PathText(path) + ": cannot be read. Check the file and the disk");
    return data;
}


FileContent::FileContent(const std::filesystem::path &path) {
    RefuseDevice(path);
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
