// Running the runtime under the launcher's own file name: the copy of
// javaw.exe in the alias directory, its clean-up and every fallback.
#include "tests/unit/launch_fixture.h"

#include "runtime/process_alias.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

const std::string kHome = "C:\\Apps\\Tool/jre";
const std::string kAliasDir = kHome + "\\tovemira-tmp";
const std::string kJavaw = kHome + "\\bin\\javaw.exe";
// Copies in use are accepted by size, so the cases below use this value, one less and 0 to tell a
// match from a mismatch.
const int32_t kJavawSize = 150000;

using Names = std::vector<std::string>;

// A row of an outcome table: its set-up, the program started and what the
// alias directory holds after.
struct OutcomeCase {
    const char *what;
    std::function<void()> setUp;
    std::string program;
    // Written in the order FakeList gives, capitals before small letters, as VCRUNTIME140.dll
    // before jli.dll.
    Names aliasDirAfter;
};

class ProcessAliasTest : public LaunchTest {
protected:
    // Virtual and called again by ExpectOutcome for every row, so it must leave a complete
    // starting state each time; in the derived fixture the same call also puts the DLLs in place.
    void SetUp() override
    {
        LaunchTest::SetUp();
        FakeSetProperty(PROP_RUNTIME_DIR, "jre");
        FakeSetProperty(PROP_PROCESS_ALIAS, "true");
        PlaceJavaw(kHome, kJavawSize);
    }

    // The program the launch started.
    std::string Program()
    {
        EXPECT_EQ(Launch(), 0);
        EXPECT_TRUE(fake.messageBoxes.empty());
        EXPECT_EQ(fake.spawns.size(), 1u);
        // The size check above is not fatal, so the index needs its own guard.
        return fake.spawns.empty() ? std::string() : fake.spawns[0].program;
    }

    // One row of an outcome table: a clean machine, the row's set-up, then
    // the program started and what the alias directory and bin hold after.
    void ExpectOutcome(const std::function<void()> &setUp, const std::string &program, const Names &aliasDirAfter,
                       const Names &binAfter)
    {
        SetUp();
        setUp();

        EXPECT_EQ(Program(), program);
        EXPECT_EQ(FakeList(kAliasDir), aliasDirAfter);
        EXPECT_EQ(FakeList(kHome + "\\bin"), binAfter);
    }
};

TEST_F(ProcessAliasTest, OutcomesOfTheCopy)
{
    const std::string alias = kAliasDir + "\\tool.exe";
    // A file in use can be neither deleted nor replaced, which leaves its size as the test for
    // reuse: a tool.exe of 150000 bytes, like javaw.exe, is accepted, while 149999 or 0 sends the
    // launch back to javaw.exe in bin. The old tool.exe then stays listed.
    const OutcomeCase cases[] = {
        {"no alias directory yet: created, holds the copy alone", [] {}, alias, {"tool.exe"}},
        {"other executables are cleared, other files stay",
         [] {
             FakeAddFile(kAliasDir + "\\old.exe", 10);
             FakeAddFile(kAliasDir + "\\OTHER.EXE", 10);
             FakeAddFile(kAliasDir + "\\readme.txt", 10);
         },
         alias, {"readme.txt", "tool.exe"}},
        {"the alias of a running launch is reused",
         [] { FakeAddFile(kAliasDir + "\\tool.exe", kJavawSize).inUse = true; }, alias, {"tool.exe"}},
        {"a running copy of another size is not used",
         [] { FakeAddFile(kAliasDir + "\\tool.exe", kJavawSize - 1).inUse = true; }, kJavaw, {"tool.exe"}},
        {"the source's size is the javaw.exe's, not the directory's",
         [] { FakeAddFile(kAliasDir + "\\tool.exe", 0).inUse = true; }, kJavaw, {"tool.exe"}},
        {"a copy that cannot be deleted stays, the clean-up goes on",
         [] {
             // The failed deletion of busy.exe must not end the loop: later.exe still has to go.
             FakeAddFile(kAliasDir + "\\busy.exe", 10).inUse = true;
             FakeAddFile(kAliasDir + "\\later.exe", 10);
         },
         alias, {"busy.exe", "tool.exe"}},
        {"the copy fails and leaves nothing", [] { fake.copyFails = true; }, kJavaw, {}},
    };
    for (const OutcomeCase &c : cases) {
        SCOPED_TRACE(c.what);
        ExpectOutcome(c.setUp, c.program, c.aliasDirAfter, Names{"javaw.exe"});
    }
}

