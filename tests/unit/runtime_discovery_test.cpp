// The wider search for an installed runtime (PROP_RUNTIME_SEARCH): every
// source of the table, both roots and both registry views, JAVA_HOME, the
// release file, numeric order, ties, and the reports of the launch.
#include "tests/unit/launch_fixture.h"

#include "runtime/runtime_discovery.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace {

using Hive = std::map<std::string, FakeKey>;

// Registry paths below the root, so the same constant serves HKLM and HKCU. In the source table
// these keys belong to row 4 (Eclipse Adoptium), row 3 (JavaSoft\JDK) and row 8 (Microsoft), which
// is what runtimeSource reports after a find.
const std::string kTemurin = "SOFTWARE\\Eclipse Adoptium\\JDK";
const std::string kOracleJdk = "SOFTWARE\\JavaSoft\\JDK";
const std::string kMicrosoft = "SOFTWARE\\Microsoft\\JDK";

Hive &Machine64() { return FakeHive(PLATFORM_MACHINE_ROOT, PLATFORM_VIEW_64); }
Hive &Machine32() { return FakeHive(PLATFORM_MACHINE_ROOT, PLATFORM_VIEW_32); }
// One accessor is enough for HKCU because both registry views share it, while HKLM needs one hive
// for each view.
Hive &User() { return FakeHive(PLATFORM_USER_ROOT, PLATFORM_VIEW_64); }

// A Temurin install: SOFTWARE\Eclipse Adoptium\JDK\<name>\hotspot\MSI, Path.
void Temurin(Hive &hive, const std::string &name, const std::string &home)
{
    // The home value does not sit in the version key but two levels below it, so a scan has to
    // open name plus "\hotspot\MSI" to read Path.
    FakeAddHomeValue(hive, kTemurin, name, "\\hotspot\\MSI", "Path", home);
}

// An Oracle 9+ install: SOFTWARE\JavaSoft\JDK\<name>, JavaHome.
void OracleJdk(Hive &hive, const std::string &name, const std::string &home)
{
    // The empty path below means that JavaHome is a value of the version key itself.
    FakeAddHomeValue(hive, kOracleJdk, name, "", "JavaHome", home);
}

// Writes a release file with two near misses around the wanted line. A reader that took
// JAVA_RUNTIME_VERSION would get 0.0.0, and one that matched only the prefix could take the date
// from JAVA_VERSION_DATE, so tests that expect `version` also prove that the right line was read.
void Release(const std::string &home, const std::string &version)
{
    FakeAddTextFile(home + "\\release",
                    "IMPLEMENTOR=\"Vendor\"\nJAVA_RUNTIME_VERSION=\"0.0.0\"\nJAVA_VERSION=\"" + version
                        + "\"\nJAVA_VERSION_DATE=\"2023-10-17\"\n");
}

// Tests of DiscoverRuntime alone, without a launch. A test registers installs in the fake hives or
// the environment, places the javaw.exe files, sets the window and then calls Find. Tests that
// loop over cases call FakeReset again at the top of each round, since SetUp runs once per test
// and installs left from an earlier case could win the next one.
class DiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override { FakeReset(); }

    // An empty ceiling leaves the window open at the top. An empty floor likewise sets no lower
    // bound.
    void Window(const std::string &floor, const std::string &ceiling = "") { SetVersionWindow(floor, ceiling); }

    // Gives the search's result code and the home it wrote. The code is 1 for a find, 0 for
    // nothing and DISCOVERY_JAVAW_MISSING when the fitting runtimes are all broken; in the last
    // two cases the home must still read "<unchanged>".
    std::pair<int, std::string> Find() { return RunSearch(DiscoverRuntime); }
};

// Each case is the sole install on the machine, so a find proves that its own key, subkey path and
// value name are in the table. The reported row number then shows which row matched.
TEST_F(DiscoveryTest, FindsARuntimeInEverySourceOfTheTable)
{
    // Each installer's layout, written out as the installers write it.
    struct Case {
        // `key` is the path under the root, `name` the version subkey, `below` the path from there
        // to the key that holds the home, and `value` the name of the value read there.
        std::string key, name, below, value;
        int32_t source;   // the table row it belongs to
    } cases[] = {
        {"SOFTWARE\\JavaSoft\\Java Runtime Environment", "1.8.0_392", "", "JavaHome", 1},
        {"SOFTWARE\\JavaSoft\\Java Development Kit", "1.8.0_392", "", "JavaHome", 2},
        {"SOFTWARE\\JavaSoft\\JDK", "17.0.9", "", "JavaHome", 3},
        {"SOFTWARE\\JavaSoft\\JRE", "9.0.4", "", "JavaHome", 3},
        {"SOFTWARE\\Eclipse Adoptium\\JDK", "17.0.9.9", "\\hotspot\\MSI", "Path", 4},
        {"SOFTWARE\\Eclipse Adoptium\\JDK", "17.0.9.9", "\\hotspot\\EXE", "Path", 4},
        {"SOFTWARE\\Eclipse Adoptium\\JRE", "17.0.9.9", "\\hotspot\\MSI", "Path", 4},
        {"SOFTWARE\\Eclipse Adoptium\\JRE", "17.0.9.9", "\\hotspot\\EXE", "Path", 4},
        {"SOFTWARE\\AdoptOpenJDK\\JDK", "11.0.12.7", "\\hotspot\\MSI", "Path", 5},
        {"SOFTWARE\\AdoptOpenJDK\\JRE", "11.0.12.7", "\\hotspot\\MSI", "Path", 5},
        {"SOFTWARE\\AdoptOpenJDK\\JDK", "11.0.12.7", "\\openj9\\MSI", "Path", 6},
        {"SOFTWARE\\AdoptOpenJDK\\JRE", "11.0.12.7", "\\openj9\\MSI", "Path", 6},
        {"SOFTWARE\\Eclipse Foundation\\JDK", "11.0.12.7", "\\hotspot\\MSI", "Path", 7},
        {"SOFTWARE\\Eclipse Foundation\\JRE", "11.0.12.7", "\\hotspot\\MSI", "Path", 7},
        {"SOFTWARE\\Microsoft\\JDK", "21.0.1.12", "\\hotspot\\MSI", "Path", 8},
        {"SOFTWARE\\Microsoft\\JDK", "21.0.1.12", "\\hotspot\\EXE", "Path", 8},
        {"SOFTWARE\\Semeru\\JDK", "17.0.8.1", "\\openj9\\MSI", "Path", 9},
        {"SOFTWARE\\Semeru\\JRE", "17.0.8.1", "\\openj9\\MSI", "Path", 9},
        {"SOFTWARE\\SapMachine\\JDK", "17.0.9", "", "JavaHome", 10},
        {"SOFTWARE\\SapMachine\\JRE", "17.0.9", "", "JavaHome", 10},
        {"SOFTWARE\\Azul Systems\\Zulu", "zulu-17", "", "InstallationPath", 11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key + "\\" + c.name + c.below);
        FakeReset();
        FakeAddHomeValue(Machine64(), c.key, c.name, c.below, c.value, "C:\\Runtime");
        PlaceJavaw("C:\\Runtime");
        Window("1.8");

        auto [found, home] = Find();
        EXPECT_EQ(found, 1);
        EXPECT_EQ(home, "C:\\Runtime");
        EXPECT_EQ(launchState.runtimeSource, c.source);
        // There is no release file in these cases, so the version falls back to the subkey name
        // and is kept as written, "zulu-17" included, although its number is what gets compared.
        EXPECT_STREQ(launchState.bestVersion, c.name.c_str());
        for (const FakeRegOpen &open : fake.registryOpens) {
            // The view bits vary with the hive being read, so they are masked off first. What
            // remains must be exactly 9 or 1; a request for any further right fails the case.
            uint32_t rights = open.access & ~(PLATFORM_VIEW_64 | PLATFORM_VIEW_32);
            EXPECT_TRUE(rights == 9u || rights == 1u) << open.path << ": access " << open.access;
        }
    }
    // The cases are more than the rows, because twins such as JDK and JRE or MSI and EXE share a
    // row. The distinct row numbers 1 to 11 must therefore equal RUNTIME_SOURCE_COUNT, and a row
    // added to the table fails here until it gets a case above.
    std::set<int32_t> rows;
    for (const Case &c : cases)
        rows.insert(c.source);
    EXPECT_EQ(rows.size(), (size_t)RUNTIME_SOURCE_COUNT) << "a row of the table without its layout here";
}

