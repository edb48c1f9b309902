// The portable half of file_io.h: the temporary output and its rename, the
// paths removed on an interruption, and the messages. What the system does
// is in file_io_posix.cpp or file_io_win32.cpp (file_io_native.h).
#include "tools/base/file_io.h"

#include "tools/base/file_io_native.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <random>

namespace tovemira {

namespace fs = std::filesystem;

std::string PathText(const fs::path &path) { return path.u8string(); }

namespace {

std::string DirectoryText(const fs::path &path) {
    fs::path dir = path.parent_path();
    return dir.empty() ? std::string(".") : PathText(dir);
}

}  // namespace

namespace native {

FileError TooLarge(const fs::path &path, uint64_t size, uint64_t limit, const char *what) {
    return FileError(PathText(path) + ": " + std::to_string(size) + " bytes, more than a " + what + " can be (at most " +
                     std::to_string(limit) + "). Name the right file");
}

FileError NotRegular(const fs::path &path, const char *kind) {
    return FileError(PathText(path) + ": is " + std::string(kind) + ", not a regular file; tovemira reads only regular files. Name a file");
}

}  // namespace native

// ---------------------------------------------------------------------------
// Removing the temporary output when the process is interrupted. The
// system's part (file_io_native.h): the handler, and removing one path.

using namespace native;

namespace {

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

}  // namespace

// Called by the handler: the files, then the directories that held them.
void native::RemoveArmedPaths() {
    if (long group = killedGroup) KillGroupNow(group);
    for (RemovalKind kind : {REMOVE_FILE, REMOVE_DIRECTORY})
        for (InterruptSlot &s : interruptSlots)
            if (s.use == kind) RemoveNow(s.path, kind);
}

// ---------------------------------------------------------------------------

namespace {

// A temporary name is the output's with its marks added while that makes
// at most this many bytes; a longer name gives up as many of its own
// characters, so its temporary name is no longer than itself. Below the
// 255 of the common file systems, so names that fit there keep their text.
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

// True when `path` lies in a scratch directory: a file whose directory is
// removed on an interruption is a temporary one of the tool's own
// (ScratchDirectory), made in the system's directory for them.
bool InScratchDirectory(const fs::path &path) {
    fs::path directory = path.parent_path();
    for (const InterruptSlot &s : interruptSlots)
        if (s.use == REMOVE_DIRECTORY && directory.native() == s.path) return true;
    return false;
}

// A failed scratch file in the words of the user, who named neither it nor
// its directory (both gone by the time the message is read): the system's
// directory for temporary files and how to choose another.
[[noreturn]] void ScratchFailed(const fs::path &path, int error) {
    throw FileError(PathText(path.parent_path().parent_path()) + ": a temporary copy could not be written there: " +
                    strerror(error) + "; nothing was written. Make room there, or set TMPDIR (TEMP on Windows) to "
                    "a directory with room");
}

[[noreturn]] void CannotCreate(const fs::path &path, int error) {
    if (InScratchDirectory(path)) ScratchFailed(path, error);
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
    if (InScratchDirectory(path)) ScratchFailed(path, error);
    throw FileError(PathText(path) + ": writing failed: " + strerror(error) +
                    ". Make room on the disk or choose another output with -o");
}

}  // namespace

std::string WindowsDeviceName(const fs::path &path) {
    std::string name = path.filename().u8string();
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (char &c : name)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    for (const char *device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (name == device) return name;
    bool port = name.size() == 4 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "LPT") == 0);
    return port && name[3] >= '1' && name[3] <= '9' ? name : std::string();
}

void CheckOutputTarget(const fs::path &path) {
    std::string device = WindowsDeviceName(path);
    if (!device.empty())
        throw FileError(PathText(path) + ": " + device + " is the name of a Windows device, whatever its extension or " +
                        "directory: Windows cannot hold a file so named. Choose another output with -o");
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
    fs::path self = ExecutablePath();
    if (!self.empty()) return self.parent_path();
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
