// The whole launch on a fuzzed machine: any launcher path, any stored
// properties, runtimes beside the launcher and in the registry, failing
// platform operations, any windows and process life under the watchdog.
// Whatever happens, a launch either reports why it stops (exit code 1,
// nothing started) or starts one runtime whose command line is well
// formed, and the message loop never waits without its timer.
#include "fuzz_support.h"

#include "core/messages.h"
#include "launcher/argument_line.h"
#include "launcher/launcher.h"
#include "properties/properties.h"
#include "runtime/installed_runtime.h"
#include "tests/unit/fake_platform.h"
#include "tests/unit/fake_window.h"

namespace {

// A property value: mostly short texts that mean something, sometimes
// long or raw bytes.
void StoreProperty(FuzzedDataProvider &input, uint16_t id)
{
    static const char *const kWords[] = {"true", "jre", "..", "1.4.2", "1.6", "30", "0", "901", "Tool", "-Xmx64m", ""};
    // Two of the six cases leave the property missing. A draw yields its lower bound once the
    // input has run out, so the properties after that point are missing too.
    switch (input.ConsumeIntegralInRange(0, 5)) {
    case 0:
    case 1:
        return;   // missing
    case 2:
        FakeSetProperty(id, kWords[input.ConsumeIntegralInRange<size_t>(0, sizeof kWords / sizeof kWords[0] - 1)]);
        return;
    case 3:
        FakeSetProperty(id, ConsumeText(input, 40));
        return;
    case 4:
        FakeSetProperty(id, ConsumeSizedText(input, 2100));
        return;
    default:
        // Unlike the texts above, these bytes may hold NULs anywhere or none at all.
        FakeSetRawProperty(id, input.ConsumeRandomLengthString(300));
        return;
    }
}

void PlaceMachine(FuzzedDataProvider &input, const std::string &launcherDir)
{
    if (input.ConsumeBool())
        FakeAddFile(launcherDir + "/jre\\bin\\javaw.exe", input.ConsumeIntegralInRange<int32_t>(1, 1000));
    if (input.ConsumeBool())
        FakeAddFile(launcherDir + "\\tovemira-tmp", 5);
    const char *const roots[2] = {"SOFTWARE\\JavaSoft\\Java Runtime Environment",
                                    "SOFTWARE\\JavaSoft\\Java Development Kit"};
    int versions = input.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < versions; i++) {
        const char *root = roots[input.ConsumeIntegralInRange(0, 1)];
        // The fixed form gives distinct versions, 1.6.0_00 to 1.6.0_03, while the drawn text may
        // be empty or repeat an earlier one.
        std::string version = input.ConsumeBool() ? "1.6.0_0" + std::to_string(i) : ConsumeText(input, 20);
        // A backslash separates registry keys, so one inside a version would split it into nested
        // keys.
        std::replace(version.begin(), version.end(), '\\', '_');
        std::string home = input.ConsumeBool() ? "C:\\Java\\" + std::to_string(i) : ConsumeSizedText(input, 260);
        FakeAddVersion(root, version, home);
        // Without this file the registry names a home that lacks its program. For i = 1 the file
        // is C:\Java\1\bin\javaw.exe under the first root and C:\Java\1\jre\bin\javaw.exe under
        // the second. Comparing pointers is enough, as root was copied out of roots.
        if (input.ConsumeBool())
            FakeAddFile(home + (root == roots[1] ? "\\jre" : "") + "\\bin\\javaw.exe", 100);
    }
}

void ScriptWindows(FuzzedDataProvider &input)
{
    fakeWindowScript.maxTicks = 1000;
    // The rare failures are tied to 0, which is also what a draw returns once the input is used
    // up, so a short input turns them on together.
    fakeWindowScript.bitmapMissing = input.ConsumeIntegralInRange(0, 7) == 0;
    fakeWindowScript.createWindowFails = input.ConsumeIntegralInRange(0, 7) == 0;
    fakeWindowScript.setTimerFails = input.ConsumeIntegralInRange(0, 7) == 0;
    fakeWindowScript.screenWidth = input.ConsumeIntegralInRange<int32_t>(0, 10000);
    fakeWindowScript.screenHeight = input.ConsumeIntegralInRange<int32_t>(0, 10000);
    // The bitmap may be empty, or far larger than the screen, whose sides end at 10000.
    fakeWindowScript.bitmapWidth = input.ConsumeIntegralInRange<int32_t>(0, 70000);
    fakeWindowScript.bitmapHeight = input.ConsumeIntegralInRange<int32_t>(0, 70000);
    // The range runs past maxTicks, so a process may outlive the scripted run.
    fakeWindowScript.processEndsAtTick = input.ConsumeIntegralInRange(0, 1200);
    fakeWindowScript.processExitCode = input.ConsumeIntegral<uint32_t>();
    fakeWindowScript.exitCodeQueryFails = input.ConsumeIntegralInRange(0, 7) == 0;
    int windows = input.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < windows; i++) {
        FakeTopWindow w;
        w.title = input.ConsumeBool() ? "Tool - main" : ConsumeText(input, 300);
        w.fromTick = input.ConsumeIntegralInRange(0, 50);
        // Starting at fromTick keeps the range valid, since FuzzedDataProvider aborts when the
        // minimum exceeds the maximum. A window may end at the tick it began, or outlast the run.
        w.untilTick = input.ConsumeIntegralInRange(w.fromTick, 2000);
        fakeWindowScript.windows.push_back(w);
    }
}

