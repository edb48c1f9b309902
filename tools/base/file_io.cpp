#include "tools/base/file_io.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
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

namespace {

std::string DirectoryText(const fs::path &path) {
    fs::path dir = path.parent_path();
    return dir.empty() ? std::string(".") : PathText(dir);
}

FileError TooLarge(const fs::path &path, uint64_t size, uint64_t limit, const char *what) {
    return FileError(PathText(path) + ": " + std::to_string(size) + " bytes, more than a " + what + " can be (at most " +
                     std::to_string(limit) + "). Name the right file");
}

FileError NotRegular(const fs::path &path, const char *kind) {
    return FileError(PathText(path) + ": is " + std::string(kind) + ", not a regular file; tovemira reads only regular files. Name a file");
}

}  // namespace

// ---------------------------------------------------------------------------
// The system-dependent pieces: mapping an input, creating, writing and
// closing the temporary output, and removing it when the process is
// interrupted.

namespace {

enum RemovalKind { REMOVE_FILE = 1, REMOVE_DIRECTORY = 2 };

// Paths removed when an interruption ends the process. The handler (a
// signal handler, or on Windows the console handler's own thread) reads a
// slot's path only while its `use` says so, and the path is written before.
struct InterruptSlot {
    fs::path::value_type path[4096];
    std::atomic<int> use{0};   // 0 free, else a RemovalKind
};
InterruptSlot interruptSlots[16];
int armedSlots = 0;
std::atomic<long> killedGroup{0};   // a child's process group, killed first

// The system's part: removing one path from within the handler, and the
// handler put in place while a slot is armed.
void RemoveNow(const fs::path::value_type *path, RemovalKind kind);
void KillGroupNow(long group);
void InstallInterruptHandler();
void RestoreInterruptHandler();

// Called by the handler: the files, then the directories that held them.
void RemoveArmedPaths() {
    if (long group = killedGroup) KillGroupNow(group);
    for (RemovalKind kind : {REMOVE_FILE, REMOVE_DIRECTORY})
        for (InterruptSlot &s : interruptSlots)
            if (s.use == kind) RemoveNow(s.path, kind);
}

}  // namespace

#if defined(_WIN32)

// FileContent: file_io_win32.cpp.

namespace {

using NativeFile = HANDLE;
const NativeFile NO_FILE = INVALID_HANDLE_VALUE;

// Files are opened with FILE_SHARE_DELETE: a deleted one goes when the
// process ends.
void RemoveNow(const wchar_t *path, RemovalKind kind) {
    if (kind == REMOVE_FILE) DeleteFileW(path);
    else RemoveDirectoryW(path);
}

void KillGroupNow(long) {}

BOOL WINAPI OnConsoleEvent(DWORD) {
    RemoveArmedPaths();
    return FALSE;  // let the default handler end the process
}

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
    return h;
}

