// Whole-file reads, all-or-nothing writes and the tool's own location.
#ifndef TOVEMIRA_TOOLS_FILE_IO_H
#define TOVEMIRA_TOOLS_FILE_IO_H

#include "bytes.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace tovemira {

// A file that cannot be read or written; the message names the file.
class FileError : public std::runtime_error {
public:
    explicit FileError(const std::string &message) : std::runtime_error(message) {}
};

// The path as UTF-8 text for messages.
std::string PathText(const std::filesystem::path &path);

// The whole content of a regular file. Throws FileError naming the file.
Bytes ReadWholeFile(const std::filesystem::path &path);

// A file's whole content, read-only, for large inputs: mapped into memory
// where the system can, else read. Throws FileError naming the file.
class FileContent {
public:
    explicit FileContent(const std::filesystem::path &path);
    ~FileContent();
    FileContent(const FileContent &) = delete;
    FileContent &operator=(const FileContent &) = delete;
    ByteView View() const { return view_; }

private:
    Bytes copy_;
    void *mapping_ = nullptr;
    ByteView view_;
};

// Writes the concatenation of `parts` to `path` through a temporary file in
// the same directory, renamed over `path` only when everything was written;
// on any failure the temporary file is removed and `path` is untouched.
// The result is marked executable where the file system has such a mark.
// Throws FileError naming the file.
void WriteFileAtomically(const std::filesystem::path &path, const std::vector<ByteView> &parts);

// The directory holding the running tovemira executable, or an empty path
// when it cannot be found. `argv0` is the fallback.
std::filesystem::path ToolDirectory(const char *argv0);

// True when both paths exist and name the same file.
bool SameFile(const std::filesystem::path &a, const std::filesystem::path &b);

}  // namespace tovemira

#endif
