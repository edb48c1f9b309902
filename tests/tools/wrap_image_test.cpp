// The launcher image the packager writes: what the resource section holds,
// the headers kept consistent for every kind of stub, and the stub's own
// resources named when they are replaced.
#include "tool_fixtures.h"
#include "tools/launcher_file.h"
#include "tools/pe/pe_image.h"
#include "tools/pe/resource_tree.h"
#include "tools/wrap.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using namespace tovemira;
using fixtures::StubOptions;

// Every property, empty ones included; 10 holds a Windows-1252 "á".
std::map<uint16_t, std::string> AllProperties() {
    // Ids 2, 8 and 13 are stored as empty text, so they must come back as present but empty and
    // not go missing. Id 12 carries blanks and quotes, which have to survive unchanged.
    return {{1, "jre"}, {2, ""}, {3, "1.8.0_999"}, {4, "true"}, {5, "Sample"}, {6, "30"}, {7, "true"},
            {8, ""}, {9, "true"}, {10, "Ol\xE1"}, {11, "true"}, {12, "-Xmx64m -Dx=\"a b\""}, {13, ""}};
}

LauncherContent FullContent() {
    LauncherContent c;
    c.iconFile = fixtures::Icon();
    c.bitmapFile = fixtures::Bitmap(40, 20);
    c.properties = AllProperties();
    return c;
}