bool WriteAll(NativeFile f, const uint8_t *data, size_t size) {
    while (size > 0) {
        DWORD chunk = DWORD(std::min<size_t>(size, 1u << 30)), written = 0;
        if (!WriteFile(f, data, chunk, &written, nullptr) || written == 0) return false;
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

bool CloseFile(NativeFile f) { return CloseHandle(f) != 0; }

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

}  // namespace

// Anything but a regular file (a directory, a pipe, a device) is refused
// before it is opened; the file is read once, up to the size it had then.
Bytes ReadWholeFile(const fs::path &path, uint64_t limit, const char *what) {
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

#else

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

using NativeFile = int;
const NativeFile NO_FILE = -1;
const int INTERRUPTS[] = {SIGINT, SIGTERM, SIGHUP};

struct sigaction previousActions[std::size(INTERRUPTS)];

void RemoveNow(const char *path, RemovalKind kind) {
    if (kind == REMOVE_FILE) unlink(path);
    else rmdir(path);
}

void KillGroupNow(long group) { kill(-pid_t(group), SIGKILL); }

// Async-signal-safe: the armed paths, then the signal's default action.
extern "C" void OnInterrupt(int signal) {
    RemoveArmedPaths();
    struct sigaction plain;
    memset(&plain, 0, sizeof plain);
    plain.sa_handler = SIG_DFL;
    sigaction(signal, &plain, nullptr);
    raise(signal);
}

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
        ssize_t n = write(f, data, std::min<size_t>(size, 1u << 30));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Copies [offset, offset + size) of `from` to the end of `f` inside the
// kernel. False when the system cannot (the caller then writes the bytes);
// a partial copy is completed by the caller from `offset + done`.
bool CopyRange(NativeFile f, const FileContent &from, uint64_t offset, uint64_t size, uint64_t *done) {
    *done = 0;
#if defined(__linux__)
    if (from.Descriptor() < 0) return false;
    loff_t in = loff_t(offset);
    while (*done < size) {
        ssize_t n = copy_file_range(from.Descriptor(), &in, f, nullptr, size_t(std::min<uint64_t>(size - *done, 1u << 30)), 0);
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

bool CloseFile(NativeFile f) { return close(f) == 0; }

// An existing output keeps its permission bits; a new one keeps what open()
// gave it (0777 less the umask).
void GiveMode(NativeFile f, const fs::path &existing) {
    struct stat st;
    if (stat(existing.c_str(), &st) == 0) fchmod(f, st.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID));
}

bool IsRegularOrAbsent(const fs::path &path, std::string *kind) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return true;
    if (S_ISREG(st.st_mode)) return true;
    *kind = KindOf(st.st_mode);
    return false;
}

}  // namespace

#endif

// ---------------------------------------------------------------------------

namespace {

// Names up to this long get the temporary name's marks added; longer ones
// give up as many of their own characters, so the temporary name is never
// longer than the output's. Below the 255 of the common file systems, so
// names that fit there keep their whole text.
const size_t TEMPORARY_NAME_ROOM = 128;

// True when `c` starts a character of the name: a byte that does not
// continue a UTF-8 sequence, a UTF-16 unit that is not a low surrogate.
bool StartsCharacter(fs::path::value_type c) {
    if constexpr (sizeof c == 1) return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    else return unsigned(c) < 0xDC00 || unsigned(c) > 0xDFFF;
}

// ".NAME.123abc.tmp" beside `path`, made no longer than NAME itself when
// NAME is longer than the marks: the file system took NAME, so it takes the
// temporary name too, even at its longest (255 bytes on most systems). NAME
// is then cut at a character boundary, keeping its start.
fs::path TemporaryBeside(const fs::path &path, std::mt19937 &random) {
    char digits[16];
    snprintf(digits, sizeof digits, ".%06x.tmp", unsigned(random() & 0xFFFFFF));
    const fs::path::string_type name = path.filename().native();
    fs::path::string_type suffix(digits, digits + strlen(digits));
    size_t marks = 1 + suffix.size();
    size_t keep = name.size();
    if (name.size() > marks && name.size() + marks > TEMPORARY_NAME_ROOM) {
        keep = name.size() - marks;
        while (keep > 0 && !StartsCharacter(name[keep])) --keep;
    }
    fs::path::string_type temporary = fs::path::string_type(1, '.') + name.substr(0, keep) + suffix;
    return path.parent_path() / fs::path(temporary);
}

[[noreturn]] void CannotCreate(const fs::path &path, int error) {
    if (error == ENOENT)
        throw FileError(PathText(path) + ": the directory " + DirectoryText(path) +
                        " does not exist. Create it or choose another output with -o");
    throw FileError(PathText(path) + ": cannot create a file in " + DirectoryText(path) + ": " + strerror(error) +
                    ". Choose a writable directory with -o");
}

// Creates the temporary file beside `path`, trying new names while one is
// taken.
NativeFile CreateTemporary(const fs::path &path, unsigned mode, fs::path *temporary) {
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temporary = TemporaryBeside(path, random);
        int error = 0;
        NativeFile f = CreateExclusive(*temporary, mode, &error);
        if (f != NO_FILE) return f;
        if (error != EEXIST) CannotCreate(path, error);
    }
    CannotCreate(path, EEXIST);
}

// Writes every part; 0, or the system's error number.
int WriteParts(NativeFile f, const std::vector<OutputPart> &parts, const WriteProgress &progress) {
    uint64_t total = 0, written = 0;
    for (const OutputPart &part : parts) total += part.bytes.size;
    for (const OutputPart &part : parts) {
        // Whole parts at once, or slices when someone is watching.
        uint64_t step = progress ? PROGRESS_SLICE : std::max<uint64_t>(part.bytes.size, 1);
        for (uint64_t at = 0; at < part.bytes.size; at += step) {
            uint64_t size = std::min(step, part.bytes.size - at), done = 0;
            const uint8_t *data = part.bytes.data + at;
            if (part.from) CopyRange(f, *part.from, uint64_t(data - part.from->View().data), size, &done);
            if (!WriteAll(f, data + done, size_t(size - done))) return errno ? errno : EIO;
            written += size;
            if (progress) progress(written, total);
        }
    }
    return 0;
}

[[noreturn]] void WriteFailed(const fs::path &path, int error) {
    throw FileError(PathText(path) + ": writing failed: " + strerror(error) +
                    ". Make room on the disk or choose another output with -o");
}

}  // namespace

