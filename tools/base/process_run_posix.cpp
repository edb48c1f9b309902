// The POSIX side of process_run.h: posix_spawn in a process group of its
// own, the output read through a pipe until the group has ended.
#if !defined(_WIN32)

#include "tools/base/process_run.h"

#include "tools/base/file_io.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

extern char **environ;

namespace tovemira {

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

}  // namespace tovemira

#endif
