// `tovemira check`: the findings for a launcher's settings, archive and
// layout (resources against their data, a DLL for a stub), and the
// text-to-integer rule it shares with the launcher.
#include "tool_fixtures.h"
#include "tools/archive/zip_archive.h"
#include "tools/launcher_file.h"
#include "tools/pe/pe_image.h"
#include "tools/pe/resource_tree.h"
#include "tools/wrap.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace tovemira;

// One finding a test waits for. The text is matched as a part, so a row can name just the telling
// words, but the severity must match exactly: a problem reported as a warning does not count.
struct Expected {
    bool warning;
    const char *text;   // part of the finding's text
};

// The findings one per line with their severity, for failure messages, so that a failing row shows
// what was reported instead.
std::string Listing(const std::vector<Finding> &findings) {
    std::string s;
    for (const Finding &f : findings) s += (f.warning ? "  warning: " : "  problem: ") + f.text + "\n";
    return s;
}

// Compares as a set, without regard to order. The equal count makes an unexpected finding fail,
// and an empty list demands that there be no finding, warnings included. Two expected texts could
// both match one finding, so the texts of a row should be distinct.
void ExpectFindings(const std::vector<Finding> &findings, const std::vector<Expected> &expected) {
    EXPECT_EQ(findings.size(), expected.size()) << Listing(findings);
    for (const Expected &e : expected) {
        bool found = std::any_of(findings.begin(), findings.end(), [&](const Finding &f) {
            return f.warning == e.warning && f.text.find(e.text) != std::string::npos;
        });
        EXPECT_TRUE(found) << (e.warning ? "warning: " : "problem: ") << e.text << "\nfound:\n" << Listing(findings);
    }
}

// Builds a launcher as a packager would lay it out: the image with its resources first, the
// archive straight behind it. An empty archive leaves the bare image. Settings go in unjudged, so
// rows can store values that check must object to.
Bytes Launcher(const std::map<uint16_t, std::string> &properties, bool bitmap, const Bytes &archive) {
    LauncherContent content;
    content.iconFile = fixtures::Icon();
    if (bitmap) content.bitmapFile = fixtures::Bitmap(4, 4);
    content.properties = properties;
    Bytes file = BuildLauncherImage(fixtures::Stub(), content, nullptr);
    file.insert(file.end(), archive.begin(), archive.end());
    return file;
}