// Windows lists "*.exe" also through short 8.3 names: notes.exe1 shows up as
// NOTES~1.EXE. Only files whose own name ends in ".exe" may go.
TEST_F(ProcessAliasTest, TheCleanUpDeletesOnlyFilesWhoseNameEndsInExe)
{
    // The third argument is the short name under which the pattern matches this file.
    FakeAddFile(kAliasDir + "\\notes.exe1", 10, "NOTES~1.EXE");
    FakeAddFile(kAliasDir + "\\report.exe.txt", 10, "REPORT~1.EXE");
    // A directory matches the pattern by its own name and must survive with its contents.
    FakeAddDir(kAliasDir + "\\x.exe");
    FakeAddFile(kAliasDir + "\\x.exe\\inner.exe", 10);
    FakeAddFile(kAliasDir + "\\Mixed.ExE", 10);
    // A name that is nothing but the suffix still ends in it, so this file goes, as does Mixed.ExE
    // because the comparison ignores case.
    FakeAddFile(kAliasDir + "\\.exe", 10);

    EXPECT_EQ(Program(), kAliasDir + "\\tool.exe");
    EXPECT_EQ(FakeList(kAliasDir), (Names{"notes.exe1", "report.exe.txt", "tool.exe", "x.exe"}));
    EXPECT_TRUE(FakeExists(kAliasDir + "\\x.exe\\inner.exe"));
    EXPECT_EQ(fake.listings, Names{kAliasDir + "\\*.exe"});
}

