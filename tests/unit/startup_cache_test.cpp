// The startup cache (runtime/startup_cache.cpp): the archive's name, the
// options per runtime version, the folder in LOCALAPPDATA, the clean-up of
// older archives, and every reason to leave the start as without it.
#include "runtime/startup_cache.h"
#include "tests/unit/launch_fixture.h"

#include <algorithm>
#include <regex>
#include <vector>

namespace {

using Words = std::vector<std::string>;

const std::string kHome = "C:\\Apps\\Tool\\jre";
const std::string kLocal = "C:\\Users\\T\\AppData\\Local";
const std::string kCache = kLocal + "\\tool\\cache";
const std::string kJar = "-jar \"" + kLauncher + "\"";
const std::string kLogOff = "-Xlog:cds=off,cds+dynamic=off";
const std::string kDynamicMagic = "\xa8\xab\x0b\xf0";

class StartupCacheTest : public LaunchTest {
protected:
    void SetUp() override { Arrange(kLauncher); }

    // A launcher at `launcher` with property 102, a runtime 17 beside it and
    // LOCALAPPDATA set.
    static void Arrange(const std::string &launcher)
    {
        FakeReset();
        PlaceLauncher(launcher);
        FakeSetProperty(PROP_RUNTIME_DIR, "jre");
        FakeSetProperty(PROP_STARTUP_CACHE, "true");
        PlaceJavaw(kHome);
        FakeAddFile(kHome + "\\bin\\server\\classes.jsa", 14000000);
        Release("JAVA_VERSION=\"17.0.9\"\n");
        FakeAddDir(kLocal);
        fake.environment["LOCALAPPDATA"] = kLocal;
        FakeFind(launcher)->writeTime = 0x01db0000deadbeefull;
    }

    static void Release(const std::string &text) { FakeAddTextFile(kHome + "\\release", text); }

    // The archive's name for the launcher file as it is now.
    static std::string Name(const std::string &version = "17.0.9")
    {
        PlatformFileStamp stamp;
        EXPECT_EQ(PlatformFileStampOf(kLauncher.c_str(), &stamp), 1);
        char name[CACHE_NAME_SIZE];
        CacheArchiveName(name, kLauncher.c_str(), "C:\\Apps\\Tool/jre", version.c_str(), &stamp);
        return name;
    }

    // The one start's argument line.
    static std::string Started()
    {
        EXPECT_EQ(Launch(), 0);
        EXPECT_TRUE(fake.messageBoxes.empty());
        EXPECT_EQ(fake.spawns.size(), 1u);
        return fake.spawns.empty() ? std::string("<not started>") : fake.spawns.back().argumentLine;
    }

