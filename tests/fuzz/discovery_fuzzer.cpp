// The wider runtime search (DiscoverRuntime) over any registry layout of the
// table's sources in both roots and views, any home value (any type, any
// UTF-16 units, with or without its zero unit, quoted, relative, empty,
// with %NAME%s), short forms or none, release files of any bytes, JAVA_HOME,
// an elevated token or not, and any version window. Checked against the
// rules that hold whatever the layout: every key closed, nothing written but
// the search's own fields, a home found holds bin\javaw.exe and fits, its
// version lies inside the window, a failed search leaves runtimePath alone,
// an elevated launcher reads neither HKEY_CURRENT_USER nor JAVA_HOME, and a
// bound that is no version lets nothing in.
#include "fuzz_support.h"

#include "core/paths.h"
#include "runtime/java_version.h"
#include "runtime/runtime_discovery.h"
#include "tests/unit/fake_platform.h"

#include <cctype>

namespace {

// The fake registry's keys are lower case.
std::string Lower(std::string s)
{
    for (char &c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

// A handful of homes, so that several installs share one.
const int kHomes = 4;

// Version-like texts come up more often than random ones.
std::string ConsumeVersion(FuzzedDataProvider &input)
{
    static const char *const kVersions[] = {"", "1.8", "1.8.0_392", "11", "11.0.21", "17", "17.0.9+9", "21.0.1.12",
                                            "zulu-17", "9", "seventeen", "1.2.3.4.5.6.7", "1700000000"};
    if (input.ConsumeBool())
        return kVersions[input.ConsumeIntegralInRange<size_t>(0, sizeof kVersions / sizeof kVersions[0] - 1)];
    return ConsumeText(input, 20);
}

// UTF-16 text: mostly path characters, now and then any unit (beyond the
// fake's Latin-1 code page, or a zero).
std::u16string ConsumeWide(FuzzedDataProvider &input, size_t maxLength)
{
    static const char16_t kPieces[] = u"C:\\/\" \t%.jJ\u0141\u00e9~1";
    size_t length = input.ConsumeIntegralInRange<size_t>(0, maxLength);
    std::u16string text;
    for (size_t i = 0; i < length && input.remaining_bytes() > 0; i++)
        text += input.ConsumeBool() ? kPieces[input.ConsumeIntegralInRange<size_t>(0, sizeof kPieces / 2 - 2)]
                                    : input.ConsumeIntegral<char16_t>();
    return text;
}

// The narrow name of a wide text in the fake's code page, for placing files.
std::string Narrowed(const std::u16string &wide)
{
    std::string narrow;
    for (char16_t unit : wide)
        narrow += unit > 0xFF ? '?' : (char)unit;
    return narrow;
}

struct Home {
    std::u16string wide;   // as a value or JAVA_HOME holds it
};

void PlaceHome(FuzzedDataProvider &input, Home &home)
{
    switch (input.ConsumeIntegralInRange(0, 5)) {
    case 0:
        home.wide = ConsumeWide(input, 300);
        break;
    case 1:
        home.wide = u"%Base%\\jdk";
        fake.environmentWide["Base"] = input.ConsumeBool() ? u"C:\\Java" : ConsumeWide(input, 30);
        break;
    case 2:
        home.wide = u"";
        break;
    default:
        home.wide = u"C:\\Users\\" + ConsumeWide(input, 12) + u"\\jdk";
        break;
    }
    std::u16string place = home.wide;
    if (input.ConsumeBool()) {
        // A short form, maybe itself outside the code page.
        std::u16string shortForm = u"C:\\SHORT~" + ConsumeWide(input, 3);
        fake.shortPaths[place] = shortForm;
        place = shortForm;
    }
    std::string narrow = Narrowed(place);
    if (input.ConsumeBool())
        FakeAddFile(narrow + "\\bin\\javaw.exe", 1000);
    if (input.ConsumeBool())
        FakeAddTextFile(narrow + "\\release",
                        (input.ConsumeBool() ? "\xEF\xBB\xBF" : "") + std::string("JAVA_VERSION=\"")
                            + ConsumeVersion(input) + "\"\n" + input.ConsumeRandomLengthString(64));
    if (input.ConsumeBool())
        FakeAddFile(narrow + "\\jre\\bin\\javaw.exe", 1000);
}

void AddInstall(FuzzedDataProvider &input, const Home *homes)
{
    static const int kRoots[3][2] = {{PLATFORM_MACHINE_ROOT, (int)PLATFORM_VIEW_64},
                                     {PLATFORM_MACHINE_ROOT, (int)PLATFORM_VIEW_32},
                                     {PLATFORM_USER_ROOT, (int)PLATFORM_VIEW_64}};
    const int *root = kRoots[input.ConsumeIntegralInRange(0, 2)];
    const RuntimeSource &row = RUNTIME_SOURCES[input.ConsumeIntegralInRange(0, RUNTIME_SOURCE_COUNT - 1)];
    int twin = row.keys[1] != 0 && input.ConsumeBool();
    std::string key = std::string("SOFTWARE\\") + row.vendor + RUNTIME_KEYS[row.keys[twin]];
    int below = row.below[row.below[1] != 0 && input.ConsumeBool()];
    std::string value;
    for (const char16_t *p = RUNTIME_HOME_VALUES[row.value]; *p; p++)
        value += (char)*p;
    std::string name = ConsumeVersion(input);
    std::replace(name.begin(), name.end(), '\\', '.');
    if (input.ConsumeIntegralInRange(0, 15) == 0)
        name = std::string(200, '9');
    static const uint32_t kTypes[] = {PLATFORM_REG_SZ, PLATFORM_REG_EXPAND_SZ, 3, 4, 7};
    uint32_t type = kTypes[input.ConsumeIntegralInRange(0, 4)];
    auto &hive = FakeHive(root[0], (uint32_t)root[1]);
    FakeAddWideHomeValue(hive, key, name, RUNTIME_BELOW[below], value, homes[input.ConsumeIntegralInRange(0, kHomes - 1)].wide,
                         type);
    if (input.ConsumeIntegralInRange(0, 7) == 0) {
        // Stored without its zero unit.
        std::u16string &stored = hive[Lower(key + "\\" + name + RUNTIME_BELOW[below])].wideValues[value];
        stored.pop_back();
    }
}

// A bound the search reads: empty (no bound) or a version.
bool Readable(const char *text, JavaVersion *version)
{
    return ParseJavaVersion(text, version) || text[0] == '\0';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    FakeReset();
    std::string floor = ConsumeVersion(input);
    std::string ceiling = ConsumeVersion(input);
    fake.elevated = input.ConsumeBool();
    Home homes[kHomes];
    for (Home &home : homes)
        PlaceHome(input, home);
    int installs = input.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < installs; i++)
        AddInstall(input, homes);
    if (input.ConsumeBool())
        fake.environmentWide["JAVA_HOME"] = homes[input.ConsumeIntegralInRange(0, kHomes - 1)].wide;
    std::string before = ConsumeText(input, 259);

    StateGuard guard;
    std::strcpy(launchState.versionFloor, floor.c_str());
    std::strcpy(launchState.versionCeiling, ceiling.c_str());
    std::strcpy(launchState.runtimePath, before.c_str());
    guard.Snapshot();
    guard.Allow(launchState.runtimePath, sizeof launchState.runtimePath);
    guard.Allow(launchState.bestVersion, sizeof launchState.bestVersion);
    guard.Allow(&launchState.runtimeSource, sizeof launchState.runtimeSource);
    guard.Allow(&launchState.fileStatus, sizeof launchState.fileStatus);

    int found = DiscoverRuntime(launchState.runtimePath, sizeof launchState.runtimePath);
    guard.Verify("DiscoverRuntime");

    FuzzCheck(fake.openKeys == 0, "every key opened is closed");
    FuzzCheck(found == 1 || found == 0 || found == DISCOVERY_JAVAW_MISSING, "one of the three results");
    FuzzCheck(Terminated(launchState.runtimePath, sizeof launchState.runtimePath), "runtimePath stays terminated");
    JavaVersion low, high, version;
    bool window = Readable(floor.c_str(), &low) && Readable(ceiling.c_str(), &high);
    if (!window)
        FuzzCheck(found == 0 && fake.registryOpens.empty(), "a bound that is no version lets nothing in");
    if (fake.elevated) {
        for (const FakeRegOpen &open : fake.registryOpens)
            FuzzCheck(open.root != PLATFORM_USER_ROOT, "an elevated launcher does not read HKEY_CURRENT_USER");
        // (A machine-wide REG_EXPAND_SZ home may name it: the administrator's choice.)
        bool named = false;
        for (const Home &home : homes)
            named |= home.wide.find(u"JAVA_HOME") != std::u16string::npos;
        FuzzCheck(named || std::count(fake.environmentReads.begin(), fake.environmentReads.end(), "JAVA_HOME") == 0,
                  "an elevated launcher does not read JAVA_HOME");
    }
    if (found == 1) {
        FuzzCheck(std::strlen(launchState.runtimePath) <= RUNTIME_HOME_MAX, "the home leaves room for its program");
        FuzzCheck(RuntimePresent(launchState.runtimePath), "the home found holds bin\\javaw.exe");
        FuzzCheck(ParseJavaVersion(launchState.bestVersion, &version), "bestVersion is a version");
        FuzzCheck(JavaVersionInWindow(&version, &low, &high), "bestVersion lies inside the window");
        FuzzCheck(launchState.runtimeSource >= 1 && launchState.runtimeSource <= RUNTIME_SOURCE_COUNT + 1,
                  "runtimeSource names a source");
    } else {
        FuzzCheck(before == launchState.runtimePath, "a failed search leaves runtimePath as it was");
    }
    return 0;
}
