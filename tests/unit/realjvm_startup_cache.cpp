// The startup cache against a real runtime: the launcher's own code on the
// fake platform decides the options (BuildArgumentLine with property 102),
// the Linux JDK runs the sample launcher file with them. The glue between
// the two is this file's: the fake machine has LOCALAPPDATA
// C:\Users\T\AppData\Local and a runtime home C:\jdk holding the real
// runtime's release file and a base archive; the archive word's path is
// mapped to a real temporary folder, the "-jar" path to the real sample
// file, and after each start the real archive's first bytes are copied into
// the fake file, so that the next start sees what the runtime left.
//
//     realjvm_startup_cache JAVA SAMPLE_EXE PROBE_JAR
//
// A second runtime of 19 or later is taken from $TOVEMIRA_JDK19_HOME, else
// /usr/lib/jvm/temurin-25-jdk-amd64 when it is there; without one its case
// is skipped.
#include "core/launch_state.h"
#include "launcher/argument_line.h"
#include "tests/unit/fake_platform.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char *javaPath;
const char *sampleExe;
const char *probeJar;

const std::string kFakeLauncher = "C:\\Apps\\Sample\\sample.exe";
const std::string kFakeCache = "C:\\Users\\T\\AppData\\Local\\sample\\cache\\";

std::string ReadAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs `argv`; returns its standard output and error together and its status.
std::pair<std::string, int> RunJava(const std::vector<std::string> &argv)
{
    int ends[2];
    if (pipe(ends) != 0)
        return {"", -1};
    pid_t child = fork();
    if (child == 0) {
        dup2(ends[1], 1);
        dup2(ends[1], 2);
        close(ends[0]);
        unsetenv("LD_LIBRARY_PATH");
        unsetenv("JAVA_TOOL_OPTIONS");
        std::vector<char *> args;
        for (const std::string &arg : argv)
            args.push_back(const_cast<char *>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(ends[1]);
    std::string output;
    char buf[4096];
    ssize_t got;
    while ((got = read(ends[0], buf, sizeof buf)) > 0)
        output.append(buf, (size_t)got);
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

class RealStartupCache : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        char pattern[] = "/tmp/tovemira-cds-XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A fake machine for the runtime at `java`: its release file's text,
    // the launcher file with the real sample's size and time.
    static void Arrange(const std::string &java)
    {
        FakeReset();
        fs::path home = fs::path(java).parent_path().parent_path();
        FakeAddTextFile("C:\\jdk\\release", ReadAll(home / "release"));
        FakeAddFile("C:\\jdk\\bin\\server\\classes.jsa", 1000);
        FakeAddDir("C:\\Users\\T\\AppData\\Local");
        fake.environment["LOCALAPPDATA"] = "C:\\Users\\T\\AppData\\Local";
        FakeFile &file = FakeAddFile(kFakeLauncher, (int32_t)fs::file_size(sampleExe));
        file.writeTime = (uint64_t)fs::last_write_time(sampleExe).time_since_epoch().count();
        FakeSetProperty(PROP_STARTUP_CACHE, "true");
    }

    // The words the launcher builds for this start, mapped to this machine.
    std::vector<std::string> Words(const std::string &java, const std::string &options)
    {
        std::strcpy(launchState.runtimeHome, "C:\\jdk");
        std::strcpy(launchState.launcherPath, kFakeLauncher.c_str());
        if (!options.empty())
            FakeSetProperty(PROP_RUNTIME_OPTIONS, options);
        EXPECT_EQ(BuildArgumentLine(FakeLauncherModule(), kFakeLauncher.c_str(), "--selftest"), 1);
        SplitArgumentLine();
        std::vector<std::string> words = {java};
        for (int i = 1; i < launchState.launchArgc; i++) {
            std::string word = launchState.launchArgv[i];
            size_t at = word.find(kFakeCache);
            if (at != std::string::npos)
                word = word.substr(0, at) + (dir / word.substr(at + kFakeCache.size())).string();
            words.push_back(word == kFakeLauncher ? std::string(sampleExe) : word);
        }
        return words;
    }

    // The one archive the runtime was asked about, on this machine and on the fake one.
    std::pair<fs::path, std::string> Archive(const std::vector<std::string> &words)
    {
        for (const std::string &word : words) {
            size_t at = word.find(dir.string());
            if (word.rfind("-XX:", 0) == 0 && at != std::string::npos) {
                fs::path real = word.substr(at);
                return {real, kFakeCache + real.filename().string()};
            }
        }
        ADD_FAILURE() << "no archive among the words";
        return {};
    }

    // Mirrors the real archive's first bytes into the fake file.
    static void Mirror(const std::pair<fs::path, std::string> &archive)
    {
        if (fs::exists(archive.first))
            FakeAddTextFile(archive.second, ReadAll(archive.first).substr(0, 16));
    }

    static bool Has(const std::vector<std::string> &words, const std::string &prefix)
    {
        for (const std::string &word : words)
            if (word.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

    // Two starts of the sample for the runtime at `java`: the first writes the
    // archive, the second loads the application's main class from it.
    void WriteThenUse(const std::string &java, bool autoCreate)
    {
        Arrange(java);
        const std::string load = "-Xlog:class+load:file=" + (dir / "load.txt").string();
        std::vector<std::string> first = Words(java, load);
        auto archive = Archive(first);
        EXPECT_EQ(Has(first, "-XX:ArchiveClassesAtExit="), !autoCreate);
        EXPECT_EQ(Has(first, "-XX:+AutoCreateSharedArchive"), autoCreate);
        auto [output, status] = RunJava(first);
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output, "sample ok --selftest\n");
        ASSERT_TRUE(fs::exists(archive.first)) << output;
        EXPECT_EQ(ReadAll(archive.first).substr(0, 4), "\xa8\xab\x0b\xf0");
        auto written = fs::last_write_time(archive.first);
        Mirror(archive);

        fake.spawns.clear();
        std::vector<std::string> second = Words(java, load);
        EXPECT_EQ(Archive(second).first, archive.first);
        EXPECT_TRUE(Has(second, "-XX:SharedArchiveFile="));
        std::tie(output, status) = RunJava(second);
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output, "sample ok --selftest\n");
        EXPECT_NE(ReadAll(dir / "load.txt").find("org.tovemira.sample.Main source: shared objects file (top)"),
                  std::string::npos);
        EXPECT_EQ(fs::last_write_time(archive.first), written);
    }
};

TEST_F(RealStartupCache, Java17WritesTheArchiveThenLoadsTheApplicationFromIt)
{
    WriteThenUse(javaPath, false);
}

TEST_F(RealStartupCache, Java19AndLaterCreateItThemselves)
{
    const char *home = std::getenv("TOVEMIRA_JDK19_HOME");
    std::string java = std::string(home != nullptr ? home : "/usr/lib/jvm/temurin-25-jdk-amd64") + "/bin/java";
    if (access(java.c_str(), X_OK) != 0)
        GTEST_SKIP() << "no runtime of 19 or later at " << java;
    WriteThenUse(java, true);
}

// An archive made for another class path is there at the launcher's name:
// the runtime passes over it without a word; random bytes there are deleted
// by the launcher, which asks for a new archive.
TEST_F(RealStartupCache, AForeignOrDamagedArchiveLeavesTheOutputAlone)
{
    Arrange(javaPath);
    std::vector<std::string> words = Words(javaPath, "");
    auto archive = Archive(words);
    fs::path foreign = dir / "foreign.jsa";
    auto [made, madeStatus] = RunJava({javaPath, "-XX:ArchiveClassesAtExit=" + foreign.string(), "-cp", probeJar, "Probe"});
    ASSERT_EQ(madeStatus, 0) << made;
    fs::copy_file(foreign, archive.first);
    Mirror(archive);

    fake.spawns.clear();
    words = Words(javaPath, "");
    ASSERT_TRUE(Has(words, "-XX:SharedArchiveFile="));
    auto [output, status] = RunJava(words);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, "sample ok --selftest\n");

    FakeAddTextFile(archive.second, "\x13\x37 random bytes, no archive");
    words = Words(javaPath, "");
    EXPECT_TRUE(Has(words, "-XX:ArchiveClassesAtExit="));
    EXPECT_FALSE(FakeExists(archive.second));
    std::tie(output, status) = RunJava(words);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, "sample ok --selftest\n");
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: realjvm_startup_cache JAVA SAMPLE_EXE PROBE_JAR\n");
        return 2;
    }
    javaPath = argv[1];
    sampleExe = argv[2];
    probeJar = argv[3];
    return RUN_ALL_TESTS();
}