TEST(LauncherCheck, SettingsArchiveAndRuntimeChoice) {
    const Bytes jar = fixtures::Jar();
    // One character more than the 127 that the launcher holds for a title.
    const std::string longTitle(128, 't');
    // Properties are keyed by their resource id, and a row with an empty list of findings must
    // pass without a word. For the runtime directory of 200 characters the expected 42 comes from
    // the bound of 243, less the joining slash and the value: 243 - 1 - 200.
    struct Case {
        const char *what;
        std::map<uint16_t, std::string> properties;
        bool bitmap;
        Bytes archive;
        std::vector<Expected> findings;
    } cases[] = {
        {"the sample's settings", {{2, "1.4.2"}, {10, "Sample"}}, false, jar, {}},
        {"a runtime beside the launcher is enough", {{1, "jre"}}, false, jar, {}},
        {"an empty floor is present", {{2, ""}}, false, jar, {}},
        {"no runtime at all", {{10, "Sample"}}, false, jar, {{false, "neither runtime_dir nor min_version"}}},
        {"a working splash", {{2, "1.4"}, {4, "true"}, {6, "30s"}}, true, jar, {}},
        {"splash without time-out or bitmap", {{2, "1.4"}, {4, "true"}}, false, jar,
         {{false, "no splash.timeout is stored"}, {false, "no bitmap 1"}}},
        {"time-out 0", {{2, "1.4"}, {4, "true"}, {6, "0"}}, true, jar, {{false, "\"0\" is read as 0, outside 1 to 900"}}},
        {"time-out 901", {{2, "1.4"}, {4, "true"}, {6, "901"}}, true, jar, {{false, "read as 901, outside 1 to 900"}}},
        {"time-out empty", {{2, "1.4"}, {4, "true"}, {6, ""}}, true, jar, {{false, "read as 0"}}},
        {"time-out 900 with blanks", {{2, "1.4"}, {4, "true"}, {6, " 900"}}, true, jar, {}},
        {"a time-out that can fail needs a close title", {{2, "1.4"}, {4, "true"}, {6, "9"}, {7, "true"}, {5, ""}}, true, jar,
         {{true, "splash.timeout_fails is set but splash.close_title is empty"}}},
        {"time-out unused", {{2, "1.4"}, {6, "x"}}, false, jar, {{true, "unused while the splash is off"}}},
        {"flags meant as true but not read so", {{2, "1.4"}, {9, "True"}, {11, "true "}}, false, jar,
         {{false, "process_alias (9): the flag is \"True\", which the launcher reads as unset"},
          {false, "wait (11): the flag is \"true \", which the launcher reads as unset"}}},
        {"a splash flag written as yes", {{2, "1.4"}, {4, "yes"}}, false, jar,
         {{false, "splash.on (4): the flag is \"yes\", which the launcher reads as unset"}}},
        {"a flag that is some other text counts as unset", {{2, "1.4"}, {11, "no"}}, false, jar,
         {{true, "wait (11): the flag is \"no\", not \"true\"; it counts as unset"}}},
        {"a version window upside down", {{2, "1.8"}, {3, "1.7"}}, false, jar,
         {{false, "max_version (3) \"1.7\" is below min_version (2) \"1.8\""}}},
        {"versions compare as texts", {{2, "1.10"}, {3, "1.9"}}, false, jar, {}},
        {"an empty ceiling is no bound", {{2, "1.8"}, {3, ""}}, false, jar, {}},
        {"with the wider runtime search, versions compare as numbers", {{2, "9"}, {3, "11"}, {14, "true"}}, false, jar,
         {}},
        {"with the wider runtime search, a ceiling 17 admits 17.0.9", {{2, "17.0.9"}, {3, "17"}, {14, "true"}}, false,
         jar, {}},
        {"with the wider runtime search, 11 is below 17", {{2, "17"}, {3, "11"}, {14, "true"}}, false, jar,
         {{false, "max_version (3) \"11\" is below min_version (2) \"17\""}}},
        {"the wider runtime search written as yes", {{2, "1.8"}, {14, "yes"}}, false, jar,
         {{false, "runtime.search (14): the flag is \"yes\", which the launcher reads as unset"}}},
        {"in-process with the process alias: in-process wins", {{2, "1.8"}, {9, "true"}, {15, "true"}}, false, jar,
         {{true, "in-process wins, no alias is made"}}},
        {"in-process with an app user model id", {{2, "1.8"}, {15, "true"}, {16, "Example.Tool"}}, false, jar, {}},
        {"an app user model id without in-process is unused", {{2, "1.8"}, {16, "Example.Tool"}}, false, jar,
         {{true, "app_user_model_id (16) is set but in_process is not true"}}},
        {"an app user model id with a blank", {{2, "1.8"}, {15, "true"}, {16, "Example Tool"}}, false, jar,
         {{false, "app_user_model_id (16): \"Example Tool\" is no valid id"}}},
        {"an app user model id over 128 characters", {{2, "1.8"}, {15, "true"}, {16, std::string(129, 'a')}}, false,
         jar, {{false, "app_user_model_id (16): 129 characters, the launcher holds at most 128"}}},
        {"a runtime directory that leaves no room", {{1, std::string(258, 'r')}}, false, jar,
         {{false, "runtime_dir (1): the launcher's directory"}}},
        {"a runtime directory that leaves little room", {{1, std::string(200, 'r')}}, false, jar,
         {{true, "this leaves 42 for the directory"}}},
        {"a bitmap while the splash is off", {{2, "1.4"}}, true, jar,
         {{true, "there is a splash image (bitmap 1) but splash.on is not true"}}},
        {"over capacity", {{2, "1.4"}, {10, longTitle}}, false, jar,
         {{false, "error_title (10): 128 characters, the launcher holds at most 127"}}},
        {"no archive", {{2, "1.4"}}, false, {}, {{false, "no archive is appended"}}},
        {"not a ZIP", {{2, "1.4"}}, false, Bytes(300, 'z'), {{false, "not a ZIP archive"}}},
        {"no manifest", {{2, "1.4"}}, false, fixtures::Jar(""), {{false, "archive: no manifest"}}},
        {"no Main-Class", {{2, "1.4"}}, false, fixtures::Jar("Manifest-Version: 1.0\r\n\r\n"), {{false, "no Main-Class"}}},
        {"offsets relative to the file", {{2, "1.4"}}, false, fixtures::JarWithShiftedOffsets(0x1000), {}},
        {"offsets counting from before the file", {{2, "1.4"}}, false, fixtures::JarWithShiftedOffsets(0x100000),
         {{false, "not relative to the archive's first byte"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The whole path is taken: settings are stored as resources, read back from the finished
        // bytes and judged there, so a fault in storing or reading shows up here as well as one in
        // the rules.
        ExpectFindings(CheckLauncherFile(ReadLauncherFile(Launcher(c.properties, c.bitmap, c.archive))), c.findings);
    }
}

// Resources the packager never writes, built by hand: a value without its
// NUL, bytes after the NUL, a property under another language, a stray type,
// a version block that cannot be read.
TEST(LauncherCheck, StoredBytesAndStrayResources) {
    fixtures::StubOptions options;
    Bytes stub = fixtures::Stub(options);
    PeImage pe = ReadPeImage(stub);
    // Each entry gives type, id, language and data. They are not in type order, and no finding
    // about the order is expected below, so the section builder has to put them in order itself.
    // Id 2 lacks its NUL, id 10 has a second text behind the first, and types 5 and 16 hold eight
    // zero bytes.
    std::vector<ResourceEntry> entries = {
        {RT_RCDATA_ID, 2, 1024, Bytes{'1', '.', '4'}},
        {RT_RCDATA_ID, 10, 1024, Bytes{'A', 0, 'B', 0}},
        {RT_RCDATA_ID, 12, 1033, Bytes{'-', 'X', 0}},
        {5, 1, 1024, Bytes(8, 0)},
        {16, 1, 1024, Bytes(8, 0)},
    };
    // The data entries of a resource section hold addresses within the image, not offsets within
    // the section, so the address where the section will lie must be known before its bytes are
    // built.
    Bytes file = ImageWithResources(stub, pe, BuildResourceSection(entries, ResourceSectionRva(pe)), nullptr);
    // Without an archive, a further finding would spoil the exact count below.
    Bytes jar = fixtures::Jar();
    file.insert(file.end(), jar.begin(), jar.end());

    LauncherFile l = ReadLauncherFile(file);
    // The text ends at the first NUL: the bytes A, 0, B, 0 read as "A".
    EXPECT_EQ(l.properties.at(10).text, "A");
    EXPECT_EQ(l.properties.count(12), 0u) << "the launcher looks only under language 1024";
    // One finding for each of the five entries. The floor without its NUL still counts as present,
    // or a sixth finding would report that neither a runtime directory nor a floor is set.
    ExpectFindings(CheckLauncherFile(l), {
        {false, "min_version (2): the stored value has no terminating NUL byte"},
        {true, "error_title (10): bytes after the first NUL are ignored"},
        {true, "resource RCDATA 12 (language 1033) is not one the launcher uses"},
        {true, "resource dialog 1 (language 1024) is not one the launcher uses"},
        {true, "version 1 cannot be read: a version node's length is out of range"},
    });
}

TEST(LauncherCheck, LayoutProblems) {
    Bytes jar = fixtures::Jar();
    fixtures::StubOptions middle;
    // Puts a section behind the resources. This stub is checked as the fixture makes it, without
    // passing through BuildLauncherImage, so its own resource, RCDATA 99, is still there and no
    // settings are stored: hence the other two findings.
    middle.sections = {".text", ".rsrc", ".data"};
    Bytes file = fixtures::Stub(middle);
    file.insert(file.end(), jar.begin(), jar.end());
    ExpectFindings(CheckLauncherFile(ReadLauncherFile(file)), {
        {true, "the resource section (.rsrc) is not the image's last section (.data follows it): wrap can only "
               "rewrite an image whose resource section comes last"},
        {false, "neither runtime_dir nor min_version"},
        {true, "resource RCDATA 99 (language 1033)"},
    });

    // The default stub has no .rsrc at all. That leaves it without settings too, so the missing
    // runtime choice is reported along with the missing section.
    Bytes stub = fixtures::Stub();
    stub.insert(stub.end(), jar.begin(), jar.end());
    ExpectFindings(CheckLauncherFile(ReadLauncherFile(stub)), {
        {false, "the image has no resource section"},
        {false, "neither runtime_dir nor min_version"},
    });

    Bytes changed = Launcher({{2, "1.4"}}, false, jar);
    // Flipping a bit changes the byte whatever its value was. The header stays intact, so the
    // stale checksum is the one finding, and it is a warning.
    changed[0x300] ^= 1;  // a byte of the first section, after the checksum was set
    ExpectFindings(CheckLauncherFile(ReadLauncherFile(changed)), {{true, "the header checksum does not match"}});
}

// Blanks are skipped, one sign is taken, and digits are read up to the first other character:
// "30s" gives 30 and "\t+5" gives 5. Without a digit in that place the result is 0, as for "s30"
// or a lone "+".
TEST(LauncherCheck, LeadingIntegerFollowsTheCRule) {
    struct Case {
        const char *text;
        long long value;
    } cases[] = {
        {"30", 30}, {"30s", 30}, {"  7", 7}, {"\t+5", 5}, {"-3", -3}, {"", 0}, {"s30", 0}, {"+", 0},
    };
    for (const Case &c : cases) EXPECT_EQ(LeadingInteger(c.text), c.value) << c.text;
    // More digits than the type can hold: the exact result is left open, but it must stay on the
    // right side of the time-out's range of 1 to 900. A result wrapped round into that range would
    // let a nonsense value pass.
    EXPECT_GT(LeadingInteger("99999999999999999999999"), 900);
    EXPECT_LT(LeadingInteger("-99999999999999999999999"), 1);
}

// Header names match in any case, and a line that starts with a blank continues the one before it:
// "packa" and "ge.Main" join without the blank. The first empty line ends the main section, so a
// Main-Class in a later section does not count, nor does one without a value.
TEST(LauncherCheck, ManifestMainClass) {
    struct Case {
        const char *manifest;
        const char *mainClass;   // nullptr: none
    } cases[] = {
        {"Manifest-Version: 1.0\r\nMain-Class: a.B\r\n\r\n", "a.B"},
        {"main-class:   a.B\n", "a.B"},
        {"Main-Class: org.example.very.long.packa\r\n ge.Main\r\n", "org.example.very.long.package.Main"},
        {"Manifest-Version: 1.0\r\n\r\nName: x\r\nMain-Class: a.B\r\n", nullptr},
        {"Main-Class:\r\n", nullptr},
        {"Main-Classes: a.B\r\n", nullptr},
    };
    for (const Case &c : cases) {
        std::optional<std::string> found = ManifestMainClass(c.manifest);
        if (c.mainClass) EXPECT_EQ(found.value_or("<none>"), c.mainClass) << c.manifest;
        else EXPECT_FALSE(found) << c.manifest;
    }
}

TEST(LauncherCheck, ResourceEntriesAreCheckedAgainstTheirData) {
    Bytes stub = fixtures::Stub();
    PeImage pe = ReadPeImage(stub);
    Bytes icon = fixtures::Icon();
    std::vector<IconImage> images = ReadIconFile(icon);
    // Numbers the icons from 1, which must agree with the id under which the icon's data is stored
    // below; the group also records the size of the real image, 2216 bytes.
    Bytes group = BuildIconGroup(images, 1);
    Bytes image(images[0].data.data, images[0].data.data + images[0].data.size);
    // The group keeps promising 2216 bytes while the resource holds the first 100.
    Bytes shortImage(image.begin(), image.begin() + 100);
    // As long as the real image, so the length agrees with the group entry and the content alone
    // is at fault.
    Bytes notAnImage(image.size(), 'x');
    struct Case {
        const char *what;
        Bytes iconData;
        const char *problem;
    } cases[] = {
        {"an icon shorter than its group entry says", shortImage, "icon group 1 gives icon 1 2216 bytes, the resource holds 100"},
        {"an icon that is no image", notAnImage, "neither a PNG nor a bitmap image"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A group and its icon are stored by hand, since BuildLauncherImage would derive matching
        // ones from an icon file. The group is the same in both rows; the icon's data varies.
        std::vector<ResourceEntry> entries = {
            {RT_RCDATA_ID, 2, 1024, Bytes{'1', '.', '4', 0}},
            {RT_ICON_ID, 1, 1024, c.iconData},
            {RT_GROUP_ICON_ID, 1, 1024, group},
        };
        Bytes file = ImageWithResources(stub, pe, BuildResourceSection(entries, ResourceSectionRva(pe)), nullptr);
        Bytes jar = fixtures::Jar();
        file.insert(file.end(), jar.begin(), jar.end());
        std::vector<Finding> findings = CheckLauncherFile(ReadLauncherFile(file));
        // Other findings are allowed here, unlike in ExpectFindings: the row asks for its own
        // problem and nothing more.
        bool found = std::any_of(findings.begin(), findings.end(), [&](const Finding &f) {
            return !f.warning && f.text.find(c.problem) != std::string::npos;
        });
        EXPECT_TRUE(found) << c.problem;
    }
}

TEST(LauncherCheck, ADllIsNoStubAndCheckSaysSo) {
    Bytes stub = fixtures::Stub();
    PeImage pe = ReadPeImage(stub);
    // The COFF header is the 20 bytes before the optional header, and its flags lie at offset 18.
    // 0x2000 is the DLL flag; it is added to the flags already there, so the file stays an
    // executable image in every other respect.
    Put16(stub, pe.optionalHeaderOffset - 20 + 18, uint16_t(pe.characteristics | 0x2000));
    try {
        // The content is empty, so the exact message below also shows that the stub is what gets
        // refused. Reaching the next line means that nothing was thrown.
        BuildLauncherImage(stub, LauncherContent{}, nullptr);
        ADD_FAILURE() << "accepted";
    } catch (const FormatError &e) {
        EXPECT_EQ(std::string(e.what()), "stub: a DLL, not a program: Windows cannot start it");
    }
    // The bare stub has neither resources nor an archive and so draws other findings as well; the
    // test looks for the one about the DLL.
    std::vector<Finding> findings = CheckLauncherFile(ReadLauncherFile(stub));
    EXPECT_TRUE(std::any_of(findings.begin(), findings.end(),
                            [](const Finding &f) { return !f.warning && f.text.find("a DLL") != std::string::npos; }));
}

}  // namespace
