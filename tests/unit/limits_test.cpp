// Values at and beyond the launcher's fixed storage: the longest of each is
// taken whole, one more character is refused with a message and exit code 1,
// and nothing is ever cut silently or written past a buffer.
#include "tests/unit/launch_fixture.h"

#include <functional>

namespace {

// Drives each stored value to its longest accepted length and one step past it, through tables of
// cases that RunLimitCases plays on a fresh fake machine. A case either starts the runtime without
// a message or names the item that the single report must mention. Lengths of joined paths include
// the launcher's directory and the slash, 13 characters for the default launcher, so the tables
// subtract kDirPart to hit a total exactly.
const std::string kTitle = "Tool";
const size_t kDirPart = std::string("C:\\Apps\\Tool/").size();   // launcher directory and "/"

// A launcher path of exactly `length` characters.
std::string LauncherOfLength(size_t length)
{
    // For 259 this gives 8 characters of directory, 247 of n and 4 of extension. The length must
    // be at least 12, as the unsigned subtraction would wrap below that.
    std::string dir = "C:\\Apps\\";
    return dir + std::string(length - dir.size() - 4, 'n') + ".exe";
}

// An installed runtime that satisfies the floor "1.4".
void PlaceInstalledRuntime()
{
    // Cases call this when they need a launch that would succeed but for the value under test, so
    // that a refusal can only come from that value.
    FakeSetProperty(PROP_VERSION_FLOOR, "1.4");
    FakeAddVersion(kJreKey, "1.6", "C:\\Java\\jre6");
    PlaceJavaw("C:\\Java\\jre6");
}

struct LimitCase {
    const char *what;
    std::function<void()> setUp;
    const char *refusedItem;   // null: the launch starts
};

void RunLimitCases(const LimitCase *cases, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        const LimitCase &c = cases[i];
        SCOPED_TRACE(c.what);
        FakeReset();
        PlaceLauncher();
        FakeSetProperty(PROP_ERROR_TITLE, kTitle);
        // Runs after the default launcher and title are in place, so a case can replace either, as
        // the launcher path cases do.
        c.setUp();

        if (c.refusedItem == nullptr) {
            EXPECT_EQ(Launch(), 0);
            EXPECT_TRUE(fake.messageBoxes.empty());
            EXPECT_EQ(fake.spawns.size(), 1u);
        } else {
            EXPECT_EQ(Launch(), 1);
            // The launcher's path is checked before the title can be read from its file, so this
            // one refusal appears under Erro although a title is stored.
            bool beforeTitle = c.refusedItem == MSG_ITEM_EXE_PATH;
            ExpectOnlyReport(TooLongText(c.refusedItem), beforeTitle ? "Erro" : kTitle);
            // A refusal must come before the launch has copied a file or made a directory.
            EXPECT_TRUE(fake.copies.empty());
            EXPECT_TRUE(fake.madeDirs.empty());
        }
    }
}

TEST(Limits, TheLongestValuesAreTakenWhole)
{
    const LimitCase cases[] = {
        {"launcher path of 259", [] {
             PlaceLauncher(LauncherOfLength(259));
             PlaceInstalledRuntime();
         }, nullptr},
        {"working directory of 259", [] {
             // 259 - 13 = 246 characters of value. The directory is not placed on the machine,
             // which does not stop a launch.
             FakeSetProperty(PROP_WORK_DIR, std::string(259 - kDirPart, 'w'));
             PlaceInstalledRuntime();
         }, nullptr},
        {"runtime home of 243", [] {
             // The limit for the home is lower than 259 because \bin\javaw.exe adds 14 characters
             // and the quotes around the program 2 more: 243 + 16 = 259.
             std::string dir(243 - kDirPart, 'r');
             FakeSetProperty(PROP_RUNTIME_DIR, dir);
             PlaceJavaw("C:\\Apps\\Tool/" + dir);
         }, nullptr},
        {"floor and ceiling of 127", [] {
             // Floor, ceiling and installed version share one text of 127 characters, so both
             // bounds are filled to their limit in a single launch.
             std::string version(127, '9');
             FakeSetProperty(PROP_VERSION_FLOOR, version);
             FakeSetProperty(PROP_VERSION_CEILING, version);
             FakeAddVersion(kJreKey, version, "C:\\Java\\jre9");
             PlaceJavaw("C:\\Java\\jre9");
         }, nullptr},
        {"application arguments of 1023", [] {
             FakeSetProperty(PROP_APP_ARGS, std::string(1023, 'a'));
             PlaceInstalledRuntime();
         }, nullptr},
    };
    RunLimitCases(cases, std::size(cases));
}