    static std::string Quoted(const std::string &word, const std::string &path)
    {
        return "-XX:" + word + "=\"" + path + "\"";
    }
};

TEST(StartupCacheHash, IsFnv1a32AndFoldsAsciiCapitalsWhenAsked)
{
    EXPECT_EQ(HashBytes(FNV_OFFSET, "", 0, 0), 0x811c9dc5u);
    EXPECT_EQ(HashBytes(FNV_OFFSET, "a", 1, 0), 0xe40c292cu);
    EXPECT_EQ(HashBytes(FNV_OFFSET, "foobar", 6, 0), 0xbf9cf968u);
    EXPECT_EQ(HashBytes(FNV_OFFSET, "C:\\A\xC4", 5, 1), HashBytes(FNV_OFFSET, "c:\\a\xC4", 5, 0));
    EXPECT_NE(HashBytes(FNV_OFFSET, "C:\\A", 4, 0), HashBytes(FNV_OFFSET, "c:\\a", 4, 0));
    EXPECT_NE(HashBytes(FNV_OFFSET, "\xC4", 1, 1), HashBytes(FNV_OFFSET, "\xE4", 1, 1));   // ASCII only
}

TEST(StartupCacheName, ChangesItsSecondHalfWithTheRuntimeOrTheFileAndItsFirstWithThePath)
{
    auto name = [](const char *path, const char *home, const char *version, uint32_t sizeLow, uint32_t timeLow) {
        PlatformFileStamp stamp = {timeLow, 0x01db0000, 0, sizeLow};
        char text[CACHE_NAME_SIZE];
        CacheArchiveName(text, path, home, version, &stamp);
        return std::string(text);
    };
    const std::string base = name("C:\\A\\t.exe", "C:\\jdk", "17.0.9", 100, 5);
    EXPECT_TRUE(std::regex_match(base, std::regex("[0-9a-f]{8}-[0-9a-f]{8}\\.jsa"))) << base;
    EXPECT_EQ(name("c:\\a\\T.EXE", "c:\\JDK", "17.0.9", 100, 5), base);   // case does not count in paths
    for (const std::string &changed : {name("C:\\A\\t.exe", "C:\\jdk2", "17.0.9", 100, 5),
                                       name("C:\\A\\t.exe", "C:\\jdk", "17.0.10", 100, 5),
                                       name("C:\\A\\t.exe", "C:\\jdk", "17.0.9", 101, 5),
                                       name("C:\\A\\t.exe", "C:\\jdk", "17.0.9", 100, 6)}) {
        EXPECT_EQ(changed.substr(0, 9), base.substr(0, 9));
        EXPECT_NE(changed, base);
    }
    EXPECT_NE(name("C:\\B\\t.exe", "C:\\jdk", "17.0.9", 100, 5).substr(0, 8), base.substr(0, 8));
}

TEST_F(StartupCacheTest, ChoosesTheOptionsByTheReleaseVersion)
{
    struct Case {
        const char *release;
        bool archiveThere;
        const char *words;   // "" none; else "write", "use" or "auto"
    } cases[] = {
        {"JAVA_VERSION=\"1.8.0_392\"\n", false, ""},
        {"JAVA_VERSION=\"12.0.2\"\n", false, ""},
        {"JAVA_VERSION=\"13\"\n", false, "write"},
        {"JAVA_VERSION=\"17.0.9\"\n", false, "write"},
        {"JAVA_VERSION=\"18.0.2\"\n", true, "use"},
        {"JAVA_VERSION=\"19\"\n", false, "auto"},
        {"IMPLEMENTOR=\"x\"\r\nJAVA_VERSION=\"21.0.1\"\r\n", true, "auto"},
        {"JAVA_VERSION=\"25\"\n", false, "auto"},
        {"IMPLEMENTOR=\"x\"\n", false, ""},
        {"JAVA_VERSION=\"zulu\"\n", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.release);
        SetUp();
        Release(c.release);
        std::string version = c.release;
        version = version.substr(version.find("JAVA_VERSION=\"") + 14);
        version = version.substr(0, version.find('"'));
        std::string archive = kCache + "\\" + Name(version);
        if (c.archiveThere)
            FakeAddTextFile(archive, kDynamicMagic + "rest");
        std::string expected = kJar;
        if (std::string(c.words) == "write")
            expected = kLogOff + " " + Quoted("ArchiveClassesAtExit", archive) + " " + kJar;
        else if (std::string(c.words) == "use")
            expected = kLogOff + " " + Quoted("SharedArchiveFile", archive) + " " + kJar;
        else if (std::string(c.words) == "auto")
            expected = kLogOff + " -XX:+AutoCreateSharedArchive " + Quoted("SharedArchiveFile", archive) + " " + kJar;
        EXPECT_EQ(Started(), expected);
        EXPECT_EQ(FakeExists(kCache), c.words[0] != '\0');
    }
}

TEST_F(StartupCacheTest, FollowsTheRuntimeOptionsAsOneWordEachInProcessToo)
{
    const std::string local = "C:\\Users\\A B\\AppData\\Local";
    FakeAddDir(local);
    fake.environment["LOCALAPPDATA"] = local;
    FakeSetProperty(PROP_RUNTIME_OPTIONS, "-Xmx64m");
    FakeSetProperty(PROP_IN_PROCESS, "true");
    FakeAddFile(kHome + "\\bin\\java.dll", 100000);
    FakeAddLibrary(kHome + "\\bin\\jli.dll");

    Launch();
    ASSERT_EQ(fake.jliCalls.size(), 1u);
    EXPECT_EQ(fake.jliCalls[0].argv, (Words{kLauncher, "-Xmx64m", kLogOff,
                                            "-XX:ArchiveClassesAtExit=" + local + "\\tool\\cache\\" + Name(), "-jar",
                                            kLauncher}));
    // The in-process decision and the cache both ask for the version.
    EXPECT_EQ(std::count_if(fake.fileReads.begin(), fake.fileReads.end(),
                            [](const std::string &path) { return FakeKeyOf(path) == FakeKeyOf(kHome + "\\release"); }),
              1)
        << "the release file is read once a start";
}

TEST_F(StartupCacheTest, TheFolderIsTheLauncherNameWithoutExeInAnyCase)
{
    Arrange("C:\\Apps\\Tool\\My.Tool.EXE");

    EXPECT_EQ(Launch(), 0);
    EXPECT_EQ(FakeList(kLocal), Words{"My.Tool"});
    EXPECT_NE(fake.spawns[0].argumentLine.find(kLocal + "\\My.Tool\\cache\\"), std::string::npos);
}

TEST_F(StartupCacheTest, OptionsThatLeaveNoRoomForTheRestAreDropped)
{
    // Room for the line's rest and 50 bytes more: not for the cache's words.
    const std::string options(PROP_OPTIONS_SIZE - 1 - 50 - kJar.size() - 6, 'x');
    FakeSetProperty(PROP_RUNTIME_OPTIONS, options);
    EXPECT_EQ(Launch("tail"), 0);
    EXPECT_TRUE(fake.messageBoxes.empty());
    ASSERT_EQ(fake.spawns.size(), 1u);
    EXPECT_EQ(fake.spawns[0].argumentLine, options + " " + kJar + " tail");
}

TEST_F(StartupCacheTest, WithoutThePropertyNothingOfItIsLookedAt)
{
    fake.properties.erase(PROP_STARTUP_CACHE);
    EXPECT_EQ(Started(), kJar);
    EXPECT_TRUE(fake.environmentReads.empty());
    EXPECT_TRUE(fake.madeDirs.empty());
    EXPECT_TRUE(fake.listings.empty());
    for (const std::string &path : fake.existsQueries)
        EXPECT_EQ(path.find("classes.jsa"), std::string::npos);
}

TEST_F(StartupCacheTest, ADamagedArchiveIsDeletedAndWrittenAfreshUnlessItCannotBe)
{
    const std::string archive = kCache + "\\" + Name();
    for (bool inUse : {false, true}) {
        SCOPED_TRACE(inUse);
        SetUp();
        FakeFile &file = FakeAddTextFile(archive, std::string(4, '\0') + "body");
        file.readOnly = true;   // as the runtime writes it
        file.inUse = inUse;
        std::string line = Started();
        if (inUse) {
            EXPECT_EQ(line, kJar);
            EXPECT_TRUE(FakeExists(archive));
        } else {
            EXPECT_EQ(line, kLogOff + " " + Quoted("ArchiveClassesAtExit", archive) + " " + kJar);
            EXPECT_FALSE(FakeExists(archive));
        }
    }
}

TEST_F(StartupCacheTest, AFirstStartDeletesThisLauncherPathsOlderArchivesOnly)
{
    const std::string name = Name();
    const std::string prefix = kCache + "\\" + name.substr(0, 9);
    FakeAddTextFile(prefix + "00000001.jsa", kDynamicMagic).readOnly = true;
    FakeAddTextFile(prefix + "00000002.jsa", kDynamicMagic).inUse = true;
    FakeAddTextFile(kCache + "\\0badc0de-00000003.jsa", kDynamicMagic);   // another install's
    FakeAddTextFile(kCache + "\\notes.txt", "mine");

    Started();
    EXPECT_EQ(FakeList(kCache), (Words{"0badc0de-00000003.jsa", name.substr(0, 9) + "00000002.jsa", "notes.txt"}));

    // With the archive there, nothing is listed.
    FakeAddTextFile(kCache + "\\" + name, kDynamicMagic);
    fake.listings.clear();
    fake.spawns.clear();
    EXPECT_EQ(Started(), kLogOff + " " + Quoted("SharedArchiveFile", kCache + "\\" + name) + " " + kJar);
    EXPECT_TRUE(fake.listings.empty());
}

TEST_F(StartupCacheTest, LeavesTheStartAsWithoutItWhenTheCacheCannotServe)
{
    struct Case {
        const char *name;
        void (*arrange)();
        bool folderLooked;   // LOCALAPPDATA read
        std::string options = "";
    } cases[] = {
        {"elevated", [] { fake.elevated = true; }, false},
        {"no base archive", [] { fake.files.erase(FakeKeyOf(kHome + "\\bin\\server\\classes.jsa")); }, false},
        {"no release", [] { fake.files.erase(FakeKeyOf(kHome + "\\release")); }, false},
        {"-Xshare:off", [] {}, false, "-Xmx1g -Xshare:off"},
        {"SharedArchiveFile", [] {}, false, "-XX:SharedArchiveFile=a.jsa"},
        {"ArchiveClassesAtExit", [] {}, false, "-XX:ArchiveClassesAtExit=a"},
        {"SharedSpaces", [] {}, false, "-XX:-UseSharedSpaces"},
        {"LOCALAPPDATA unset", [] { fake.environment.clear(); }, true},
        {"LOCALAPPDATA relative", [] { fake.environment["LOCALAPPDATA"] = "AppData\\Local"; }, true},
        {"LOCALAPPDATA with ;", [] {
             fake.environment["LOCALAPPDATA"] = "C:\\a;b";
             FakeAddDir("C:\\a;b");
         }, true},
        {"LOCALAPPDATA too long", [] {
             std::string longDir = "C:\\" + std::string(240, 'd');
             fake.environment["LOCALAPPDATA"] = longDir;
             FakeAddDir(longDir);
         }, true},
        {"folder not made", [] { fake.mkdirFails = true; }, true},
        {"a file in the folder's place", [] { FakeAddTextFile(kLocal + "\\tool", "a file"); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.arrange();
        if (!c.options.empty())
            FakeSetProperty(PROP_RUNTIME_OPTIONS, c.options);
        EXPECT_EQ(Started(), c.options.empty() ? kJar : c.options + " " + kJar);
        bool read = false;
        for (const std::string &name : fake.environmentReads)
            read |= name == "LOCALAPPDATA";
        EXPECT_EQ(read, c.folderLooked);
        if (!c.folderLooked)
            EXPECT_TRUE(fake.madeDirs.empty());
    }
}

}   // namespace
