/*
 * Reads whole files, maps large ones, replaces a file in one step and finds the directory of the
 * running program. FileContent falls back to ReadWholeFile when it cannot map, so errors come from
 * there in the same words. WriteFileAtomically takes its data as a list of views, which can point
 * straight into such a mapping. A view obtained from a FileContent is valid only as long as that
 * object lives.
 */
#include "file_io.h"

#include <fstream>
#include <random>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif
#endif

namespace tovemira {

namespace fs = std::filesystem;

std::string PathText(const fs::path &path) { return path.u8string(); }

Bytes ReadWholeFile(const fs::path &path) {
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) throw FileError(PathText(path) + ": no such file");
    // Some systems let a stream open a directory and fail only at the read, with a less helpful
    // message.
    if (fs::is_directory(status)) throw FileError(PathText(path) + ": is a directory, not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FileError(PathText(path) + ": cannot be opened for reading");
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg reports failure as -1, which must be caught before the cast to size_t makes it an
    // enormous length.
    if (size < 0) throw FileError(PathText(path) + ": cannot be read");
    Bytes data(static_cast<size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char *>(data.data()), size))
        throw FileError(PathText(path) + ": cannot be read");
    return data;
}

#if defined(_WIN32)
// view_ may refer to copy_ here because members are built in the order of their declaration, and
// copy_ is declared first.
FileContent::FileContent(const fs::path &path) : copy_(ReadWholeFile(path)), view_(copy_) {}
FileContent::~FileContent() = default;
#else
// Mapping spares copying the archive through a buffer of our own: the
// output is written straight from the file's pages.
FileContent::FileContent(const fs::path &path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    // Asking the open descriptor ties type and size to the very file that gets mapped. Pipes, and
    // empty files, which mmap refuses, are left to ReadWholeFile.
    bool regular = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular && st.st_size > 0) {
        int flags = MAP_PRIVATE;
#if defined(MAP_POPULATE)
        flags |= MAP_POPULATE;  // one bulk fault instead of one per page
#endif
        void *m = mmap(nullptr, size_t(st.st_size), PROT_READ, flags, fd, 0);
        if (m != MAP_FAILED) {
            mapping_ = m;
            view_ = ByteView(static_cast<const uint8_t *>(m), size_t(st.st_size));
        }
    }
    // A mapping stays valid after its descriptor is closed.
    if (fd >= 0) close(fd);
    if (!mapping_) {
        copy_ = ReadWholeFile(path);
        view_ = ByteView(copy_);
    }
}

FileContent::~FileContent() {
    // The view's size is also the length of the mapping, so view_ must not change while mapping_
    // is set.
    if (mapping_) munmap(mapping_, view_.size);
}
#endif

namespace {

fs::path TemporaryBeside(const fs::path &path) {
    std::random_device random;
    std::uniform_int_distribution<unsigned> digits(0, 0xFFFFFF);
    char suffix[16];
    // A dot, six hex digits and ".tmp" make 11 characters and a zero, which fit in 16: "app.exe"
    // becomes ".app.exe.00beef.tmp".
    snprintf(suffix, sizeof suffix, ".%06x.tmp", digits(random));
    fs::path name = path.filename();
    name += suffix;
    // Staying in the target's directory keeps the later rename within one file system.
    return path.parent_path() / fs::u8path("." + name.u8string());
}

}  // namespace

void WriteFileAtomically(const fs::path &path, const std::vector<ByteView> &parts) {
    fs::path temporary = TemporaryBeside(path);
    std::error_code ec;
    try {
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (!out) throw FileError(PathText(path) + ": cannot create a file in its directory");
            for (const ByteView &part : parts)
                if (part.size != 0 && !out.write(reinterpret_cast<const char *>(part.data), std::streamsize(part.size)))
                    throw FileError(PathText(path) + ": write failed (disk full?)");
            // Closing flushes the buffer, so a full disk may show up only now; hence the second
            // test of the stream.
            out.close();
            if (!out) throw FileError(PathText(path) + ": write failed (disk full?)");
        }
        // An error here is overwritten by the rename's result, so a file system without such marks
        // does not fail the write.
        fs::permissions(temporary, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add, ec);
        fs::rename(temporary, path, ec);
        if (ec) throw FileError(PathText(path) + ": cannot be replaced: " + ec.message());
    } catch (...) {
        // Takes an error code so that a failed removal does not replace the exception being passed
        // on.
        fs::remove(temporary, ec);
        throw;
    }
}

fs::path ToolDirectory(const char *argv0) {
    std::error_code ec;
#if defined(_WIN32)
    wchar_t buffer[32768];
    DWORD n = GetModuleFileNameW(nullptr, buffer, DWORD(sizeof buffer / sizeof buffer[0]));
    // A result equal to the buffer's length means the path was cut short, so argv0 is tried
    // instead.
    if (n > 0 && n < sizeof buffer / sizeof buffer[0]) return fs::path(buffer).parent_path();
#elif defined(__APPLE__)
    char buffer[4096];
    uint32_t size = sizeof buffer;
    if (_NSGetExecutablePath(buffer, &size) == 0) return fs::canonical(buffer, ec).parent_path();
#else
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return self.parent_path();
#endif
    if (argv0 && *argv0) {
        fs::path p = fs::absolute(fs::u8path(argv0), ec);
        if (!ec) return p.parent_path();
    }
    return fs::path();
}

bool SameFile(const fs::path &a, const fs::path &b) {
    std::error_code ec;
    bool same = fs::equivalent(a, b, ec);
    // A missing path gives either an error or false, and both end as false, so a file not yet
    // created can be asked about.
    return !ec && same;
}

}  // namespace tovemira
