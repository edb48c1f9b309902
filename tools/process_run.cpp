/*
 * Starts a program with its standard input and output joined to two pipes, feeds it the input,
 * collects what it prints and waits for its exit status. Both versions of RunProcess keep the same
 * order: make the pipes, start the child, close the child's ends here, write and close the input,
 * read until the output ends, wait. The closing is what lets this finish, since a pipe reports its
 * end only when no process holds its writing end any more.
 */
#include "process_run.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char **environ;
#endif

namespace tovemira {

#if defined(_WIN32)

namespace {

std::wstring Wide(const std::string &utf8) {
    if (utf8.empty()) return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

// One argument quoted so that the C runtime's argument splitting gives it
// back unchanged: backslashes count only before a quote.
std::wstring QuotedArgument(const std::wstring &arg) {
    // Backslashes are plain characters when no quote is near, so C:\tools\x.exe passes as it is.
    // An empty argument must still be quoted, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // A run of backslashes is doubled before a quote, plus one to escape the quote itself: one
        // backslash and a quote are written as three backslashes and the quote. Before other
        // characters the run is kept as it stands.
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

std::string ErrorText(DWORD error) {
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return "not found (is it installed and on the PATH?)";
    return "cannot be started (Windows error " + std::to_string(error) + ")";
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string> &words, const std::string &input) {
    ProcessResult result;
    std::wstring commandLine;
    for (const std::string &w : words) commandLine += (commandLine.empty() ? L"" : L" ") + QuotedArgument(Wide(w));

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE inRead, inWrite, outRead, outWrite;
    if (!CreatePipe(&inRead, &inWrite, &inherit, DWORD(input.size() + 4096))) {
        result.startError = ErrorText(GetLastError());
        return result;
    }
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0)) {
        result.startError = ErrorText(GetLastError());
        CloseHandle(inRead);
        CloseHandle(inWrite);
        return result;
    }
    // CreatePipe made all four handles inheritable. Ours must not be: a child holding a copy of
    // inWrite would keep its own standard input open and never see it end.
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = outWrite;
    PROCESS_INFORMATION process{};
    BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                  nullptr, &startup, &process);
    // Read at once, because the CloseHandle calls below may replace the last error.
    DWORD startFailure = started ? 0 : GetLastError();
    CloseHandle(inRead);
    CloseHandle(outWrite);
    if (!started) {
        CloseHandle(inWrite);
        CloseHandle(outRead);
        result.startError = ErrorText(startFailure);
        return result;
    }
    result.started = true;
    DWORD written = 0;
    if (!input.empty()) WriteFile(inWrite, input.data(), DWORD(input.size()), &written, nullptr);
    CloseHandle(inWrite);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(outRead, buffer, sizeof buffer, &got, nullptr) && got > 0) result.output.append(buffer, got);
    CloseHandle(outRead);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    // A crash status such as 0xC0000005 becomes a negative int here, -1073741819.
    result.exitCode = int(code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return result;
}

#else

namespace {

// Closes both ends of up to two pipes, skipping the ones already closed.
void CloseAll(std::initializer_list<int> fds) {
    for (int fd : fds)
        if (fd >= 0) close(fd);
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string> &words, const std::string &input) {
    ProcessResult result;
    if (words.empty()) {
        result.startError = "no program given";
        return result;
    }
    std::vector<char *> argv;
    for (const std::string &w : words) argv.push_back(const_cast<char *>(w.c_str()));
    argv.push_back(nullptr);

    // -1 marks an end that was not opened, so CloseAll can clean up when just the first pipe was
    // made.
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (pipe(in) != 0 || pipe(out) != 0) {
        result.startError = std::string("cannot be started: ") + std::strerror(errno);
        CloseAll({in[0], in[1], out[0], out[1]});
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    // The child drops its copies of our ends; with in[1] still open in it, its standard input
    // would never end.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    CloseAll({in[0], out[1]});
    // posix_spawnp returns the error number itself, so rc is used here and not errno.
    if (rc != 0) {
        CloseAll({in[1], out[0]});
        result.startError = rc == ENOENT ? "not found (is it installed and on the PATH?)"
                                         : std::string("cannot be started: ") + std::strerror(rc);
        return result;
    }
    result.started = true;

    // A program that exits without reading its input must not kill us.
    struct sigaction ignore {}, previous {};
    // The signal setting belongs to the whole process, so the old one is put back after the
    // writing. While the signal is ignored, a write to a pipe nobody reads fails with EPIPE and
    // the loop stops.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    for (size_t done = 0; done < input.size();) {
        ssize_t n = write(in[1], input.data() + done, input.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    close(in[1]);
    sigaction(SIGPIPE, &previous, nullptr);

    char buffer[4096];
    for (;;) {
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.output.append(buffer, size_t(n));
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

#endif

}  // namespace tovemira
