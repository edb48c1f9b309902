// The installed-runtime search with any subkey names and any "JavaHome"
// data under both version keys, and any version window. The result is
// checked against the rule: the greatest name inside the window (byte
// order, the runtime-environment key winning ties), its home read whole or
// the search failing, every key closed, nothing written but the search's
// own fields.
#include "fuzz_support.h"

#include "launcher/launcher.h"
#include "runtime/installed_runtime.h"
#include "tests/unit/fake_platform.h"

#include <cctype>

namespace {

const char *const kRoots[2] = {"SOFTWARE\\JavaSoft\\Java Runtime Environment",
                               "SOFTWARE\\JavaSoft\\Java Development Kit"};
const size_t kNameBuffer = 1024;   // the scan's name buffer, in characters

std::string Lower(std::string s)
{
    for (char &c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

// A subkey name: any bytes but NUL and backslash, which the registry does
// not allow in a name; now and then longer than the scan's name buffer.
std::string ConsumeName(FuzzedDataProvider &input)
{
    std::string name = input.ConsumeBool() ? ConsumeText(input, 16) : ConsumeSizedText(input, 1100);
    std::replace(name.begin(), name.end(), '\\', '.');
    return name;
}

void BuildRoot(FuzzedDataProvider &input, int root)
{
    if (input.ConsumeIntegralInRange(0, 7) == 0)
        return;   // the key does not exist
    FakeKey &key = FakeRegKey(kRoots[root]);
    key.openFails = input.ConsumeIntegralInRange(0, 15) == 0;
    int count = input.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < count; i++) {
        std::string name = ConsumeName(input);
        FakeAddSubkeyName(kRoots[root], name);
        FakeKey &version = FakeRegKey(std::string(kRoots[root]) + "\\" + name);
        switch (input.ConsumeIntegralInRange(0, 5)) {
        case 0:
            version.openFails = true;
            break;
        case 1:
            break;   // no "JavaHome"
        case 2:      // raw data: no zero byte, or one inside, or too long to read
            version.values["JavaHome"] = input.ConsumeRandomLengthString(1100);
            break;
        default:
            version.values["JavaHome"] = ConsumeSizedText(input, 260) + std::string(1, '\0');
            break;
        }
    }
}

struct Expected {
    int found = 0;
    std::string best;
    int32_t source = 0;
    std::string home;
};

// The rule, over what the fake holds.
Expected ExpectedSearch(const std::string &floor, const std::string &ceiling)
{
    Expected e;
    for (int root = 0; root < 2; root++) {
        auto it = fake.registry.find(Lower(kRoots[root]));
        if (it == fake.registry.end() || it->second.openFails)
            continue;
        for (const std::string &name : it->second.subkeys) {
            if (name.size() >= kNameBuffer)
                break;   // the registry cannot hand it over: the scan ends
            if (name.size() >= sizeof launchState.bestVersion)
                continue;
            if (name < floor || (!ceiling.empty() && name > ceiling) || name <= e.best)
                continue;
            e.best = name;
            e.source = root + 1;
        }
    }
    if (e.source == 0)
        return e;
    auto version = fake.registry.find(Lower(std::string(kRoots[e.source - 1]) + "\\" + e.best));
    if (version == fake.registry.end() || version->second.openFails)
        return e;
    auto value = version->second.values.find("JavaHome");
    if (value == version->second.values.end() || value->second.size() > 1024)
        return e;
    size_t nul = value->second.find('\0');
    if (nul == std::string::npos)
        return e;
    std::string home = value->second.substr(0, nul) + (e.source == 2 ? "\\jre" : "");
    if (home.size() > RUNTIME_HOME_MAX)
        return e;
    e.found = 1;
    e.home = home;
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    FakeReset();
    std::string floor = ConsumeText(input, 127);
    std::string ceiling = input.ConsumeBool() ? std::string() : ConsumeText(input, 127);
    std::string before = ConsumeText(input, 259);
    BuildRoot(input, 0);
    BuildRoot(input, 1);

    StateGuard guard;
    std::strcpy(launchState.versionFloor, floor.c_str());
    std::strcpy(launchState.versionCeiling, ceiling.c_str());
    launchState.bestVersion[0] = '\0';
    launchState.runtimeSource = 0;
    std::strcpy(launchState.runtimePath, before.c_str());
    guard.Snapshot();
    guard.Allow(launchState.runtimePath, sizeof launchState.runtimePath);
    guard.Allow(launchState.bestVersion, sizeof launchState.bestVersion);
    guard.Allow(&launchState.runtimeSource, sizeof launchState.runtimeSource);

    int found = FindInstalledRuntime(launchState.runtimePath, sizeof launchState.runtimePath);
    guard.Verify("FindInstalledRuntime");

    Expected e = ExpectedSearch(floor, ceiling);
    FuzzCheck(fake.openKeys == 0, "every key opened is closed");
    FuzzCheck(e.best == launchState.bestVersion, "bestVersion is the greatest name in the window");
    FuzzCheck(e.source == launchState.runtimeSource, "runtimeSource names the key of the best name");
    FuzzCheck(found == e.found, "found exactly when the best name's home can be read");
    if (found)
        FuzzCheck(e.home == launchState.runtimePath, "runtimePath is the home read");
    else
        FuzzCheck(before == launchState.runtimePath, "a failed search leaves runtimePath as it was");
    return 0;
}
