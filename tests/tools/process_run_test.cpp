// Running another program (the signer): bounded in time, and neither it
// nor a child of its own outlives the run or keeps us waiting.
#include "tool_fixtures.h"
#include "tools/base/process_run.h"
#include "tools/sign/signer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

namespace {

using namespace tovemira;
namespace fs = std::filesystem;
using fixtures::ErrorOf;
using fixtures::Watchdog;

TEST(ProcessRun, ASignerThatOverrunsItsTimeIsStoppedWithAllItStarted) {
    Watchdog watchdog(60);
    fixtures::ScratchDirectory dir;
    // The shell writes its child's process id here, so the test can look for that child after the
    // run.
    fs::path pids = dir.Path() / "pids";
    // The signer and a child of its own, both waiting far longer than allowed.
    ProcessResult r = RunProcess({"sh", "-c", "sleep 30 & echo $! > " + pids.string() + "; echo started; wait"}, "", 1);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.exitCode, -1);
    // What was printed before the time ran out is still returned.
    EXPECT_EQ(r.output, "started\n");
    std::ifstream in(pids);
    pid_t child = 0;
    in >> child;
    ASSERT_GT(child, 0);
    // Signal 0 only asks whether the process exists. An ended child that nobody has reaped still
    // does, so the wait stops after about 2 seconds (100 times 20 ms).
    for (int i = 0; i < 100 && kill(child, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string state;
    if (stat) {
        std::string skip;
        // The third field is the state; two skips reach it because the name, "(sleep)", has no
        // space. Z means ended but not yet reaped.
        stat >> skip >> skip >> state;
    }
    EXPECT_TRUE(!stat || state == "Z") << "the signer's child ended too (state " << state << ")";

    SignerChoice choice;
    // The words after the script become its $0, $1 and $2, so the paths are passed but ignored.
    choice.command = "sh -c 'sleep 30' sleep {in} {out}";
    choice.timeoutSeconds = 1;
    std::string message = ErrorOf([&] { RunSigner(choice, dir.Path() / "in.exe", dir.Path() / "out.exe"); });
    EXPECT_NE(message.find("the signer sh did not finish within 1 seconds"), std::string::npos) << message;
    EXPECT_NE(message.find("--timeout"), std::string::npos) << message;
}

TEST(ProcessRun, ASignerThatLeavesAChildHoldingItsOutputDoesNotKeepUsWaiting) {
    Watchdog watchdog(60);
    auto start = std::chrono::steady_clock::now();
    ProcessResult r = RunProcess({"sh", "-c", "sleep 30 & echo signed; exit 0"}, "", 0);
    // The background sleep inherits the output and holds it for 30 seconds; a run that read to its
    // end would miss this limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "signed\n");
}

}  // namespace