// Expects a launch that started something. launcherPath must be the module file name the fake
// reported, which can differ from the path the files were placed around.
void CheckStarted(const std::string &launcherPath, const std::string &tail)
{
    // Has to come before the index below, which needs an element.
    FuzzCheck(fake.spawns.size() == 1, "one runtime started");
    const FakeSpawn &spawn = fake.spawns[0];
    FuzzCheck(spawn.program == launchState.runtimePath, "the program is runtimePath");
    FuzzCheck(spawn.quotedProgram == "\"" + spawn.program + "\"", "the program path is quoted whole");
    FuzzCheck(spawn.program.size() <= PROGRAM_PATH_MAX, "the program path fits");
    std::string line = spawn.argumentLine;
    FuzzCheck(line.find("-jar \"" + launcherPath + "\"") != std::string::npos, "the line names the launcher's file");
    // The size test keeps the unsigned subtraction from wrapping, which would make compare throw.
    // With the tail "a b" and a line of 20 characters, the last 4, from position 16, must be " a
    // b".
    if (!tail.empty())
        FuzzCheck(line.size() >= tail.size() + 1 && line.compare(line.size() - tail.size() - 1, std::string::npos, " " + tail) == 0,
                  "the line ends with the tail");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // The fuzzer runs many inputs in one process, so the fakes are cleared before any field is
    // set; otherwise a result would depend on the inputs before it.
    FakeReset();
    FakeWindowReset();

    std::string launcherDir = input.ConsumeBool() ? "C:\\Apps\\Tool" : "C:\\" + ConsumeSizedText(input, 280);
    std::string launcherPath = launcherDir + "\\" + (input.ConsumeBool() ? "tool.exe" : ConsumeText(input, 40));
    fake.moduleFileName = input.ConsumeIntegralInRange(0, 15) == 0 ? ConsumeText(input, 300) : launcherPath;
    fake.imageHandleFails = input.ConsumeIntegralInRange(0, 15) == 0;
    fake.loadModuleFails = input.ConsumeIntegralInRange(0, 15) == 0;
    fake.spawnFails = input.ConsumeIntegralInRange(0, 7) == 0;
    for (const PropertyDef &def : PROPERTY_DEFS)
        StoreProperty(input, def.id);
    PlaceMachine(input, launcherDir);
    ScriptWindows(input);
    fake.commandLine = ConsumeText(input, 2100);
    // The same tail goes to the launcher and to CheckStarted, so both judge one text.
    std::string tail = CommandLineTail(fake.commandLine.c_str());

    int exitCode = LauncherMain(FakeImageHandle(), tail.c_str(), input.ConsumeIntegralInRange(0, 11));

    FuzzCheck(Terminated(errorTitle, sizeof errorTitle), "errorTitle terminated");
    for (const FakeMessageBox &box : fake.messageBoxes)
        FuzzCheck(box.caption.size() < sizeof errorTitle, "captions fit the title");
    // Hanging is accepted when the script's tick limit was reached; with fewer ticks the loop was
    // waiting with nothing left to wake it.
    FuzzCheck(!fakeWindowRecord.hung || fakeWindowRecord.ticks >= fakeWindowScript.maxTicks,
              "the message loop never waits without its timer");
    if (fake.spawns.empty()) {
        FuzzCheck(exitCode == 1, "a launch that starts nothing ends with 1");
        // The one silent end allowed is a splash window that exists while the script makes
        // SetTimer fail.
        FuzzCheck(!fake.messageBoxes.empty() || (launchState.splashWindow != nullptr && fakeWindowScript.setTimerFails),
                  "a launch that starts nothing says why (but a timer that cannot be armed)");
        return 0;
    }
    CheckStarted(fake.moduleFileName, tail);
    // With a splash, a wait for the application or any tick, the exit code is left unchecked here.
    if (!launchState.splashOn && !launchState.waitForApp && fakeWindowRecord.ticks == 0)
        FuzzCheck(exitCode == 0, "unwatched: 0 right after the start");
    return 0;
}