TEST(Limits, LongerValuesAreRefusedWithAMessageAndExitOne)
{
    const LimitCase cases[] = {
        {"launcher path filling all 260 bytes", [] {
             PlaceLauncher(LauncherOfLength(260));
             PlaceInstalledRuntime();
         }, MSG_ITEM_EXE_PATH},
        {"launcher path far longer", [] {
             PlaceLauncher(LauncherOfLength(400));
             PlaceInstalledRuntime();
         }, MSG_ITEM_EXE_PATH},
        {"working directory value of 260", [] {
             // Here the value alone is too long; the next case has a value of 247 that fits by
             // itself and passes the limit only when joined to the 13 characters before it.
             FakeSetProperty(PROP_WORK_DIR, std::string(260, 'w'));
             PlaceInstalledRuntime();
         }, MSG_ITEM_WORK_DIR},
        {"working directory joined to 260", [] {
             FakeSetProperty(PROP_WORK_DIR, std::string(260 - kDirPart, 'w'));
             PlaceInstalledRuntime();
         }, MSG_ITEM_WORK_DIR},
        {"working directory without a NUL", [] {
             // The raw form stores the four bytes with no terminator. The value is refused
             // although it is short, and reported as too long.
             FakeSetRawProperty(PROP_WORK_DIR, "data");
             PlaceInstalledRuntime();
         }, MSG_ITEM_WORK_DIR},
        {"runtime directory value of 260", [] {
             FakeSetProperty(PROP_RUNTIME_DIR, std::string(260, 'r'));
             PlaceInstalledRuntime();
         }, MSG_ITEM_RUNTIME_DIR},
        {"runtime home of 244", [] {
             // One more than the longest home: 244 + 14 + 2 = 260. The runtime is present, so only
             // the length can stop the launch.
             std::string dir(244 - kDirPart, 'r');
             FakeSetProperty(PROP_RUNTIME_DIR, dir);
             PlaceJavaw("C:\\Apps\\Tool/" + dir);
         }, MSG_ITEM_RUNTIME_DIR},
        {"runtime directory without a NUL", [] {
             FakeSetRawProperty(PROP_RUNTIME_DIR, "jre");
             PlaceJavaw("C:\\Apps\\Tool/jre");
         }, MSG_ITEM_RUNTIME_DIR},
        {"floor of 128", [] {
             // The runtime goes first because placing it sets the floor to 1.4, which would
             // overwrite the long floor if the order were turned round.
             PlaceInstalledRuntime();
             FakeSetProperty(PROP_VERSION_FLOOR, std::string(128, '1'));
         }, MSG_ITEM_VERSION_FLOOR},
        {"ceiling of 128", [] {
             PlaceInstalledRuntime();
             FakeSetProperty(PROP_VERSION_CEILING, std::string(128, '9'));
         }, MSG_ITEM_VERSION_CEILING},
        {"application arguments of 1024", [] {
             FakeSetProperty(PROP_APP_ARGS, std::string(1024, 'a'));
             PlaceInstalledRuntime();
         }, MSG_ITEM_APP_ARGS},
        {"runtime options of 2048", [] {
             FakeSetProperty(PROP_RUNTIME_OPTIONS, std::string(2048, 'o'));
             PlaceInstalledRuntime();
         }, MSG_ITEM_RUNTIME_OPTIONS},
        {"runtime options without a NUL", [] {
             FakeSetRawProperty(PROP_RUNTIME_OPTIONS, "-Xmx1g");
             PlaceInstalledRuntime();
         }, MSG_ITEM_RUNTIME_OPTIONS},
    };
    RunLimitCases(cases, std::size(cases));
}

TEST(Limits, AWorkingDirectoryTooLongChangesNothing)
{
    FakeReset();
    PlaceLauncher();
    FakeSetProperty(PROP_WORK_DIR, std::string(260 - kDirPart, 'w'));

    EXPECT_EQ(Launch(), 1);
    // The joined path is refused whole: no shortened text is left in the state, and the current
    // directory is still the one the launch began in.
    EXPECT_STREQ(launchState.workDir, "");
    EXPECT_EQ(fake.currentDirectory, "c:\\users\\start");
}

} // namespace