// The keys in the order the table gives them, written out as the installers
// write them: a row's JDK key before its JRE twin, and under each key the
// MSI path before its EXE twin (each path is one scan, which opens the key).
TEST_F(DiscoveryTest, OpensEveryKeyOfTheTableInOrderWithItsTwinsAfterIt)
{
    // An entry with two paths below stands for two scans of the same key. Microsoft\JDK with {msi,
    // exe} therefore expects four opens: the key, 17\hotspot\MSI, the key again, 17\hotspot\EXE.
    const std::string msi = "\\hotspot\\MSI", exe = "\\hotspot\\EXE", openj9 = "\\openj9\\MSI";
    const struct {
        std::string key;
        std::vector<std::string> below;
    } keys[] = {
        {"SOFTWARE\\JavaSoft\\Java Runtime Environment", {""}},
        {"SOFTWARE\\JavaSoft\\Java Development Kit", {""}},
        {"SOFTWARE\\JavaSoft\\JDK", {""}},
        {"SOFTWARE\\JavaSoft\\JRE", {""}},
        {"SOFTWARE\\Eclipse Adoptium\\JDK", {msi, exe}},
        {"SOFTWARE\\Eclipse Adoptium\\JRE", {msi, exe}},
        {"SOFTWARE\\AdoptOpenJDK\\JDK", {msi}},
        {"SOFTWARE\\AdoptOpenJDK\\JRE", {msi}},
        {"SOFTWARE\\AdoptOpenJDK\\JDK", {openj9}},
        {"SOFTWARE\\AdoptOpenJDK\\JRE", {openj9}},
        {"SOFTWARE\\Eclipse Foundation\\JDK", {msi}},
        {"SOFTWARE\\Eclipse Foundation\\JRE", {msi}},
        {"SOFTWARE\\Microsoft\\JDK", {msi, exe}},
        {"SOFTWARE\\Semeru\\JDK", {openj9}},
        {"SOFTWARE\\Semeru\\JRE", {openj9}},
        {"SOFTWARE\\SapMachine\\JDK", {""}},
        {"SOFTWARE\\SapMachine\\JRE", {""}},
        {"SOFTWARE\\Azul Systems\\Zulu", {""}},
    };
    // One version subkey under every key: each scan opens the key, then the
    // subkey's path below.
    std::vector<std::string> expected;
    // The two AdoptOpenJDK keys are listed twice, once for hotspot and once for openj9. The set
    // gives each key a single "17" subkey, while `expected` still gets the opens of both listings;
    // a second subkey would double the opens of each scan.
    std::set<std::string> added;
    for (const auto &k : keys) {
        // The home value is put in the version key itself even for rows that look further below.
        // Those deeper opens find nothing, but the attempt is recorded, and the attempt is what is
        // compared.
        if (added.insert(k.key).second)
            FakeAddHomeValue(Machine64(), k.key, "17", "", "JavaHome", "C:\\x");
        for (const std::string &below : k.below) {
            expected.push_back(k.key);
            expected.push_back(k.key + "\\17" + below);
        }
    }
    // 17 is below 99, so no install qualifies and the whole table has to be walked. The floor must
    // still be a readable version, because an unreadable one ends the search before the first
    // open.
    Window("99");

    Find();
    std::vector<std::string> opened;
    for (const FakeRegOpen &open : fake.registryOpens) {
        // The search also goes through HKCU and the 32-bit view. Keeping one root and one view
        // leaves a single pass over the table to compare.
        if (open.root == PLATFORM_MACHINE_ROOT && (open.access & PLATFORM_VIEW_64))
            opened.push_back(open.path);
    }
    EXPECT_EQ(opened, expected);
}

