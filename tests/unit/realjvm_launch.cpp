// The in-process launch against a real runtime: the Linux JDK's libjli.so,
// built from the same launcher sources as a Windows runtime's jli.dll. The
// argv comes from the launcher's own code on the fake platform
// (BuildArgumentLine, SplitArgumentLine) and JLI_Launch is called by the
// launcher's own thread body (RunLaunchLibrary) from a second thread, as
// the launcher does. Each case runs in a child process, since System.exit
// and the runtime's own failures end the process.
//
//     realjvm_launch LIBJLI SAMPLE_EXE PROBE_JAR
//
// LD_LIBRARY_PATH is removed in the child: with it naming another JDK's
// libjvm.so, JLI_Launch on Linux re-executes the running program
// (/proc/self/exe, here this test) with the environment it wants; without
// it, it runs in the calling process.
#include "core/launch_state.h"
#include "launcher/argument_line.h"
#include "launcher/launcher.h"
#include "tests/unit/fake_platform.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

const char *libjliPath;
const char *sampleExe;
const char *probeJar;

struct Outcome {
    std::string output;   // standard output and error
    int status = -1;      // the child's exit status
};

// In a child: the launcher's argv for a launcher file `file` with the
// runtime options, application arguments and tail given, handed to
// libjli's JLI_Launch on a second thread. Prints "returned N" when it
// returns and ends with N.
Outcome LaunchInChild(const char *file, const char *options, const char *appArgs, const char *tail)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], 1);
        dup2(pipeEnds[1], 2);
        close(pipeEnds[0]);
        unsetenv("LD_LIBRARY_PATH");
        FakeReset();
        fake.moduleFileName = file;
        if (options[0] != '\0')
            FakeSetProperty(PROP_RUNTIME_OPTIONS, options);
        if (appArgs[0] != '\0')
            FakeSetProperty(PROP_APP_ARGS, appArgs);
        std::strcpy(launchState.launcherPath, file);
        if (!BuildArgumentLine(FakeLauncherModule(), file, tail)) {
            std::printf("no argument line\n");
            _exit(90);
        }
        SplitArgumentLine();
        void *jli = dlopen(libjliPath, RTLD_NOW);
        launchState.jliLaunch = jli != nullptr ? dlsym(jli, "JLI_Launch") : nullptr;
        if (launchState.jliLaunch == nullptr) {
            std::printf("no JLI_Launch in %s\n", libjliPath);
            _exit(91);
        }
        uint32_t result = 99;
        std::thread launch([&result] { result = RunLaunchLibrary(); });
        launch.join();
        std::printf("returned %u\n", result);
        std::fflush(stdout);
        _exit((int)result);
    }
    close(pipeEnds[1]);
    Outcome outcome;
    char buf[4096];
    ssize_t got;
    while ((got = read(pipeEnds[0], buf, sizeof buf)) > 0)
        outcome.output.append(buf, (size_t)got);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

// The sample launcher file (a Windows image with the JAR behind it) opens
// as a JAR; its --selftest prints its arguments and ends with System.exit(0).
TEST(RealRuntime, RunsTheSampleLauncherFileWithTheSplitWords)
{
    Outcome o = LaunchInChild(sampleExe, "-Xmx64m \"-Dtovemira.note=a b\"", "--selftest", "\"two words\"");
    EXPECT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(o.output, "sample ok --selftest two words\n");
}

// main returning (after the last non-daemon thread), and System.exit.
TEST(RealRuntime, EndsAsTheApplicationEnds)
{
    struct Row {
        const char *name, *options, *tail;
        int status;
        std::string output;
    } rows[] = {
        {"main returns", "-Dprobe.mode=return", "x \"y z\"", 0, "probe main [x, y z] on main\nreturned 0\n"},
        {"a non-daemon thread is waited for", "-Dprobe.mode=thread", "", 0,
         "probe main [] on main\nprobe thread done\nreturned 0\n"},
        {"System.exit ends the process", "-Dprobe.mode=exit", "", 7, "probe main [] on main\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Outcome o = LaunchInChild(probeJar, row.options, "", row.tail);
        EXPECT_EQ(o.status, row.status) << o.output;
        EXPECT_EQ(o.output, row.output);
    }
}

TEST(RealRuntime, ReturnsOneWhenMainThrows)
{
    Outcome o = LaunchInChild(probeJar, "-Dprobe.mode=throw", "", "");
    EXPECT_EQ(o.status, 1) << o.output;
    EXPECT_NE(o.output.find("IllegalStateException: probe throws"), std::string::npos) << o.output;
    EXPECT_NE(o.output.find("returned 1\n"), std::string::npos) << o.output;
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: realjvm_launch LIBJLI SAMPLE_EXE PROBE_JAR\n");
        return 2;
    }
    libjliPath = argv[1];
    sampleExe = argv[2];
    probeJar = argv[3];
    return RUN_ALL_TESTS();
}
