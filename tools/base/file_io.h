// Whole-file reads, all-or-nothing writes and the tool's own location.
// Everything that differs between POSIX systems and Windows lives in
// file_io.cpp behind the functions declared here.
#ifndef TOVEMIRA_TOOLS_FILE_IO_H
#define TOVEMIRA_TOOLS_FILE_IO_H

#include "tools/base/bytes.h"

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tovemira {

// A file that cannot be read or written; the message names the file, the
// cause and what to do about it.
class FileError : public std::runtime_error {
public:
    explicit FileError(const std::string &message) : std::runtime_error(message) {}
};

// The path as UTF-8 text for messages.
std::string PathText(const std::filesystem::path &path);

// The whole content of a regular file, read once. Anything else (a
// directory, a FIFO, a socket, a device) is refused before it is opened,
// and so is a file over `limit` bytes, naming it as `what` ("the config").
// Throws FileError naming the file.
Bytes ReadWholeFile(const std::filesystem::path &path, uint64_t limit = UINT64_MAX, const char *what = "file");

// Most bytes of the small inputs that are read whole: far more than any
// sound one holds, far less than memory.
const uint64_t TEXT_INPUT_LIMIT = 16u << 20;     // a config, a password file
const uint64_t ART_INPUT_LIMIT = 256u << 20;     // a stub, an icon, a splash image

// A file's whole content, read-only, for large inputs: mapped into memory
// where the system can, else read. The file stays open while the object
// lives, so parts of it can be copied inside the kernel.
// Throws FileError naming the file.
class FileContent {
public:
    explicit FileContent(const std::filesystem::path &path);
    ~FileContent();
    FileContent(const FileContent &) = delete;
    FileContent &operator=(const FileContent &) = delete;
    ByteView View() const { return view_; }
    int Descriptor() const { return fd_; }   // -1 when not kept open
    // Copies [offset, offset + count) into `into` by reading the file where
    // it is open, without touching the mapping: a few bytes here and there
    // in a large file cost far less read than mapped page by page. False
    // when the range is not inside the file or cannot be read.
    bool ReadAt(uint64_t offset, uint8_t *into, size_t count) const;

private:
    Bytes copy_;
    void *mapping_ = nullptr;
    int fd_ = -1;
    ByteView view_;
};

// One piece of an output file: bytes in memory, or a range of a FileContent
// (`bytes` lies inside from->View()), which is copied file to file where
// the system can.
struct OutputPart {
    ByteView bytes;
    const FileContent *from = nullptr;

    OutputPart(ByteView b, const FileContent *source = nullptr) : bytes(b), from(source) {}  // NOLINT: implicit
    OutputPart(const Bytes &b) : bytes(b) {}                                                  // NOLINT: implicit
};

// Writes the concatenation of `parts` to `path` through a temporary file
// created exclusively (never through a link) in the same directory, renamed
// over `path` only when everything was written. On any failure, and on
// SIGINT, SIGTERM or SIGHUP (Ctrl+C or a closed console on Windows), the
// temporary file is removed and `path` is untouched. An existing `path`
// must be a regular file; it keeps its permission bits. A new file gets
// `newMode` (by default 0777: the output is a program) less the umask.
// Throws FileError naming the file, the cause and the fix.
// `progress`, when given, is told the bytes written so far and the total
// after each slice of at most PROGRESS_SLICE bytes.
using WriteProgress = std::function<void(uint64_t written, uint64_t total)>;
const uint64_t PROGRESS_SLICE = 8u << 20;
void WriteFileAtomically(const std::filesystem::path &path, const std::vector<OutputPart> &parts,
                         const WriteProgress &progress = nullptr, unsigned newMode = 0777);

// While it lives, `path` (a file, or a directory emptied of such files) is
// removed if SIGINT, SIGTERM or SIGHUP (Ctrl+C or a closed console on
// Windows) ends the process: files first, then directories. A path longer
// than the handler's table holds, or beyond its sixteen entries, is not.
class RemovedOnInterrupt {
public:
    explicit RemovedOnInterrupt(const std::filesystem::path &path, bool directory = false);
    ~RemovedOnInterrupt();
    RemovedOnInterrupt(const RemovedOnInterrupt &) = delete;
    RemovedOnInterrupt &operator=(const RemovedOnInterrupt &) = delete;

private:
    int slot_;
};

// While it lives, the process group `group` (a child started as the leader
// of a group of its own) is killed when SIGINT, SIGTERM or SIGHUP ends the
// process, before the paths above are removed: nothing it started goes on
// writing into them. One group at a time. Nothing on Windows, where a job
// object that ends with its last handle does this.
class KilledOnInterrupt {
public:
    explicit KilledOnInterrupt(long group);
    ~KilledOnInterrupt();
    KilledOnInterrupt(const KilledOnInterrupt &) = delete;
    KilledOnInterrupt &operator=(const KilledOnInterrupt &) = delete;
};

// The Windows device `path` names ("NUL", "com1.exe" and "CON .txt" name
// NUL, COM1 and CON, in any directory), upper case; empty for a file name.
std::string WindowsDeviceName(const std::filesystem::path &path);

// Throws FileError when `path` exists and is not a regular file (a device,
// a FIFO, a socket, a directory, a symbolic link): such a target is never
// replaced. Nor is a name Windows takes for a device, on any system: every
// output is meant for Windows.
void CheckOutputTarget(const std::filesystem::path &path);

// The directory holding the running tovemira executable, or an empty path
// when it cannot be found. `argv0` is the fallback.
std::filesystem::path ToolDirectory(const char *argv0);

// True when both paths exist and name the same file.
bool SameFile(const std::filesystem::path &a, const std::filesystem::path &b);

}  // namespace tovemira

#endif
