// The POSIX side of file_io.h (file_io_native.h): inputs opened only when
// they are regular files and mapped into memory, the output written through
// a descriptor (copied inside the kernel where Linux can), and the signals
// that end the tool.
#if !defined(_WIN32)

#include "tools/base/file_io.h"

#include "tools/base/file_io_native.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace tovemira {

namespace fs = std::filesystem;
using native::NotRegular;
using native::TooLarge;

namespace {

// What a file that is not a regular one is, for messages.
const char *KindOf(mode_t mode) {
    return S_ISLNK(mode)                      ? "a symbolic link"
           : S_ISDIR(mode)                    ? "a directory"
           : S_ISFIFO(mode)                   ? "a FIFO"
           : S_ISSOCK(mode)                   ? "a socket"
           : S_ISCHR(mode) || S_ISBLK(mode)   ? "a device"
                                              : "not a regular file";
}

// Opens an input that must be a regular file. The kind is judged before
// opening (opening a FIFO waits for a writer, a device may act on being
// opened) and again on what was opened, without waiting, in case the path
// changed in between. Throws FileError naming the file.
int OpenRegularInput(const fs::path &path, struct stat *st) {
    if (stat(path.c_str(), st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) throw FileError(PathText(path) + ": no such file. Check the path");
        throw FileError(PathText(path) + ": cannot be read: " + strerror(errno) + ". Check the path and its permissions");
    }
    if (!S_ISREG(st->st_mode)) throw NotRegular(path, KindOf(st->st_mode));
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw FileError(PathText(path) + ": cannot be opened for reading: " + strerror(errno) + ". Check its permissions");
    if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        close(fd);
        throw NotRegular(path, "not a regular file");
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

// Read once, up to the size the file had when opened.
Bytes ReadWholeFile(const fs::path &path, uint64_t limit, const char *what) {
    struct stat st;
    int fd = OpenRegularInput(path, &st);
    if (uint64_t(st.st_size) > limit) {
        close(fd);
        throw TooLarge(path, uint64_t(st.st_size), limit, what);
    }
    Bytes data(size_t(st.st_size));
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = read(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    close(fd);
    if (done < data.size())
        throw FileError(PathText(path) + ": cannot be read (it shrank while being read, or the disk failed). Check the file");
    return data;
}

// Mapping spares copying the archive through a buffer of our own.
FileContent::FileContent(const fs::path &path) {
    struct stat st;
    int fd = OpenRegularInput(path, &st);
    if (st.st_size > 0) {
        void *m = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (m != MAP_FAILED) {
            mapping_ = m;
            view_ = ByteView(static_cast<const uint8_t *>(m), size_t(st.st_size));
        }
    }
    if (mapping_) {
        fd_ = fd;
        return;
    }
    // Empty, or not mappable: read through the descriptor already open.
    copy_.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < copy_.size()) {
        ssize_t n = pread(fd, copy_.data() + done, copy_.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    close(fd);
    if (done < copy_.size()) throw FileError(PathText(path) + ": cannot be read. Check the file and the disk");
    view_ = ByteView(copy_);
}

FileContent::~FileContent() {
    if (mapping_) munmap(mapping_, view_.size);
    if (fd_ >= 0) close(fd_);
}

bool FileContent::ReadAt(uint64_t offset, uint8_t *into, size_t count) const {
    if (offset > SIZE_MAX || !view_.Has(size_t(offset), count)) return false;
    if (fd_ < 0) {
        memcpy(into, view_.data + offset, count);
        return true;
    }
    while (count > 0) {
        ssize_t n = pread(fd_, into, count, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        into += n;
        offset += uint64_t(n);
        count -= size_t(n);
    }
    return true;
}

namespace {

const int INTERRUPTS[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousActions[std::size(INTERRUPTS)];

// Async-signal-safe: the armed paths, then the signal's default action.
extern "C" void OnInterrupt(int signal) {
    native::RemoveArmedPaths();
    struct sigaction plain;
    memset(&plain, 0, sizeof plain);
    plain.sa_handler = SIG_DFL;
    sigaction(signal, &plain, nullptr);
    raise(signal);
}

}  // namespace

namespace native {

const NativeFile NO_FILE = -1;

void RemoveNow(const char *path, RemovalKind kind) {
    if (kind == REMOVE_FILE) unlink(path);
    else rmdir(path);
}

void KillGroupNow(long group) { kill(-pid_t(group), SIGKILL); }

void InstallInterruptHandler() {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : INTERRUPTS) sigaddset(&action.sa_mask, signal);
    for (size_t i = 0; i < std::size(INTERRUPTS); ++i) sigaction(INTERRUPTS[i], &action, &previousActions[i]);
}

void RestoreInterruptHandler() {
    for (size_t i = 0; i < std::size(INTERRUPTS); ++i) sigaction(INTERRUPTS[i], &previousActions[i], nullptr);
}

NativeFile CreateExclusive(const fs::path &path, unsigned mode, int *error) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
    if (fd < 0) *error = errno;
    return fd;
}

bool WriteAll(NativeFile f, const uint8_t *data, size_t size) {
    while (size > 0) {
        ssize_t n = write(int(f), data, std::min<size_t>(size, 1u << 30));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool CopyRange(NativeFile f, const FileContent &from, uint64_t offset, uint64_t size, uint64_t *done) {
    *done = 0;
#if defined(__linux__)
    if (from.Descriptor() < 0) return false;
    loff_t in = loff_t(offset);
    while (*done < size) {
        ssize_t n = copy_file_range(from.Descriptor(), &in, int(f), nullptr, size_t(std::min<uint64_t>(size - *done, 1u << 30)), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        *done += uint64_t(n);
    }
    return true;
#else
    (void)f, (void)from, (void)offset, (void)size;
    return false;
#endif
}

bool CloseFile(NativeFile f) { return close(int(f)) == 0; }

// An existing output keeps its permission bits; a new one keeps what open()
// gave it (0777 less the umask).
void GiveMode(NativeFile f, const fs::path &existing) {
    struct stat st;
    if (stat(existing.c_str(), &st) == 0) fchmod(int(f), st.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID));
}

bool IsRegularOrAbsent(const fs::path &path, std::string *kind) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return true;
    if (S_ISREG(st.st_mode)) return true;
    *kind = KindOf(st.st_mode);
    return false;
}

fs::path ExecutablePath() {
    std::error_code ec;
#if defined(__APPLE__)
    char buffer[4096];
    uint32_t size = sizeof buffer;
    if (_NSGetExecutablePath(buffer, &size) == 0) return fs::canonical(buffer, ec);
    return fs::path();
#else
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self;
#endif
}

}  // namespace native

}  // namespace tovemira

#endif
