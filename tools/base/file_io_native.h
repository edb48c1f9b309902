// The system's half of file_io.cpp, inside the base folder only: what
// file_io_posix.cpp and file_io_win32.cpp each give (one of them is
// compiled, by the whole-file guard it carries), and what they take from
// the portable half.
#ifndef TOVEMIRA_TOOLS_BASE_FILE_IO_NATIVE_H
#define TOVEMIRA_TOOLS_BASE_FILE_IO_NATIVE_H

#include "tools/base/file_io.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace tovemira::native {

// An open output: a file descriptor, or a HANDLE's value.
using NativeFile = intptr_t;
extern const NativeFile NO_FILE;

enum RemovalKind { REMOVE_FILE = 1, REMOVE_DIRECTORY = 2 };

// From the portable half: the messages both systems give, and what the
// interruption handler calls (the armed files, then their directories).
FileError TooLarge(const std::filesystem::path &path, uint64_t size, uint64_t limit, const char *what);
FileError NotRegular(const std::filesystem::path &path, const char *kind);
void RemoveArmedPaths();

// Removing one path from within the handler; ending a child's process
// group; the handler put in place while a removal is armed.
void RemoveNow(const std::filesystem::path::value_type *path, RemovalKind kind);
void KillGroupNow(long group);
void InstallInterruptHandler();
void RestoreInterruptHandler();

// A new file that must not exist yet, not following a link; NO_FILE with
// an errno value in `error` when it cannot be made.
NativeFile CreateExclusive(const std::filesystem::path &path, unsigned mode, int *error);
bool WriteAll(NativeFile f, const uint8_t *data, size_t size);
// Copies [offset, offset + size) of `from` to the end of `f` inside the
// kernel. False when the system cannot (the caller then writes the bytes);
// a partial copy is completed by the caller from `offset + *done`.
bool CopyRange(NativeFile f, const FileContent &from, uint64_t offset, uint64_t size, uint64_t *done);
bool CloseFile(NativeFile f);
// Gives a new output the permission bits of the file it replaces.
void GiveMode(NativeFile f, const std::filesystem::path &existing);
// True for a regular file or nothing at `path`; else what is there, for
// messages, in `kind`.
bool IsRegularOrAbsent(const std::filesystem::path &path, std::string *kind);
// The running program's own file, or an empty path when the system does
// not tell.
std::filesystem::path ExecutablePath();

}  // namespace tovemira::native

#endif