void CheckOutputTarget(const fs::path &path) {
    std::string kind;
    if (!IsRegularOrAbsent(path, &kind))
        throw FileError(PathText(path) + ": the output is " + kind +
                        ", and tovemira replaces only regular files. Choose another output with -o");
}

void WriteFileAtomically(const fs::path &path, const std::vector<OutputPart> &parts, const WriteProgress &progress,
                         unsigned newMode) {
    CheckOutputTarget(path);
    fs::path temporary;
    NativeFile f = CreateTemporary(path, newMode, &temporary);
    RemovedOnInterrupt removal(temporary);
    std::error_code ec;
    try {
        GiveMode(f, path);
        errno = 0;
        int error = WriteParts(f, parts, progress);
        if (error != 0) {
            CloseFile(f);
            WriteFailed(path, error);
        }
        if (!CloseFile(f)) WriteFailed(path, errno ? errno : EIO);
        CheckOutputTarget(path);  // again: it may have changed while we wrote
        fs::rename(temporary, path, ec);
        if (ec)
            throw FileError(PathText(path) + ": cannot be replaced: " + ec.message() +
                            ". Check the directory's permissions or choose another output with -o");
    } catch (...) {
        fs::remove(temporary, ec);
        throw;
    }
}

namespace {

// The slot now holding `path`, or -1 when it is too long or none is free.
int ArmRemoval(const fs::path &path, RemovalKind kind) {
    const fs::path::string_type &p = path.native();
    if (p.size() >= std::size(interruptSlots[0].path)) return -1;
    for (int i = 0; i < int(std::size(interruptSlots)); ++i) {
        InterruptSlot &s = interruptSlots[i];
        if (s.use) continue;
        std::copy(p.begin(), p.end(), s.path);
        s.path[p.size()] = 0;
        s.use = kind;
        if (armedSlots++ == 0) InstallInterruptHandler();
        return i;
    }
    return -1;
}

void DisarmRemoval(int slot) {
    interruptSlots[slot].use = 0;
    if (--armedSlots == 0) RestoreInterruptHandler();
}

}  // namespace

KilledOnInterrupt::KilledOnInterrupt(long group) {
    killedGroup = group;
    if (armedSlots++ == 0) InstallInterruptHandler();
}

KilledOnInterrupt::~KilledOnInterrupt() {
    killedGroup = 0;
    if (--armedSlots == 0) RestoreInterruptHandler();
}

RemovedOnInterrupt::RemovedOnInterrupt(const fs::path &path, bool directory)
    : slot_(ArmRemoval(path, directory ? REMOVE_DIRECTORY : REMOVE_FILE)) {}

RemovedOnInterrupt::~RemovedOnInterrupt() {
    if (slot_ >= 0) DisarmRemoval(slot_);
}

fs::path ToolDirectory(const char *argv0) {
    std::error_code ec;
#if defined(_WIN32)
    wchar_t buffer[32768];
    DWORD n = GetModuleFileNameW(nullptr, buffer, DWORD(sizeof buffer / sizeof buffer[0]));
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
    return !ec && same;
}

}  // namespace tovemira