// As text "9" sorts after "11" and "17.0.9" after "17.0.10", so a string comparison would pick the
// wrong home in these cases. The window cases fix two more rules: 1.8 and 8 mean the same release,
// and a ceiling covers what lies under it, so 17 admits 17.0.9 but not 21.0.1.
TEST_F(DiscoveryTest, TakesTheGreatestVersionAsNumbers)
{
    struct Case {
        const char *what;
        std::vector<std::pair<std::string, std::string>> installs;   // JavaSoft\JDK name, home
        std::string floor, ceiling, chosen;                          // chosen "": none
    } cases[] = {
        {"11 beats 9", {{"9", "C:\\jdk9"}, {"11", "C:\\jdk11"}}, "1.8", "", "C:\\jdk11"},
        {"17 beats 11", {{"17", "C:\\jdk17"}, {"11", "C:\\jdk11"}}, "1.8", "", "C:\\jdk17"},
        {"17.0.10 beats 17.0.9", {{"17.0.10", "C:\\a"}, {"17.0.9", "C:\\b"}}, "17", "", "C:\\a"},
        {"floor 11 rejects 9", {{"9", "C:\\jdk9"}}, "11", "", ""},
        {"floor 1.8 admits 8", {{"1.8.0_392", "C:\\jdk8"}}, "1.8", "", "C:\\jdk8"},
        {"floor 8 admits 1.8.0_392", {{"1.8.0_392", "C:\\jdk8"}}, "8", "", "C:\\jdk8"},
        {"ceiling 17 admits 17.0.9, not 21", {{"21.0.1", "C:\\jdk21"}, {"17.0.9", "C:\\jdk17"}}, "11", "17",
         "C:\\jdk17"},
        {"a name without a number is passed over", {{"latest", "C:\\jdkx"}}, "", "", ""},
    };
    // No release files are written here, so the subkey names alone supply the versions.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeReset();
        for (const auto &[name, home] : c.installs) {
            OracleJdk(Machine64(), name, home);
            PlaceJavaw(home);
        }
        Window(c.floor, c.ceiling);

        auto [found, home] = Find();
        EXPECT_EQ(found, c.chosen.empty() ? 0 : 1);
        // A search that finds nothing must not touch the caller's home, hence the check for the
        // untouched text instead of an empty one.
        EXPECT_EQ(home, c.chosen.empty() ? "<unchanged>" : c.chosen);
    }
}

// By key names alone C:\misnamed would win with 21 against 17. Its release file makes it 11.0.21,
// which is still inside the window from 11, so it loses on comparison and not by being shut out.
TEST_F(DiscoveryTest, TheReleaseFileWinsOverTheKeyName)
{
    // Key names say 21 and 17; the release files say 11 and 17.
    OracleJdk(Machine64(), "21", "C:\\misnamed");
    Release("C:\\misnamed", "11.0.21");
    PlaceJavaw("C:\\misnamed");
    OracleJdk(Machine64(), "17", "C:\\jdk17");
    Release("C:\\jdk17", "17.0.9");
    PlaceJavaw("C:\\jdk17");
    Window("11");

    auto [found, home] = Find();
    EXPECT_EQ(found, 1);
    EXPECT_EQ(home, "C:\\jdk17");
    EXPECT_STREQ(launchState.bestVersion, "17.0.9");

    // Read the same way, a release file can also lift a runtime into the window.
    FakeReset();
    // The name 9 is below the floor 17 and the file's 21.0.1 is above it. A scan that rejected an
    // install by its key name before reading the release file would miss it.
    OracleJdk(Machine64(), "9", "C:\\jdk");
    Release("C:\\jdk", "21.0.1");
    PlaceJavaw("C:\\jdk");
    Window("17");
    EXPECT_EQ(Find(), std::make_pair(1, std::string("C:\\jdk")));
}