// `a` is taken by value, so the caller's own bytes stay as they were and a temporary can be passed
// in directly.
Bytes Concatenate(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

using Resource = std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>;  // type, id, language, size

// The tree keeps the order in which the reader lists the resources, so comparing two of these
// vectors checks order as well as content.
std::vector<Resource> Tree(const LauncherFile &l) {
    std::vector<Resource> tree;
    for (const ResourceSummary &r : l.resources) tree.emplace_back(r.typeId, r.id, r.language, r.size);
    return tree;
}

// If no valid index was found, a negative one turns into a huge size_t and at() throws instead of
// reading a wrong section. The reference points into `l`, which must outlive it.
const PeSection &ResourceSection(const LauncherFile &l) { return l.pe.sections.at(size_t(l.resourceSection)); }

TEST(WrapImage, RoundTripGivesBackEveryPropertyIconAndBitmap) {
    Bytes jar = fixtures::Jar();
    Bytes file = Concatenate(BuildLauncherImage(fixtures::Stub(), FullContent(), nullptr), jar);
    LauncherFile l = ReadLauncherFile(file);

    std::map<uint16_t, std::string> read;
    for (const auto &[id, p] : l.properties) {
        read[id] = p.text;
        EXPECT_TRUE(p.terminated) << id;
        EXPECT_EQ(p.storedSize, p.text.size() + 1) << id << ": text and exactly one NUL";
    }
    EXPECT_EQ(read, AllProperties());

    ASSERT_EQ(l.icons.size(), 1u);
    // For a 32x32 icon with 8 bits per pixel, 2216 bytes are 40 of header, 1024 of palette (256 x
    // 4), 1024 of pixels and 128 of mask (32 rows of 4).
    EXPECT_EQ(std::make_tuple(l.icons[0].width, l.icons[0].height, l.icons[0].bitCount, l.icons[0].bytes, l.icons[0].id),
              std::make_tuple(uint8_t(32), uint8_t(32), uint16_t(8), uint32_t(2216), uint16_t(1)));
    ASSERT_TRUE(l.bitmap);
    EXPECT_EQ(std::make_tuple(l.bitmap->width, l.bitmap->height, l.bitmap->bitCount),
              std::make_tuple(40, 20, uint16_t(24)));

    // Everything behind the image counts as the archive, so its size must be exactly that of the
    // JAR appended above.
    EXPECT_EQ(l.archiveSize, jar.size());
    EXPECT_TRUE(l.archive.sound);
    EXPECT_EQ(l.archive.mainClass.value_or(""), "app.Main");
    EXPECT_TRUE(std::equal(jar.begin(), jar.end(), file.end() - long(jar.size()))) << "the JAR is appended unchanged";
}

TEST(WrapImage, ResourceTreeHoldsExactlyTheListedResources) {
    Bytes bmp = fixtures::Bitmap(40, 20);
    Bytes image = BuildLauncherImage(fixtures::Stub(), FullContent(), nullptr);
    LauncherFile l = ReadLauncherFile(image);

    // The order matters here: bitmap, icon, properties, then the icon group, which is ascending
    // type number. A bitmap resource goes without the 14-byte file header that a .bmp file starts
    // with.
    std::vector<Resource> expected = {{RT_BITMAP_ID, 1, 1024, uint32_t(bmp.size() - 14)}, {RT_ICON_ID, 1, 1024, 2216}};
    // The map hands out its ids in ascending order, which is also the order expected in the tree.
    // Each size counts the closing NUL, so an empty property takes 1 byte.
    for (const auto &[id, text] : AllProperties()) expected.emplace_back(RT_RCDATA_ID, id, 1024, uint32_t(text.size() + 1));
    // An icon group of one image takes 20 bytes: a 6-byte header and one 14-byte entry.
    expected.emplace_back(RT_GROUP_ICON_ID, 1, 1024, 20);
    EXPECT_EQ(Tree(l), expected);

    // The bytes themselves: the icon image and the bitmap without its file header.
    const PeSection &s = ResourceSection(l);
    // The view starts at the section's raw data. Resource data entries hold virtual addresses, so
    // the section's own address goes along to turn them into offsets in this view. The view points
    // into `image`, which must stay alive while the results are used.
    ByteView section(image.data() + s.rawPointer, s.rawSize);
    Bytes icon = fixtures::Icon();
    for (const FoundResource &r : ReadResourceTree(section, s.virtualAddress, s.virtualAddress)) {
        // In an .ico file with one image the pixels start at 22, after a 6-byte header and a
        // 16-byte directory entry. std::equal compares just the bytes the source file has from
        // there; the length is covered by the tree comparison above.
        if (r.type.id == RT_ICON_ID) EXPECT_TRUE(std::equal(icon.begin() + 22, icon.end(), r.data.data));
        if (r.type.id == RT_BITMAP_ID) EXPECT_TRUE(std::equal(bmp.begin() + 14, bmp.end(), r.data.data));
    }
}

TEST(WrapImage, PropertiesOnlyLeaveNoIconOrBitmap) {
    LauncherContent c;
    c.properties = {{2, "1.4.2"}, {10, "Sample"}};
    LauncherFile l = ReadLauncherFile(BuildLauncherImage(fixtures::Stub(), c, nullptr));
    // "1.4.2" takes 5 + 1 bytes and "Sample" 6 + 1. Comparing the whole tree also shows that no
    // empty icon or bitmap entries are written.
    EXPECT_EQ(Tree(l), (std::vector<Resource>{{RT_RCDATA_ID, 2, 1024, 6}, {RT_RCDATA_ID, 10, 1024, 7}}));
    EXPECT_FALSE(l.hasIconGroup);
    EXPECT_FALSE(l.bitmap);
}

TEST(WrapImage, HeadersStayConsistentForEveryKindOfStub) {
    struct Case {
        const char *what;
        StubOptions stub;
        // A stub without resources gains one section, so two become three. A last .rsrc section is
        // replaced, so there the count stays the same.
        size_t sections;   // in the result
    } cases[] = {
        {"PE32 without resources", {{".text", ".data"}, false, true}, 3},
        {"PE32 without checksum", {{".text", ".data"}, false, false}, 3},
        {"PE32+ without resources", {{".text", ".data"}, true, true}, 3},
        {"PE32 with a last resource section", {{".text", ".data", ".rsrc"}, false, true}, 3},
        {"PE32+ with a last resource section", {{".text", ".rsrc"}, true, false}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes stub = fixtures::Stub(c.stub);
        PeImage before = ReadPeImage(stub);
        Bytes image = BuildLauncherImage(stub, FullContent(), nullptr);
        LauncherFile l = ReadLauncherFile(image);
        const PeImage &pe = l.pe;

        EXPECT_EQ(pe.pe32Plus, c.stub.pe32Plus);
        // This and the next check stop the test on failure, because the code below indexes
        // sections by these numbers.
        ASSERT_EQ(pe.sections.size(), c.sections);
        ASSERT_EQ(l.resourceSection, int(c.sections - 1));
        EXPECT_TRUE(l.resourceSectionLast);
        const PeSection &rsrc = ResourceSection(l);
        EXPECT_EQ(rsrc.name, ".rsrc");
        EXPECT_EQ(rsrc.virtualAddress % pe.sectionAlignment, 0u);
        EXPECT_EQ(rsrc.rawPointer % pe.fileAlignment, 0u);
        EXPECT_EQ(rsrc.rawSize % pe.fileAlignment, 0u);
        EXPECT_EQ(uint64_t(rsrc.rawPointer) + rsrc.rawSize, image.size()) << "the image ends at the section's raw end";
        EXPECT_EQ(pe.directories[PE_DIRECTORY_RESOURCE].address, rsrc.virtualAddress);
        // The directory gives the size in use, not the padded one: rawSize is rounded up to the
        // file alignment, virtualSize is not.
        EXPECT_EQ(pe.directories[PE_DIRECTORY_RESOURCE].size, rsrc.virtualSize);
        // The image size is the end of the last section rounded up to the section alignment. With
        // a section at 0x3000 of size 0x1234 and an alignment of 0x1000, the end 0x4234 becomes
        // 0x5000.
        EXPECT_EQ(pe.sizeOfImage, AlignUp(uint64_t(rsrc.virtualAddress) + rsrc.virtualSize, pe.sectionAlignment));
        // A stub with a checksum must get one that matches the new bytes; a stub without one stays
        // without, and the reader then reports it as not valid either.
        EXPECT_EQ(l.checksumSet, c.stub.checksum);
        EXPECT_EQ(l.checksumValid, c.stub.checksum);
        for (const ResourceSummary &r : l.resources) EXPECT_NE(r.id, 99u) << "the old resources are gone";

        // The sections before the resources keep their headers and bytes.
        for (size_t i = 0; i + 1 < c.sections; ++i) {
            // The loop stops before the last section, which is the new one, so index i exists in
            // both the stub and the result.
            const PeSection &a = before.sections[i], &b = pe.sections[i];
            EXPECT_EQ(std::tie(a.name, a.virtualAddress, a.virtualSize, a.rawPointer, a.rawSize),
                      std::tie(b.name, b.virtualAddress, b.virtualSize, b.rawPointer, b.rawSize));
            EXPECT_TRUE(std::equal(stub.begin() + a.rawPointer, stub.begin() + a.rawPointer + a.rawSize,
                                   image.begin() + a.rawPointer));
        }
    }
}

TEST(WrapImage, StubsThatCannotTakeResourcesAreRefused) {
    struct Case {
        const char *what;
        StubOptions stub;
        // Part of the expected error text, so the rest of the message can change without breaking
        // the test.
        const char *message;
    } cases[] = {
        {"resource section before another", {{".text", ".rsrc", ".data"}, false, true}, "is not the image's last section"},
        {"no room for a section header", {{".text", ".data", ".idata"}, false, true, 0x200}, "no room in the headers"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            BuildLauncherImage(fixtures::Stub(c.stub), FullContent(), nullptr);
            // Reached only when nothing was thrown. An exception of another type than FormatError
            // isn't caught here and fails the test by itself.
            ADD_FAILURE() << "accepted";
        } catch (const FormatError &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // rfind with position 0 can match only at the very start, so this checks that the
            // message begins with "stub: " and thereby names the input at fault.
            EXPECT_EQ(std::string(e.what()).rfind("stub: ", 0), 0u) << e.what();
        }
    }
}

TEST(WrapImage, DataBehindTheStubImageIsDroppedWithANote) {
    Bytes stub = Concatenate(fixtures::Stub(), fixtures::Jar());
    std::vector<std::string> notes;
    Bytes image = BuildLauncherImage(stub, FullContent(), &notes);
    LauncherFile l = ReadLauncherFile(image);
    // The JAR stood behind the stub, not behind the finished image, so no archive may be left in
    // the result.
    EXPECT_EQ(l.archiveSize, 0u);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("bytes after the stub's image were dropped"), std::string::npos);
}

// A reader that meets a cut-short or damaged launcher must answer with an
// error or a report, never read outside the file (the sanitizers watch).
TEST(WrapImage, DamagedLauncherFilesAreReadSafely) {
    Bytes file = Concatenate(BuildLauncherImage(fixtures::Stub(), FullContent(), nullptr), fixtures::Jar());
    // The cuts run from the empty file upwards. As 7 is odd, they fall at changing positions
    // within 2- and 4-byte fields and not just at their borders.
    for (size_t size = 0; size <= file.size(); size += 7) {
        try {
            ReadLauncherFile(ByteView(file.data(), size));
        } catch (const FormatError &) {
        }
    }
    LauncherFile good = ReadLauncherFile(file);
    const PeSection &s = ResourceSection(good);
    // The first 0x200 bytes of the resource section are damaged one at a time, each in a fresh
    // copy, so every run has a single flipped byte.
    for (size_t at = s.rawPointer; at < s.rawPointer + 0x200; ++at) {
        Bytes damaged = file;
        damaged[at] ^= 0xFF;
        // There is no try block here on purpose of the check: damage inside the resource section
        // must end up in the report, and a FormatError would fail the test.
        LauncherFile l = ReadLauncherFile(damaged);
        (void)CheckLauncherFile(l);
    }
}

TEST(WrapImage, TheStubsOwnResourcesAreNamedWhenReplaced) {
    fixtures::StubOptions options;
    options.sections = {".text", ".rsrc"};
    std::vector<std::string> notes;
    BuildLauncherImage(fixtures::Stub(options), LauncherContent{}, &notes);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "the stub's own resources are not kept: RCDATA 99 (language 1033)");
}

}  // namespace
