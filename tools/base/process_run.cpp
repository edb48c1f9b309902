#include "tools/base/process_run.h"

#include "tools/base/file_io.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <termios.h>

#include <cerrno>
#include <chrono>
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
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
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

// The output pipe, read to its end on a thread of its own while the
// program is waited for.
struct OutputReader {
    HANDLE pipe;
    std::string output;
};

DWORD WINAPI ReadToEnd(void *context) {
    OutputReader *reader = static_cast<OutputReader *>(context);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(reader->pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        reader->output.append(buffer, got);
        if (reader->output.size() > OUTPUT_KEPT) reader->output.erase(0, reader->output.size() - OUTPUT_KEPT);
    }
    return 0;
}

// A job that ends every process in it when its last handle closes: on
// TerminateJobObject, and when tovemira itself ends, however it ends.
HANDLE KillingJob() {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return job;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string> &words, const std::string &input, int timeoutSeconds) {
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
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = outWrite;
    PROCESS_INFORMATION process{};
    BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                  CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup, &process);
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
    HANDLE job = KillingJob();
    if (job) AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    DWORD written = 0;
    if (!input.empty()) WriteFile(inWrite, input.data(), DWORD(input.size()), &written, nullptr);
    CloseHandle(inWrite);
    OutputReader reader{outRead, {}};
    HANDLE thread = CreateThread(nullptr, 0, ReadToEnd, &reader, 0, nullptr);
    if (!thread) ReadToEnd(&reader);
    DWORD limit = timeoutSeconds > 0 ? DWORD(timeoutSeconds) * 1000 : INFINITE;
    if (WaitForSingleObject(process.hProcess, limit) == WAIT_TIMEOUT) {
        result.timedOut = true;
        if (!job) TerminateProcess(process.hProcess, 1);
    }
    // Whatever is left in the job (the program at the time limit, or what it
    // started and left running) ends now, and with it its hold on the pipe.
    if (job) TerminateJobObject(job, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
    if (thread) {
        if (WaitForSingleObject(thread, 2000) == WAIT_TIMEOUT) {
            CancelSynchronousIo(thread);   // held by something outside the job
            WaitForSingleObject(thread, INFINITE);
        }
        CloseHandle(thread);
    }
    CloseHandle(outRead);
    result.output = std::move(reader.output);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    result.exitCode = result.timedOut ? -1 : int(code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    if (job) CloseHandle(job);
    return result;
}

#else

namespace {

// Closes both ends of up to two pipes, skipping the ones already closed.
void CloseAll(std::initializer_list<int> fds) {
    for (int fd : fds)
        if (fd >= 0) close(fd);
}

using Clock = std::chrono::steady_clock;

// Appends, keeping the last OUTPUT_KEPT bytes.
void Keep(std::string &output, const char *data, size_t size) {
    output.append(data, size);
    if (output.size() > OUTPUT_KEPT) output.erase(0, output.size() - OUTPUT_KEPT);
}

// Reads what `fd` offers within `waitMs`: false at its end (or an error),
// true when it may offer more.
bool ReadSome(int fd, int waitMs, std::string &output, bool *gotData) {
    pollfd p{fd, POLLIN, 0};
    *gotData = false;
    int ready = poll(&p, 1, waitMs);
    if (ready < 0) return errno == EINTR;
    if (ready == 0) return true;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return false;
    Keep(output, buffer, size_t(n));
    *gotData = true;
    return true;
}

// While it lives, the terminal's foreground is the program's group when it
// was ours: a signer that asks for a PIN on the terminal can read it (a
// background group would be stopped), and Ctrl+C reaches it. Given back at
// the end.
class TerminalHandedTo {
public:
    explicit TerminalHandedTo(pid_t group) {
        tty_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (tty_ < 0) return;
        if (tcgetpgrp(tty_) != getpgrp() || !Set(group)) {
            close(tty_);
            tty_ = -1;
            return;
        }
        kill(-group, SIGCONT);   // in case it reached for the terminal before it was its own
    }
    ~TerminalHandedTo() {
        if (tty_ < 0) return;
        Set(getpgrp());
        close(tty_);
    }

private:
    // tcsetpgrp() from what is then a background group: SIGTTOU held back.
    bool Set(pid_t group) {
        sigset_t block, previous;
        sigemptyset(&block);
        sigaddset(&block, SIGTTOU);
        sigprocmask(SIG_BLOCK, &block, &previous);
        bool done = tcsetpgrp(tty_, group) == 0;
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        return done;
    }
    int tty_ = -1;
};

}  // namespace

ProcessResult RunProcess(const std::vector<std::string> &words, const std::string &input, int timeoutSeconds) {
    ProcessResult result;
    if (words.empty()) {
        result.startError = "no program given";
        return result;
    }
    std::vector<char *> argv;
    for (const std::string &w : words) argv.push_back(const_cast<char *>(w.c_str()));
    argv.push_back(nullptr);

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
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // A group of its own: the program and all it starts can be ended at once.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    CloseAll({in[0], out[1]});
    if (rc != 0) {
        CloseAll({in[1], out[0]});
        result.startError = rc == ENOENT ? "not found (is it installed and on the PATH?)"
                                         : std::string("cannot be started: ") + std::strerror(rc);
        return result;
    }
    result.started = true;
    KilledOnInterrupt groupGuard(pid);
    TerminalHandedTo terminal(pid);

    // A program that exits without reading its input must not kill us.
    struct sigaction ignore {}, previous {};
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

    // Output is read until the program has exited and its pipe is drained
    // (or held open by something it left behind, which is then ended), or
    // the time is up.
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    bool exited = false, reading = true;
    for (;;) {
        if (!exited) {
            pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid || (r < 0 && errno != EINTR)) {
                exited = true;
                kill(-pid, SIGKILL);   // whatever it left running
            }
        }
        if (!exited && timeoutSeconds > 0 && Clock::now() >= deadline) {
            kill(-pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            result.timedOut = true;
            break;
        }
        bool gotData = false;
        if (reading) reading = ReadSome(out[0], exited ? 0 : 50, result.output, &gotData);
        else if (!exited) poll(nullptr, 0, 50);
        if (exited && !gotData) break;
    }
    close(out[0]);
    result.exitCode = !result.timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

#endif

}  // namespace tovemira