TEST_F(ProcessAliasTest, FallsBackToJavawWhenTheDirectoryCannotBeHad)
{
    struct Case {
        const char *what;
        std::function<void()> setUp;
        // Tells the two fallbacks apart: a failed creation ends the attempt before a copy, while a
        // plain file under the directory's name is noticed only when the copy into it fails.
        int copyAttempts;
    } cases[] = {
        {"directory cannot be created", [] { fake.mkdirFails = true; }, 0},
        {"a plain file has the directory's name", [] { FakeAddFile(kAliasDir, 42); }, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.setUp();

        EXPECT_EQ(Program(), kJavaw);
        EXPECT_EQ(fake.copyAttempts, c.copyAttempts);
        EXPECT_TRUE(fake.deletedFiles.empty());
    }
    // Looks at the state the last row left: the plain file kept its 42 bytes.
    EXPECT_EQ(FakeFind(kAliasDir)->size, 42);
}

TEST_F(ProcessAliasTest, TheCopyTakesTheLauncherFileName)
{
    // Starts over, because the inherited SetUp has already placed a runtime and set properties for
    // another launcher path.
    FakeReset();
    PlaceLauncher("D:\\Tools\\MyApp.exe");
    FakeSetProperty(PROP_RUNTIME_DIR, "rt");
    FakeSetProperty(PROP_PROCESS_ALIAS, "true");
    PlaceJavaw("D:\\Tools/rt");

    EXPECT_EQ(Program(), "D:\\Tools/rt\\tovemira-tmp\\MyApp.exe");
    ASSERT_EQ(fake.copies.size(), 1u);
    EXPECT_EQ(fake.copies[0].first, "D:\\Tools/rt\\bin\\javaw.exe");
    EXPECT_EQ(fake.copies[0].second, "D:\\Tools/rt\\tovemira-tmp\\MyApp.exe");
    EXPECT_EQ(fake.madeDirs, Names{"D:\\Tools/rt\\tovemira-tmp"});
}

// The clean-up clears only "*.exe": the alias of a launcher named otherwise
// survives it, and the copy replaces it when it is not in use.
TEST_F(ProcessAliasTest, TheCopyReplacesAnAliasTheCleanUpLeaves)
{
    FakeReset();
    PlaceLauncher("C:\\Apps\\Tool\\tool.bin");
    FakeSetProperty(PROP_RUNTIME_DIR, "jre");
    FakeSetProperty(PROP_PROCESS_ALIAS, "true");
    PlaceJavaw(kHome, kJavawSize);
    // Three bytes against kJavawSize: the size check at the end can pass only if the copy
    // overwrote this file.
    FakeAddFile(kAliasDir + "\\tool.bin", 3);

    EXPECT_EQ(Program(), kAliasDir + "\\tool.bin");
    EXPECT_TRUE(fake.deletedFiles.empty());
    EXPECT_EQ(FakeFind(kAliasDir + "\\tool.bin")->size, kJavawSize);
}

// Starts of one launcher at the same moment share its alias: the clean-up
// never deletes the copy under the launcher's own name (another start may be
// about to start it; this start's copy replaces it anyway).
TEST_F(ProcessAliasTest, TheCleanUpLeavesTheCopyUnderTheLaunchersOwnName)
{
    FakeAddFile(kAliasDir + "\\TOOL.EXE", kJavawSize);
    FakeAddFile(kAliasDir + "\\old.exe", 10);

    EXPECT_EQ(Program(), kAliasDir + "\\tool.exe");
    EXPECT_EQ(fake.deletedFiles, Names{kAliasDir + "\\old.exe"});
}

// A copy of the source's size and last-write time (a copy keeps that time)
// was made by an earlier start and is kept: rewriting it could break a start
// of the same launcher that is starting it. A copy of another time (the
// runtime was updated) is replaced.
TEST_F(ProcessAliasTest, AnEarlierCopyIsKeptUntilTheRuntimeChanges)
{
    for (uint32_t copyTime : {1000u, 999u}) {
        SCOPED_TRACE(copyTime);
        SetUp();
        FakeFind(kJavaw)->writeTime = 1000;
        FakeAddFile(kAliasDir + "\\tool.exe", kJavawSize).writeTime = copyTime;
        EXPECT_EQ(Program(), kAliasDir + "\\tool.exe");
        EXPECT_EQ(fake.copies.size(), copyTime == 1000 ? 0u : 1u);
        EXPECT_EQ(FakeFind(kAliasDir + "\\tool.exe")->writeTime, 1000u);
    }
}

// A copy that fails to start (another start is rewriting it, or removed
// it) gives way to javaw.exe without a message; javaw.exe that fails too is
// reported as before.
TEST_F(ProcessAliasTest, ACopyThatFailsToStartFallsBackToJavawSilently)
{
    fake.spawnFailsFor.insert(FakeKeyOf(kAliasDir + "\\tool.exe"));
    EXPECT_EQ(Program(), kJavaw);
    ASSERT_EQ(fake.spawns.size(), 1u);
    EXPECT_EQ(fake.spawns[0].quotedProgram, "\"" + kJavaw + "\"");

    SetUp();
    fake.spawnFailsFor = {FakeKeyOf(kAliasDir + "\\tool.exe"), FakeKeyOf(kJavaw)};
    EXPECT_EQ(Launch(), 1);
    ASSERT_EQ(fake.messageBoxes.size(), 1u);
    EXPECT_EQ(fake.messageBoxes[0].text.rfind(MSG_SPAWN_FAILED, 0), 0u);
}

TEST_F(ProcessAliasTest, WithTheFlagOffNothingOnDiskIsTouched)
{
    FakeSetProperty(PROP_PROCESS_ALIAS, "false");
    FakeAddFile(kAliasDir + "\\old.exe", 10);

    EXPECT_EQ(Program(), kJavaw);
    // The one query is the check that the runtime is present; the alias directory is not even
    // looked for.
    EXPECT_EQ(fake.statQueries, Names{kJavaw});
    EXPECT_TRUE(fake.madeDirs.empty());
    EXPECT_TRUE(fake.listings.empty());
    EXPECT_TRUE(fake.deletedFiles.empty());
    EXPECT_EQ(fake.copyAttempts, 0);
}

// Today's runtimes: javaw.exe imports jli.dll (and the C runtime, since Java
// 9) from its own bin. The copy starts only with them beside it.
class ProcessAliasImportsTest : public ProcessAliasTest {
protected:
    void SetUp() override
    {
        ProcessAliasTest::SetUp();
        FakeFind(kJavaw)->content = PeImage(true, {"jli.dll", "KERNEL32.dll", "VCRUNTIME140.dll", "USER32.dll"});
        FakeAddFile(kHome + "\\bin\\jli.dll", kJliSize);
        // Spelt unlike the import table's VCRUNTIME140.dll: the lookup in bin ignores case, and
        // the copy takes the imported spelling.
        FakeAddFile(kHome + "\\bin\\vcruntime140.dll", kCrtSize);
        FakeAddFile(kHome + "\\bin\\java.dll", 5000);   // not imported by javaw.exe
    }

    static constexpr int32_t kJliSize = 200000;
    static constexpr int32_t kCrtSize = 90000;
};

TEST_F(ProcessAliasImportsTest, TheDllsFromBinGoBesideTheCopy)
{
    const std::string alias = kAliasDir + "\\tool.exe";
    const Names today = {"VCRUNTIME140.dll", "jli.dll", "tool.exe"};
    // tool.exe is copied before its DLLs, so a DLL that fails leaves the copies already made in
    // the directory while the launch falls back to javaw.exe. An import table that cannot be read
    // ends the same way, with tool.exe alone. A name such as "..\bin\jli.dll" is refused, as it
    // would lead out of the alias directory.
    const OutcomeCase cases[] = {
        {"each DLL of bin that javaw.exe imports is copied, system DLLs are not", [] {}, alias, today},
        {"a DLL of the alias still in use with the source's size is reused",
         [] {
             FakeAddFile(kAliasDir + "\\tool.exe", kJavawSize).inUse = true;
             FakeAddFile(kAliasDir + "\\jli.dll", kJliSize).inUse = true;
         },
         alias, today},
        {"a stale DLL not in use is replaced and never deleted",
         [] { FakeAddFile(kAliasDir + "\\jli.dll", 7); }, alias, today},
        {"a DLL in use of another size: no alias",
         [] { FakeAddFile(kAliasDir + "\\jli.dll", kJliSize - 1).inUse = true; }, kJavaw, {"jli.dll", "tool.exe"}},
        {"a directory in a DLL's place: no alias",
         [] { FakeAddDir(kAliasDir + "\\VCRUNTIME140.dll"); }, kJavaw, today},
        {"an import table that cannot be read: no alias",
         [] { FakeFind(kJavaw)->content = "MZ"; }, kJavaw, {"tool.exe"}},
        {"an imported name that is a path: no alias",
         [] { FakeFind(kJavaw)->content = PeImage(false, {"..\\bin\\jli.dll"}); }, kJavaw, {"tool.exe"}},
        {"a PE32 javaw.exe (an i686 runtime) the same",
         [] { FakeFind(kJavaw)->content = PeImage(false, {"jli.dll", "VCRUNTIME140.dll"}); }, alias, today},
    };
    for (const OutcomeCase &c : cases) {
        SCOPED_TRACE(c.what);
        ExpectOutcome(c.setUp, c.program, c.aliasDirAfter, {"java.dll", "javaw.exe", "jli.dll", "vcruntime140.dll"});
        // A stale DLL is replaced by overwriting, so the names deleted here must all end in .exe.
        for (const std::string &deleted : fake.deletedFiles)
            EXPECT_EQ(deleted.substr(deleted.size() - 4), ".exe");
    }
}

TEST_F(ProcessAliasImportsTest, TheCopiesComeFromBinUnderTheImportedNames)
{
    EXPECT_EQ(Program(), kAliasDir + "\\tool.exe");
    // The program comes first, then the DLLs in import order. KERNEL32.dll and USER32.dll have no
    // file in bin and are left to the system; java.dll is in bin but not imported.
    EXPECT_EQ(fake.copies, (std::vector<std::pair<std::string, std::string>>{
                               {kJavaw, kAliasDir + "\\tool.exe"},
                               {kHome + "\\bin\\jli.dll", kAliasDir + "\\jli.dll"},
                               {kHome + "\\bin\\VCRUNTIME140.dll", kAliasDir + "\\VCRUNTIME140.dll"}}));
    EXPECT_EQ(FakeFind(kAliasDir + "\\jli.dll")->size, kJliSize);
}

// A runtime before Java 7 imports system DLLs only: one copy, nothing else
// written.
TEST_F(ProcessAliasTest, AJavawImportingOnlySystemDllsGetsOneCopy)
{
    FakeFind(kJavaw)->content = PeImage(false, {"KERNEL32.dll", "USER32.dll", "MSVCRT.dll"});

    EXPECT_EQ(Program(), kAliasDir + "\\tool.exe");
    // None of the three imported names has a file in bin, so nothing but the program is copied.
    EXPECT_EQ(fake.copyAttempts, 1);
    EXPECT_EQ(FakeList(kAliasDir), Names{"tool.exe"});
}

// Called directly, as PrepareLaunch calls it once RuntimePresent has
// confirmed the home.
void MakeAlias(const std::string &launcher, const std::string &home)
{
    // runtimePath is both input and output: it goes in as the home and ends as the program to
    // start, either the alias or the javaw.exe in bin.
    std::strcpy(launchState.runtimePath, home.c_str());
    ASSERT_EQ(RuntimePresent(launchState.runtimePath), 1);
    // The index of the last backslash tells the alias code where the launcher's file name begins.
    MakeProcessAlias(1, launcher.c_str(), (int)launcher.rfind('\\'), launchState.runtimePath,
                     sizeof launchState.runtimePath);
}

TEST(ProcessAliasPaths, APathTooLongForItsStorageFallsBackWithoutTouchingTheDisk)
{
    struct Case {
        size_t homeLength;
        std::string launcher;
        bool alias;
    } cases[] = {
        // home, "\tovemira-tmp\" and "tool.exe": 257 characters is the longest
        // program path that can still be started quoted.
        {235, kLauncher, true},
        {236, kLauncher, false},
        {243, kLauncher, false},
        {100, "C:\\" + std::string(200, 'n') + ".exe", false},
        {20, "C:\\" + std::string(200, 'n') + ".exe", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.homeLength);
        FakeReset();
        std::string home = "C:\\" + std::string(c.homeLength - 3, 'h');
        PlaceJavaw(home);
        fake.statQueries.clear();

        MakeAlias(c.launcher, home);
        std::string name = c.launcher.substr(c.launcher.rfind('\\') + 1);
        std::string program = c.alias ? home + "\\tovemira-tmp\\" + name : home + "\\bin\\javaw.exe";
        EXPECT_EQ(std::string(launchState.runtimePath), program);
        EXPECT_EQ(fake.madeDirs.size(), c.alias ? 1u : 0u);
        // RuntimePresent's, the directory's and the copy's (is it there already?)
        EXPECT_EQ(fake.statQueries.size(), c.alias ? 3u : 1u);
    }
}

TEST(ProcessAliasPaths, AListedNameTooLongToDeleteIsPassedOver)
{
    FakeReset();
    // The home has 203 characters, so the alias directory has 216. The 64-character file name
    // brings its path to 281, which is too long to delete and is skipped; a.exe, at 222, is still
    // cleared.
    std::string home = "C:\\" + std::string(200, 'h');
    PlaceJavaw(home);
    std::string aliasDir = home + "\\tovemira-tmp";
    FakeAddFile(aliasDir + "\\" + std::string(60, 'x') + ".exe", 10);
    FakeAddFile(aliasDir + "\\a.exe", 10);

    MakeAlias("C:\\t.exe", home);
    EXPECT_EQ(std::string(launchState.runtimePath), aliasDir + "\\t.exe");
    EXPECT_EQ(FakeList(aliasDir), (Names{"t.exe", std::string(60, 'x') + ".exe"}));
}

TEST(ProcessAliasPaths, TheAliasDirectoryLiesDirectlyUnderTheHome)
{
    // The first home is a jre inside a JDK: the directory goes into the jre itself, not beside it.
    // The second keeps its forward slash unchanged.
    struct Case {
        std::string home;
        std::string program;
    } cases[] = {
        {"C:\\jdk6\\jre", "C:\\jdk6\\jre\\tovemira-tmp\\tool.exe"},
        {"C:\\Apps\\Tool/jre", "C:\\Apps\\Tool/jre\\tovemira-tmp\\tool.exe"},
    };
    for (const Case &c : cases) {
        FakeReset();
        PlaceJavaw(c.home);
        MakeAlias(kLauncher, c.home);
        EXPECT_EQ(std::string(launchState.runtimePath), c.program);
        EXPECT_EQ(fake.madeDirs, Names{c.home + "\\tovemira-tmp"});
    }
}

} // namespace