// The subkey is always named "11", so bestVersion tells whether the file was believed: a version
// from the file, or 11 when the file gave none. A runtime is found in every case; an unusable
// release file never disqualifies it.
TEST_F(DiscoveryTest, ReadsJavaVersionFromTheStartOfALineOfTheFirst4KB)
{
    // In the cut cases the filler, its newline and the 14 characters up to the opening quote
    // decide where the value starts. With 4079 fillers that is offset 4094, leaving room for just
    // "21" before 4096; with 4075 it is 4090, and the line's end still lies beyond. A value whose
    // end was not seen is not used, whereas the last line of a short file counts without its
    // newline.
    struct Case {
        const char *what;
        std::string release;
        std::string version;   // "" : the key name "11" is used
    } cases[] = {
        {"first line, no quotes", "JAVA_VERSION=17.0.1\n", "17.0.1"},
        {"CRLF lines", "IMPLEMENTOR=\"X\"\r\nJAVA_VERSION=\"17.0.2\"\r\nOS_NAME=\"Windows\"\r\n", "17.0.2"},
        {"last line without a newline", "A=1\nJAVA_VERSION=\"17.0.3\"", "17.0.3"},
        {"JAVA_VERSION_DATE is not it", "JAVA_VERSION_DATE=\"2023\"\n", ""},
        {"not at the start of a line", "XJAVA_VERSION=\"21\"\n", ""},
        {"no number in it", "JAVA_VERSION=\"unknown\"\n", ""},
        {"beyond the first 4 KB", std::string(4096, '#') + "\nJAVA_VERSION=\"21\"\n", ""},
        {"value cut by the 4 KB", std::string(4079, '#') + "\nJAVA_VERSION=\"21.0.1\"\n", ""},
        {"value cut inside by the 4 KB (21.0 of 21.0.1)", std::string(4075, '#') + "\nJAVA_VERSION=\"21.0.1\"\n",
         ""},
        {"empty file", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeReset();
        OracleJdk(Machine64(), "11", "C:\\jdk");
        FakeAddTextFile("C:\\jdk\\release", c.release);
        PlaceJavaw("C:\\jdk");
        // No bounds, so a version misread from the file would show up in bestVersion and not as a
        // missing runtime.
        Window("");

        EXPECT_EQ(Find().first, 1);
        EXPECT_STREQ(launchState.bestVersion, c.version.empty() ? "11" : c.version.c_str());
    }
}

// The four stored spellings must all come out as one home. In the third the quote follows the
// backslash, so trimming has to get through both kinds of character in turn and not just strip one
// kind once.
TEST_F(DiscoveryTest, TrimsTrailingBackslashesAndQuotesOfAHome)
{
    struct Case {
        std::string stored;
    } cases[] = {{"C:\\Program Files\\Temurin\\"}, {"C:\\Program Files\\Temurin\\\\"},
                 {"\"C:\\Program Files\\Temurin\\\""}, {"C:\\Program Files\\Temurin"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        FakeReset();
        Temurin(Machine64(), "17.0.9.9", c.stored);
        PlaceJavaw("C:\\Program Files\\Temurin");
        Window("11");

        EXPECT_EQ(Find(), std::make_pair(1, std::string("C:\\Program Files\\Temurin")));
        // The path asked about last must have a single backslash before bin. A leftover one would
        // give "Temurin\\bin" with a doubled separator.
        EXPECT_EQ(fake.statQueries.back(), "C:\\Program Files\\Temurin\\bin\\javaw.exe");
    }
}

// The broken runtime would win by version, 21 against 17, so each case shows that the failure of
// one candidate moves the search on to the next and does not end it.
TEST_F(DiscoveryTest, ABrokenRuntimeNeverBlocksAWorkingOne)
{
    struct Case {
        const char *what;
        std::function<void()> spoil;   // spoils the greater runtime, 21
    } cases[] = {
        {"no javaw.exe", [] { fake.files.erase(FakeKeyOf("C:\\jdk21\\bin\\javaw.exe")); }},
        {"no home value", [] { Machine64()[FakeKeyOf(kOracleJdk + "\\21")].values.clear(); }},
        {"version key does not open", [] { Machine64()[FakeKeyOf(kOracleJdk + "\\21")].openFails = true; }},
        {"home without a zero byte",
         [] { Machine64()[FakeKeyOf(kOracleJdk + "\\21")].values["JavaHome"] = "C:\\jdk21"; }},
        {"home too long", [] {
             // The zero byte is kept, so this case differs from the one before it: here the length
             // of 244 is at fault and not a missing end.
             Machine64()[FakeKeyOf(kOracleJdk + "\\21")].values["JavaHome"] = std::string(244, 'h') + '\0';
         }},
        {"the source key does not open, another one works", [] {
             // JavaSoft\JDK is row 3 and Eclipse Adoptium row 4, so a search that gave up at the
             // key that fails to open would never reach the working install.
             Machine64()[FakeKeyOf(kOracleJdk)].openFails = true;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeReset();
        OracleJdk(Machine64(), "21", "C:\\jdk21");
        PlaceJavaw("C:\\jdk21");
        Temurin(Machine64(), "17.0.9.9", "C:\\temurin17\\");
        PlaceJavaw("C:\\temurin17");
        // Must come after both installs: the lambdas edit or erase entries that have to exist
        // already, and registering 21 later would undo the damage.
        c.spoil();
        Window("11");

        EXPECT_EQ(Find(), std::make_pair(1, std::string("C:\\temurin17")));
    }
}

// The home alone would not tell where it was read, so the recorded opens are searched as well for
// the version key under the expected root with the expected view bit.
TEST_F(DiscoveryTest, FindsInstallsInEveryRootAndView)
{
    struct Case {
        const char *what;
        std::function<Hive &()> hive;
        int root;
        uint32_t view;
    } cases[] = {
        {"HKLM, 64-bit view", Machine64, PLATFORM_MACHINE_ROOT, PLATFORM_VIEW_64},
        {"HKLM, 32-bit view only", Machine32, PLATFORM_MACHINE_ROOT, PLATFORM_VIEW_32},
        {"HKCU only", User, PLATFORM_USER_ROOT, PLATFORM_VIEW_64},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeReset();
        Temurin(c.hive(), "17.0.9.9", "C:\\temurin17");
        PlaceJavaw("C:\\temurin17");
        Window("11");

        EXPECT_EQ(Find(), std::make_pair(1, std::string("C:\\temurin17")));
        bool opened = false;
        for (const FakeRegOpen &open : fake.registryOpens)
            opened |= open.root == c.root && (open.access & c.view) && open.path == kTemurin + "\\17.0.9.9\\hotspot\\MSI";
        EXPECT_TRUE(opened) << "the version key was not opened in its root and view";
    }
}

// A registry install can fall back on its subkey name for a version, but JAVA_HOME has no such
// name. Without a release file there is nothing to hold against the window, so the variable is
// passed over even though javaw.exe is there.
TEST_F(DiscoveryTest, JavaHomeIsTheLastSourceAndNeedsAReleaseFile)
{
    struct Case {
        const char *what;
        std::string variable;
        bool release;
        std::string chosen;   // "" : none
    } cases[] = {
        {"alone, with a release file", "C:\\jdk21", true, "C:\\jdk21"},
        {"quoted, trailing backslash", "\"C:\\jdk21\\\"", true, "C:\\jdk21"},
        {"without a release file", "C:\\jdk21", false, ""},
        {"not set", "", true, ""},
        {"longer than a home", std::string(300, 'j'), true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeReset();
        fake.environment["JAVA_HOME"] = c.variable;
        if (c.release)
            Release("C:\\jdk21", "21.0.1");
        PlaceJavaw("C:\\jdk21");
        Window("17");

        auto [found, home] = Find();
        EXPECT_EQ(found, c.chosen.empty() ? 0 : 1);
        EXPECT_EQ(home, c.chosen.empty() ? "<unchanged>" : c.chosen);
        // The table's rows are numbered from 1, so JAVA_HOME takes the number after the last row.
        if (found)
            EXPECT_EQ(launchState.runtimeSource, RUNTIME_SOURCE_COUNT + 1);
    }

    // On equal versions a registry install, found first, wins.
    FakeReset();
    fake.environment["JAVA_HOME"] = "C:\\jdk21";
    Release("C:\\jdk21", "21.0.1");
    PlaceJavaw("C:\\jdk21");
    FakeAddHomeValue(Machine64(), kMicrosoft, "21.0.1.12", "\\hotspot\\MSI", "Path", "C:\\ms21");
    Release("C:\\ms21", "21.0.1");
    PlaceJavaw("C:\\ms21");
    Window("17");
    EXPECT_EQ(Find().second, "C:\\ms21");
}

// All installs carry the name 17.0.9 and no release file, so their versions are equal and the
// first one found stays. The pairs together give the order of the search: HKLM 64-bit, HKCU, HKLM
// 32-bit, and the table order within each of them.
TEST_F(DiscoveryTest, EqualVersionsPreferThe64BitViewThenHklmThenTheTableOrder)
{
    struct Install {
        std::function<Hive &()> hive;
        std::string key, below, value, home;
    };
    const Install lm64 = {Machine64, kOracleJdk, "", "JavaHome", "C:\\lm64"};
    const Install lm32 = {Machine32, kOracleJdk, "", "JavaHome", "C:\\lm32"};
    const Install cu = {User, kOracleJdk, "", "JavaHome", "C:\\cu"};
    const Install temurin = {Machine64, kTemurin, "\\hotspot\\MSI", "Path", "C:\\temurin"};
    struct Case {
        const char *what;
        std::vector<Install> installs;   // the first one should win
    } cases[] = {
        {"64-bit view over 32-bit view", {lm64, lm32}},
        {"HKLM 64 over HKCU", {lm64, cu}},
        {"HKCU (shared by both views) over HKLM 32", {cu, lm32}},
        {"table order inside one root and view", {lm64, temurin}},
        {"table order: JavaSoft\\JDK before Eclipse Adoptium", {{Machine32, kOracleJdk, "", "JavaHome", "C:\\a"},
                                                                {Machine32, kTemurin, "\\hotspot\\MSI", "Path", "C:\\b"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each pair is registered in both orders, so a winner that merely happened to be
        // registered first fails one of the two rounds.
        for (int reversed = 0; reversed < 2; reversed++) {
            FakeReset();
            std::vector<Install> order = c.installs;
            if (reversed)
                std::reverse(order.begin(), order.end());   // the registry's own order does not matter
            for (const Install &i : order) {
                FakeAddHomeValue(i.hive(), i.key, "17.0.9", i.below, i.value, i.home);
                PlaceJavaw(i.home);
            }
            Window("11");
            EXPECT_EQ(Find().second, c.installs[0].home);
        }
    }
}

TEST_F(DiscoveryTest, TheSameHomeFromTwoKeysCountsOnce)
{
    // Temurin registers under its own key and, in HKCU, under JavaSoft\JDK too;
    // one with a trailing backslash, one in other letter cases.
    Temurin(Machine64(), "17.0.9.9", "C:\\Program Files\\Temurin\\jdk-17\\");
    OracleJdk(User(), "17", "C:\\PROGRAM FILES\\temurin\\JDK-17");
    Release("C:\\Program Files\\Temurin\\jdk-17", "17.0.9");
    PlaceJavaw("C:\\Program Files\\Temurin\\jdk-17");
    Window("11");

    EXPECT_EQ(Find(), std::make_pair(1, std::string("C:\\Program Files\\Temurin\\jdk-17")));
    EXPECT_EQ(launchState.runtimeSource, 4) << "the first finding, Eclipse Adoptium in HKLM, stands";
}

// JavaHome of this key names the kit's own folder, and its jre subfolder is preferred when it can
// be started. javaw.exe is placed in the kit's folder in both cases, so the result changes with
// the jre alone.
TEST_F(DiscoveryTest, ADevelopmentKitUnderTheOldKeyStartsFromJreOnlyWhenItHoldsJavaw)
{
    struct Case {
        const char *what;
        bool jreJavaw;
        std::string chosen;
    } cases[] = {{"jre holds javaw.exe", true, "C:\\jdk8\\jre"}, {"no jre", false, "C:\\jdk8"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeReset();
        FakeAddHomeValue(Machine64(), kJdkKey, "1.8.0_392", "", "JavaHome", "C:\\jdk8");
        PlaceJavaw("C:\\jdk8");
        if (c.jreJavaw)
            PlaceJavaw("C:\\jdk8\\jre");
        Window("1.8");
        EXPECT_EQ(Find(), std::make_pair(1, c.chosen));
    }
}

TEST_F(DiscoveryTest, OverLongSubkeyNamesArePassedOverWithoutEndingTheScan)
{
    // The name goes into the key's list directly, with no key behind it, and before the real
    // install is added. A scan that took the failure to fetch this name for the end of the list
    // would not get to 17.
    Machine64()[FakeKeyOf(kOracleJdk)].subkeys.push_back(std::string(200, '9'));
    OracleJdk(Machine64(), "17", "C:\\jdk17");
    PlaceJavaw("C:\\jdk17");
    Window("11");

    EXPECT_EQ(Find(), std::make_pair(1, std::string("C:\\jdk17")));
}

TEST_F(DiscoveryTest, NothingInTheWindowIsNotFoundAndOnlyBrokenOnesAreJavawMissing)
{
    struct Case {
        const char *what;
        std::string floor;
        bool javaw;
        int result;
    } cases[] = {
        {"no install at all", "11", false, 0},
        {"only below the floor", "21", true, 0},
        {"only below the floor, and broken", "21", false, 0},
        {"inside the window, but no javaw.exe", "11", false, DISCOVERY_JAVAW_MISSING},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeReset();
        // `what` is a C string, so comparing it with a literal directly would compare addresses;
        // the std::string makes it a comparison of text.
        if (c.what != std::string("no install at all")) {
            Temurin(Machine64(), "17.0.9.9", "C:\\temurin17");
            // The folder exists even when the runtime is broken, so the missing javaw.exe is the
            // one thing wrong with it.
            FakeAddDir("C:\\temurin17");
            if (c.javaw)
                PlaceJavaw("C:\\temurin17");
        }
        Window(c.floor);
        EXPECT_EQ(Find(), std::make_pair(c.result, std::string("<unchanged>")));
    }
}

// The launch with the flag set, and without it.
class DiscoveryLaunchTest : public LaunchTest {};

// Runs the whole launch, from the flag to the started process. The home is stored with a trailing
// backslash, which must be gone from the program path, and the launcher passes its own file to
// -jar followed by the caller's argument.
TEST_F(DiscoveryLaunchTest, WithTheFlagAModernRuntimeIsStarted)
{
    FakeSetProperty(PROP_VERSION_FLOOR, "1.8");
    FakeSetProperty(PROP_RUNTIME_SEARCH, "true");
    Temurin(User(), "17.0.9.9", "C:\\Users\\me\\Temurin\\");
    PlaceJavaw("C:\\Users\\me\\Temurin");

    EXPECT_EQ(Launch("x"), 0);
    EXPECT_TRUE(fake.messageBoxes.empty());
    ASSERT_EQ(fake.spawns.size(), 1u);
    EXPECT_EQ(fake.spawns[0].program, "C:\\Users\\me\\Temurin\\bin\\javaw.exe");
    EXPECT_EQ(fake.spawns[0].argumentLine, "-jar \"C:\\Apps\\Tool\\tool.exe\" x");
}

// Each outcome must end in one report and exit code 1. When nothing fits, the message carries the
// window as "11 - 17" and a page is opened; when a fitting runtime lacks javaw.exe, its own
// message appears and no page.
TEST_F(DiscoveryLaunchTest, WithTheFlagTheReportsAreTheSameAsWithout)
{
    struct Case {
        const char *what;
        bool install, javaw;
        std::string text;
        bool page;
    } cases[] = {
        {"nothing fits", false, false, std::string(MSG_VERSION_NOT_FOUND) + "11 - 17", true},
        {"found, but no javaw.exe", true, false, MSG_JAVAW_MISSING, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The reset also removes the launcher's file and properties, so these are put back before
        // each case.
        FakeReset();
        PlaceLauncher();
        FakeSetProperty(PROP_VERSION_FLOOR, "11");
        FakeSetProperty(PROP_VERSION_CEILING, "17");
        FakeSetProperty(PROP_RUNTIME_SEARCH, "true");
        if (c.install)
            Temurin(Machine64(), "17.0.9.9", "C:\\temurin17");

        EXPECT_EQ(Launch(), 1);
        ExpectOnlyReport(c.text, "Erro");
        EXPECT_EQ(fake.shellOpens.size(), c.page ? 1u : 0u);
    }
}

// The flag counts only as exactly "true", with no other letter case and no blanks. A fitting
// runtime is offered through Eclipse Adoptium and JAVA_HOME, so a launch that did the wider search
// anyway would succeed and fail the test.
TEST_F(DiscoveryLaunchTest, WithoutTheFlagOnlyTheTwoOldKeysAreRead)
{
    struct Case {
        const char *what;
        std::string flag;   // "" : not stored
    } cases[] = {{"flag missing", ""}, {"flag not exactly true", "True"}, {"flag with a blank", "true "}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeReset();
        PlaceLauncher();
        FakeSetProperty(PROP_VERSION_FLOOR, "1.8");
        if (!c.flag.empty())
            FakeSetProperty(PROP_RUNTIME_SEARCH, c.flag);
        Temurin(Machine64(), "17.0.9.9", "C:\\temurin17");
        PlaceJavaw("C:\\temurin17");
        fake.environment["JAVA_HOME"] = "C:\\temurin17";
        Release("C:\\temurin17", "17.0.9");

        EXPECT_EQ(Launch(), 1);
        ExpectOnlyReport(std::string(MSG_VERSION_NOT_FOUND) + "1.8", "Erro");
        // Two opens in all: no second view, no HKCU and no other key. The empty list of file reads
        // shows that the release file was not consulted either.
        ASSERT_EQ(fake.registryOpens.size(), 2u);
        EXPECT_EQ(fake.registryOpens[0].path, kJreKey);
        EXPECT_EQ(fake.registryOpens[1].path, kJdkKey);
        EXPECT_TRUE(fake.fileReads.empty());
    }
}

// ---- homes read wide, and the audit of the wider search

const std::u16string kLukaszJdk = u"C:\\Users\\\u0141ukasz\\AppData\\Local\\Programs\\jdk-17";
// Stands for the short name a volume may keep for the same folder. All its characters exist in the
// code page, so narrow calls can reach a folder whose long name they cannot spell.
const std::string kLukaszShort = "C:\\Users\\UKASZ~1\\AppData\\Local\\Programs\\jdk-17";

// A JavaSoft\JDK install whose home is stored as these UTF-16 units.
void WideOracleJdk(Hive &hive, const std::string &name, const std::u16string &home, uint32_t type = PLATFORM_REG_SZ)
{
    // Stores the home with its closing zero unit. A test that needs a value without one has to
    // overwrite the stored units afterwards.
    FakeAddWideHomeValue(hive, kOracleJdk, name, "", "JavaHome", home, type);
}

// A home is converted in steps: taken as it is when the code page can hold it, replaced by its
// short form when not, and passed over when the short form does not fit either. The same cases run
// for a registry home and for JAVA_HOME.
TEST_F(DiscoveryTest, AHomeIsReadWideAndReachedByItsAnsiOrShortForm)
{
    struct Case {
        const char *what;
        std::u16string home;        // as the registry or JAVA_HOME holds it
        std::u16string shortForm;   // u"" : the volume keeps no short name for it
        std::string chosen;         // the runtime home taken; "" : passed over
    } cases[] = {
        {"the code page holds it: as it is", u"C:\\Users\\Jos\u00e9\\jdk-17", u"", "C:\\Users\\Jos\xe9\\jdk-17"},
        {"outside the code page: its short form", kLukaszJdk, FakeWiden(kLukaszShort), kLukaszShort},
        {"outside the code page, no short form: passed over", kLukaszJdk, u"", ""},
        {"a short form outside the code page too: passed over", kLukaszJdk,
         u"C:\\Users\\\u0141UKASZ~1\\AppData\\Local\\Programs\\jdk-17", ""},
    };
    for (int javaHome = 0; javaHome < 2; javaHome++) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (javaHome ? ", JAVA_HOME" : ", HKCU"));
            FakeReset();
            if (javaHome)
                fake.environmentWide["JAVA_HOME"] = c.home;
            else
                WideOracleJdk(User(), "17", c.home);
            if (!c.shortForm.empty())
                fake.shortPaths[c.home] = c.shortForm;
            // The runtime lies where the narrow calls would reach it.
            std::string reached = c.chosen.empty() ? kLukaszShort : c.chosen;
            // When the home should be passed over, a working runtime is still placed at the short
            // path. A 0 then means that the search refused the home, not that nothing was there to
            // find.
            Release(reached, "17.0.9");
            PlaceJavaw(reached);
            Window("11");

            EXPECT_EQ(Find(), std::make_pair(c.chosen.empty() ? 0 : 1,
                                             c.chosen.empty() ? std::string("<unchanged>") : c.chosen));
            // A narrowing conversion puts '?' where a character has no counterpart, so a '?' in a
            // path that was read means that a lossy form of the home was used.
            for (const std::string &read : fake.fileReads)
                EXPECT_EQ(read.find('?'), std::string::npos) << "a path read with a character lost: " << read;
        }
    }
}

// Most cases differ in how the home is written or typed, while a working runtime waits at the
// place it could mean. An empty home and a relative one are treated differently: the empty one
// still counts as a runtime that lacks javaw.exe if its version fits, the relative one counts as
// nothing.
TEST_F(DiscoveryTest, AuditOfTheHomesRead)
{
    struct Case {
        const char *what;
        std::function<void()> install;   // registers the runtime at C:\jdk17 somehow
        int result;                      // DiscoverRuntime's result
    } cases[] = {
        {"REG_EXPAND_SZ is expanded",
         [] {
             fake.environment["ProgramFiles"] = "C:\\Program Files";
             WideOracleJdk(Machine64(), "17", u"%ProgramFiles%\\Java\\jdk-17", PLATFORM_REG_EXPAND_SZ);
         },
         1},
        {"REG_EXPAND_SZ naming an unset variable stays relative: passed over",
         [] { WideOracleJdk(Machine64(), "17", u"%NoSuchDir%\\Java\\jdk-17", PLATFORM_REG_EXPAND_SZ); }, 0},
        {"REG_SZ is not expanded",
         [] {
             // The variable is set although it must not be used. Expanding the text would lead to
             // the working runtime, so the result 0 shows that the value's type decides about
             // expansion.
             fake.environment["ProgramFiles"] = "C:\\Program Files";
             WideOracleJdk(Machine64(), "17", u"%ProgramFiles%\\Java\\jdk-17");
         },
         0},
        {"REG_MULTI_SZ is passed over",
         [] { WideOracleJdk(Machine64(), "17", u"C:\\Program Files\\Java\\jdk-17", 7); }, 0},
        {"REG_BINARY is passed over",
         [] { WideOracleJdk(Machine64(), "17", u"C:\\Program Files\\Java\\jdk-17", 3); }, 0},
        {"an empty home inside the window is a runtime without javaw.exe",
         [] { WideOracleJdk(Machine64(), "17", u""); }, DISCOVERY_JAVAW_MISSING},
        {"an empty home below the floor is nothing", [] { WideOracleJdk(Machine64(), "9", u""); }, 0},
        {"an empty home under the old development-kit key", [] {
             // This key has the extra look into a jre subfolder, so the empty home is tried here
             // as well: it must not turn into a path that starts at the jre.
             FakeAddWideHomeValue(Machine64(), kJdkKey, "17", "", "JavaHome", u"");
         }, DISCOVERY_JAVAW_MISSING},
        {"blanks around JAVA_HOME are trimmed",
         [] { fake.environment["JAVA_HOME"] = " \t\"C:\\Program Files\\Java\\jdk-17\\\" \t"; }, 1},
        {"a relative JAVA_HOME is passed over", [] { fake.environment["JAVA_HOME"] = "Java\\jdk-17"; }, 0},
        {"a JAVA_HOME from the current drive's root is passed over",
         [] { fake.environment["JAVA_HOME"] = "\\Program Files\\Java\\jdk-17"; }, 0},
        {"a relative registry home is passed over",
         [] { WideOracleJdk(Machine64(), "17", u"Java\\jdk-17"); }, 0},
        {"a home with forward slashes is absolute",
         [] { WideOracleJdk(Machine64(), "17", u"C:/Program Files/Java/jdk-17"); }, 1},
        {"a home without a zero unit is passed over", [] {
             // Registers the key first, then replaces the stored units with a good path that has
             // no closing zero, which the helper itself would have added.
             WideOracleJdk(Machine64(), "17", u"");
             Machine64()[FakeKeyOf(kOracleJdk + "\\17")].wideValues["JavaHome"] = u"C:\\Program Files\\Java\\jdk-17";
         }, 0},
    };
    const std::string home = "C:\\Program Files\\Java\\jdk-17";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeReset();
        c.install();
        // Both places get a working runtime, so a relative home that was wrongly accepted would be
        // found at the second and not fail unnoticed.
        for (const std::string &place : {home, std::string("C:\\Users\\start\\Java\\jdk-17")}) {
            // The second is where a home relative to the working directory leads.
            Release(place, "17.0.9");
            PlaceJavaw(place);
        }
        Window("11");

        auto [found, path] = Find();
        EXPECT_EQ(found, c.result);
        if (found == 1) {
            // A home with forward slashes is returned as it was stored, without conversion to
            // backslashes.
            EXPECT_TRUE(path == home || path == "C:/Program Files/Java/jdk-17") << path;
        } else {
            EXPECT_EQ(path, "<unchanged>");
        }
    }
}

// The name 11 is below the floor 17, so the runtime is found only if the file's version is read.
// With the three bytes of the mark left in place JAVA_VERSION would not stand at the start of its
// line, and 11 would count.
TEST_F(DiscoveryTest, AByteOrderMarkBeforeTheFirstLineOfTheReleaseFileIsSkipped)
{
    OracleJdk(Machine64(), "11", "C:\\jdk");
    FakeAddTextFile("C:\\jdk\\release", "\xEF\xBB\xBFJAVA_VERSION=\"17.0.9\"\r\nIMPLEMENTOR=\"X\"\r\n");
    PlaceJavaw("C:\\jdk");
    Window("17");

    EXPECT_EQ(Find().first, 1);
    EXPECT_STREQ(launchState.bestVersion, "17.0.9");
}

// An unreadable bound is not the same as no bound. If "abc" were taken for an empty ceiling, 17
// would be let in; if "1.2.3.4.5.6.7" were cut to its first numbers, 17 would lie above it. Both
// must give 0, while truly empty bounds admit it.
TEST_F(DiscoveryTest, AWindowBoundThatIsNoVersionLetsNothingIn)
{
    struct Case {
        const char *what;
        std::string floor, ceiling;
        int result;
    } cases[] = {
        {"floor in words", "seventeen", "", 0},
        {"floor of seven numbers", "1.2.3.4.5.6.7", "", 0},
        {"floor of ten digits", "1700000000", "", 0},
        {"ceiling in words", "11", "abc", 0},
        {"ceiling of ten digits", "11", "1700000000", 0},
        {"an empty floor and ceiling set no bound", "", "", 1},
        {"a floor with a name before its number reads the number", "jdk-11", "", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeReset();
        OracleJdk(Machine64(), "17", "C:\\jdk17");
        PlaceJavaw("C:\\jdk17");
        Window(c.floor, c.ceiling);

        EXPECT_EQ(Find().first, c.result);
        if (c.result == 0) {
            // The bounds are judged before the search starts, so a bad one costs no registry
            // access at all.
            EXPECT_TRUE(fake.registryOpens.empty()) << "a window nothing fits needs no search";
        }
    }
}

// HKCU and JAVA_HOME can be set without administrator rights, HKLM cannot, and an elevated
// launcher keeps to HKLM in both views. Each of the two user sources also runs unelevated, which
// shows that the install itself can be found and that elevation alone makes the difference.
TEST_F(DiscoveryTest, AnElevatedLauncherReadsNeitherHkcuNorJavaHome)
{
    struct Case {
        const char *what;
        std::function<void()> install;
        bool elevated;
        int result;
    } cases[] = {
        {"HKCU, standard user", [] { OracleJdk(User(), "17", "C:\\jdk17"); }, false, 1},
        {"HKCU, elevated", [] { OracleJdk(User(), "17", "C:\\jdk17"); }, true, 0},
        {"JAVA_HOME, standard user", [] { fake.environment["JAVA_HOME"] = "C:\\jdk17"; }, false, 1},
        {"JAVA_HOME, elevated", [] { fake.environment["JAVA_HOME"] = "C:\\jdk17"; }, true, 0},
        {"HKLM, elevated", [] { OracleJdk(Machine64(), "17", "C:\\jdk17"); }, true, 1},
        {"HKLM 32-bit view, elevated", [] { OracleJdk(Machine32(), "17", "C:\\jdk17"); }, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeReset();
        fake.elevated = c.elevated;
        c.install();
        // Written for all cases because JAVA_HOME counts only with a release file.
        Release("C:\\jdk17", "17.0.9");
        PlaceJavaw("C:\\jdk17");
        Window("11");

        EXPECT_EQ(Find().first, c.result);
        if (c.elevated) {
            for (const FakeRegOpen &open : fake.registryOpens)
                EXPECT_NE(open.root, PLATFORM_USER_ROOT) << open.path;
            // It is not enough to ignore the value: an elevated search must not read the
            // environment.
            EXPECT_TRUE(fake.environmentReads.empty());
        }
    }
}

// The registry holds the home with a trailing backslash, but the short name is kept for the path
// without it. The backslash must therefore be trimmed before the short form is asked for, or the
// lookup would find nothing.
TEST_F(DiscoveryLaunchTest, APerUserInstallUnderAProfileOutsideTheCodePageStartsByItsShortPath)
{
    FakeSetProperty(PROP_VERSION_FLOOR, "11");
    FakeSetProperty(PROP_RUNTIME_SEARCH, "true");
    FakeAddWideHomeValue(User(), kTemurin, "17.0.9.9", "\\hotspot\\MSI", "Path", kLukaszJdk + u"\\");
    fake.shortPaths[kLukaszJdk] = FakeWiden(kLukaszShort);
    Release(kLukaszShort, "17.0.9");
    PlaceJavaw(kLukaszShort);

    EXPECT_EQ(Launch(), 0);
    EXPECT_TRUE(fake.messageBoxes.empty());
    ASSERT_EQ(fake.spawns.size(), 1u);
    EXPECT_EQ(fake.spawns[0].program, kLukaszShort + "\\bin\\javaw.exe");
}

// The installed 17 would suit a reader who dropped the bad floor and kept the ceiling 21. The
// launch must report that no version fits instead, quoting the bounds as they are stored, so that
// the wrong property can be seen in the message.
TEST_F(DiscoveryLaunchTest, AnUnreadableBoundGivesTheVersionMessageAndThePage)
{
    FakeSetProperty(PROP_VERSION_FLOOR, "seventeen");
    FakeSetProperty(PROP_VERSION_CEILING, "21");
    FakeSetProperty(PROP_RUNTIME_SEARCH, "true");
    OracleJdk(Machine64(), "17", "C:\\jdk17");
    PlaceJavaw("C:\\jdk17");

    EXPECT_EQ(Launch(), 1);
    ExpectOnlyReport(std::string(MSG_VERSION_NOT_FOUND) + "seventeen - 21", "Erro");
    EXPECT_EQ(fake.shellOpens.size(), 1u);
}

// A home that names a drive but no root ("C:Java\jdk-17") is relative to
// that drive's current directory: passed over, as any relative home.
TEST_F(DiscoveryTest, ADriveRelativeHomeIsNotAbsolute)
{
    for (const char *home : {"C:Java\\jdk-17", "Java\\jdk-17", "\\Java\\jdk-17"}) {
        SCOPED_TRACE(home);
        FakeReset();
        OracleJdk(Machine64(), "17", home);
        // javaw.exe is placed under the very same relative path, so a search without the check for
        // an absolute home would find it. The result is 0 and not DISCOVERY_JAVAW_MISSING, because
        // such a home does not count as a runtime.
        PlaceJavaw(home);
        Window("11");
        EXPECT_EQ(Find().first, 0);
    }
}

// Every number counts: 17.0.4.1 is greater than 17.0.4, whichever comes first.
TEST_F(DiscoveryTest, AFourthVersionNumberDecides)
{
    for (bool smallerFirst : {true, false}) {
        SCOPED_TRACE(smallerFirst ? "17.0.4 first" : "17.0.4.1 first");
        FakeReset();
        const char *names[] = {"17.0.4", "17.0.4.1"};
        for (int i = 0; i < 2; i++) {
            const char *name = names[smallerFirst ? i : 1 - i];
            std::string home = std::string("C:\\jdk-") + name;
            OracleJdk(Machine64(), name, home);
            PlaceJavaw(home);
        }
        Window("11");
        EXPECT_EQ(Find(), std::make_pair(1, std::string("C:\\jdk-17.0.4.1")));
    }
}

} // namespace
