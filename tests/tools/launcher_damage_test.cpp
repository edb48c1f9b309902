// `tovemira check` against what its consumers refuse: a good launcher
// damaged in one way per row (PE headers the Windows loader refuses,
// resources its binary search misses, archives Java's ZIP reader refuses, an
// argument line that cannot fit), and `wrap` refusing the same inputs.
#include "tool_fixtures.h"
#include "tools/archive/zip_archive.h"
#include "tools/launcher_file.h"
#include "tools/launcher_report.h"
#include "tools/pe/pe_image.h"
#include "tools/pe/resource_tree.h"
#include "tools/wrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace tovemira;

// Enough for a launcher without findings: a floor and a title. They are also the two RCDATA
// entries, 2 before 10, that the tests on resource order swap; a third setting would change what
// those tests expect.
const std::map<uint16_t, std::string> GOOD_SETTINGS = {{2, "1.4"}, {10, "Sample"}};

// With its defaults this gives the undamaged launcher from which the rows start. ExpectRows
// insists that it has no findings, so a change to the settings or the archive here must keep it
// that way.
Bytes Launcher(const std::map<uint16_t, std::string> &properties = GOOD_SETTINGS, const Bytes &archive = fixtures::Jar(),
               bool pe32Plus = false) {
    LauncherContent content;
    content.iconFile = fixtures::Icon();
    content.properties = properties;
    fixtures::StubOptions options;
    options.pe32Plus = pe32Plus;
    Bytes file = BuildLauncherImage(fixtures::Stub(options), content, nullptr);
    file.insert(file.end(), archive.begin(), archive.end());
    return file;
}

std::string Listing(const std::vector<Finding> &findings) {
    std::string s;
    for (const Finding &f : findings) s += (f.warning ? "  warning: " : "  problem: ") + f.text + "\n";
    return s;
}

bool Has(const std::vector<Finding> &findings, bool warning, const std::string &text) {
    return std::any_of(findings.begin(), findings.end(),
                       [&](const Finding &f) { return f.warning == warning && f.text.find(text) != std::string::npos; });
}

// Counts problems and leaves warnings out. Many tests edit a header without renewing the checksum,
// and the warning about that must not count against them.
size_t Problems(const std::vector<Finding> &findings) {
    return size_t(std::count_if(findings.begin(), findings.end(), [](const Finding &f) { return !f.warning; }));
}

// Header offsets of the file's image.
struct Offsets {
    size_t coff, opt, table, directories;
    // Parses the bytes it is given, so an edit that makes the headers unreadable must come after
    // the last use of Offsets. The COFF header takes the 20 bytes before the optional header; the
    // data directories begin 96 bytes into a PE32 optional header and 112 into a PE32+ one, whose
    // addresses are wider.
    explicit Offsets(const Bytes &file) {
        PeImage pe = ReadPeImage(file);
        opt = pe.optionalHeaderOffset;
        coff = opt - 20;
        table = pe.sectionTableOffset;
        directories = opt + (pe.pe32Plus ? 112 : 96);
    }
    // A section header takes 40 bytes. The number of sections is a usable index too: it gives the
    // place of the next header, which WithRelocationsLast fills.
    size_t Section(size_t index) const { return table + 40 * index; }
    // Eight bytes per directory: the address, then the size 4 bytes on.
    size_t Directory(uint32_t index) const { return directories + 8 * index; }
};

uint32_t Get32(const Bytes &b, size_t at) { return ByteView(b).U32(at, "test"); }

// The file offset of the first import descriptor.
size_t ImportDescriptor(const Bytes &file) {
    PeImage pe = ReadPeImage(file);
    // The directory holds an address in memory, while the tests patch bytes in the file. The
    // section that covers the address gives the shift: an address 0x40 past the section's start
    // lies 0x40 past its raw pointer. The raw size bounds the search, so the result falls within
    // bytes that the file has.
    uint32_t rva = pe.directories[PE_DIRECTORY_IMPORT].address;
    for (const PeSection &s : pe.sections)
        if (rva >= s.virtualAddress && rva < s.virtualAddress + s.rawSize) return s.rawPointer + (rva - s.virtualAddress);
    throw std::runtime_error("no import directory");
}

// Sets the header checksum of `image` (nothing behind it) anew.
void RenewChecksum(Bytes &image) {
    // The offset is passed along because the sum leaves out the checksum field itself. This has to
    // follow the last edit of the image, as any later one makes the sum stale again.
    PeImage pe = ReadPeImage(image);
    Put32(image, PeChecksumOffset(pe), PeChecksum(image, PeChecksumOffset(pe)));
}

// The image (nothing behind it) with a .reloc section after its last one,
// as a linker places it after .rsrc, holding one empty relocation block.
Bytes WithRelocationsLast(Bytes image) {
    // Parsed once, before the edits: the sizes and the section count below are those of the image
    // without the new section.
    PeImage pe = ReadPeImage(image);
    Offsets o(image);
    const PeSection &last = pe.sections.back();
    // The next free address, rounded up so that sections follow each other without gap or overlap,
    // either of which check reports. With an alignment of 0x1000, a last section at 0x3000 of
    // 0x1234 bytes puts the new one at 0x5000.
    const uint32_t va = uint32_t(AlignUp(last.virtualAddress + std::max(last.virtualSize, last.rawSize), pe.sectionAlignment));
    // The new data starts where the file ends, which has to be a multiple of the file alignment.
    // The size of 8 is that of a block header without entries.
    const uint32_t raw = uint32_t(image.size()), size = 8;
    // The new header goes straight behind the last one, so the header area needs 40 spare bytes
    // there.
    const size_t h = o.Section(pe.sections.size());
    const char name[8] = {'.', 'r', 'e', 'l', 'o', 'c', 0, 0};
    std::copy(name, name + 8, image.begin() + long(h));
    // The fields of a section header: size in memory at 8, address at 12, size in the file at 16,
    // offset in the file at 20 and flags at 36.
    Put32(image, h + 8, size);
    Put32(image, h + 12, va);
    Put32(image, h + 16, pe.fileAlignment);
    Put32(image, h + 20, raw);
    Put32(image, h + 36, 0x42000040);   // initialised data, discardable, readable
    // The section count must include the new header, or the loader would not see it.
    Put16(image, o.coff + 2, uint16_t(pe.sections.size() + 1));
    // SizeOfImage ends at the next section boundary after the last section. The 8 bytes take up
    // one whole alignment unit, hence a full unit is added to the section's address.
    Put32(image, o.opt + 56, va + pe.sectionAlignment);
    // Directory 5 is the one for base relocations. It gets the 8 bytes in use, not the padded size
    // in the file.
    Put32(image, o.Directory(5), va);
    Put32(image, o.Directory(5) + 4, size);
    // Fills the section's data up to the file alignment with zeros, as its header promises; the
    // block is then written at its start.
    image.resize(raw + pe.fileAlignment, 0);
    Put32(image, raw, 0x1000);   // the block's page, then its size: no entries
    Put32(image, raw + 4, size);
    RenewChecksum(image);
    return image;
}

// The image (nothing behind it) as an unstripped build leaves it: section
// 1's name in the COFF string table, which follows the image. Returns the
// string table's size through `tableSize`.
Bytes WithNameInStringTable(Bytes image, uint32_t *tableSize) {
    PeImage pe = ReadPeImage(image);
    Offsets o(image);
    // Copied before the next line clears the field that holds it.
    const std::string name = pe.sections[1].name;
    // A name of "/4" means: read it at offset 4 of the string table. That is the first string,
    // directly behind the table's own 4-byte size.
    std::fill(image.begin() + long(o.Section(1)), image.begin() + long(o.Section(1) + 8), 0);
    image[o.Section(1)] = '/';
    image[o.Section(1) + 1] = '4';
    // The strings follow the last symbol. With a symbol count of 0 they begin at the symbol
    // table's offset itself, which is the end of the image.
    Put32(image, o.coff + 8, uint32_t(image.size()));   // the symbol table: no symbols, then the strings
    Put32(image, o.coff + 12, 0);
    // Done before the table is appended, since RenewChecksum expects nothing behind the image.
    RenewChecksum(image);
    *tableSize = uint32_t(4 + name.size() + 1);
    // The size counts its own 4 bytes and the closing NUL: for ".data" it is 4 + 5 + 1 = 10.
    Bytes table(4, 0);
    Put32(table, 0, *tableSize);
    table.insert(table.end(), name.begin(), name.end());
    table.push_back(0);
    image.insert(image.end(), table.begin(), table.end());
    return image;
}

// The offset of the resource directory entry with `id` in the directory at
// `directory` (offsets into the file), and the file offset of what it
// points to.
size_t EntryOf(const Bytes &file, size_t directory, uint32_t id) {
    // A resource directory counts its named entries at offset 12 and its numbered ones at 14;
    // entries of 8 bytes follow from offset 16. Named entries have the top bit set in their first
    // field, so a small id cannot match one by accident.
    size_t count = size_t(ByteView(file).U16(directory + 12, "t")) + ByteView(file).U16(directory + 14, "t");
    for (size_t i = 0; i < count; ++i)
        if (Get32(file, directory + 16 + 8 * i) == id) return directory + 16 + 8 * i;
    throw std::runtime_error("no such resource entry");
}

// Swaps the first two entries of the directory that type `type` leads to
// (or of the type directory when type is 0).
void SwapResourceEntries(Bytes &file, uint32_t type) {
    PeImage pe = ReadPeImage(file);
    const PeSection &s = pe.sections[size_t(ResourceDirectorySection(pe))];
    // The type directory's place in the file: the section's raw pointer plus the distance of the
    // directory's address from the section's start.
    size_t root = s.rawPointer + (pe.directories[PE_DIRECTORY_RESOURCE].address - s.virtualAddress);
    size_t directory = root;
    // The second field of an entry leads onward. Its top bit marks a further directory and is
    // masked off to leave the offset.
    if (type != 0) directory = s.rawPointer + (Get32(file, EntryOf(file, root, type) + 4) & 0x7FFFFFFF);
    // Entries change places whole, each still leading to its own data, so nothing is lost but the
    // order that a binary search relies on. The directory needs at least two entries.
    std::swap_ranges(file.begin() + long(directory + 16), file.begin() + long(directory + 24),
                     file.begin() + long(directory + 24));
}

// The offset of the central (or local) header of the entry `name`.
size_t HeaderOf(const Bytes &file, const std::string &name, bool central) {
    // The signatures of a central and a local ZIP header. The fixed part before the name is 46
    // bytes in the central header and 30 in the local one, and the length of the name lies at 28
    // or 26.
    const uint32_t signature = central ? 0x02014B50 : 0x04034B50;
    const size_t nameAt = central ? 46 : 30, lengthAt = central ? 28 : 26;
    // Searches backwards, so the last match wins. The name is compared as a prefix: "data/x.txt"
    // also finds an entry whose name carries a tail, which the damaged archives below depend on.
    for (size_t at = file.size() - 4; at-- > 0;)
        if (Get32(file, at) == signature &&
            std::string(reinterpret_cast<const char *>(&file[at + nameAt]), ByteView(file).U16(at + lengthAt, "t"))
                    .rfind(name, 0) == 0)
            return at;
    throw std::runtime_error("no such entry: " + name);
}

// The archive with `data/x.txt` whose name (in both headers) ends in
// `tail`, which the central header then takes as its extra field.
Bytes JarWithCentralExtra(const std::string &tail) {
    // The tail is first written as part of the name, so the archive already has room for it.
    Bytes jar = fixtures::JarWith({{"data/x.txt" + tail, "hello"}});
    size_t central = HeaderOf(jar, "data/x.txt", true);
    // 10 is the length of "data/x.txt". What the name gives up the extra field gains, so the
    // header keeps its total length and the headers after it stay where they were. The local
    // header still holds the full name, tail included.
    Put16(jar, central + 28, 10);
    Put16(jar, central + 30, uint16_t(tail.size()));
    return jar;
}

using Damage = std::function<void(Bytes &)>;

// One way to damage a launcher and the finding it must cause. The damage edits the file's bytes in
// place and may change their length.
struct Row {
    const char *what;
    Damage damage;
    bool warning;            // the finding expected is a warning
    const char *finding;     // part of its text
};

// Each row damages what `good` makes; the undamaged launcher passes.
void ExpectRows(const std::vector<Row> &rows, const std::function<Bytes()> &good, const Bytes &undamaged) {
    // Checked first, because a finding present before the damage would let a row pass without its
    // damage being noticed.
    std::vector<Finding> clean = CheckLauncherFile(ReadLauncherFile(undamaged));
    ASSERT_TRUE(clean.empty()) << Listing(clean);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // A new launcher for each row, so that damages do not add up.
        Bytes file = good();
        row.damage(file);
        std::vector<Finding> findings = CheckLauncherFile(ReadLauncherFile(file));
        // Other findings may come along, such as the checksum warning that most header edits
        // cause.
        EXPECT_TRUE(Has(findings, row.warning, row.finding))
            << (row.warning ? "warning: " : "problem: ") << row.finding << "\nfound:\n" << Listing(findings);
        // Damage that is worth a warning must not be reported as a problem as well.
        if (row.warning) {
            EXPECT_EQ(Problems(findings), 0u) << Listing(findings);
        }
    }
}

TEST(LauncherDamage, HeadersTheLoaderRefuses) {
    // Offsets used from the COFF header are machine at 0 and flags at 18. From the optional header
    // they are entry point at 16, section alignment at 32, file alignment at 36, SizeOfImage at
    // 56, SizeOfHeaders at 60 and subsystem at 68. In a section header the address lies at 12 and
    // the data's file offset at 20. The fixture has .text at 0x1000 and .data at 0x2000.
    std::vector<Row> rows = {
        {"x86-64 in a PE32", [](Bytes &f) { Put16(f, Offsets(f).coff + 0, 0x8664); }, false,
         "machine x86-64 in a PE32 image"},
        {"arm64 in a PE32", [](Bytes &f) { Put16(f, Offsets(f).coff + 0, 0xAA64); }, false, "machine arm64 in a PE32 image"},
        {"machine 0 in a PE32", [](Bytes &f) { Put16(f, Offsets(f).coff + 0, 0); }, false,
         "machine unknown machine 0x0 in a PE32 image"},
        {"the executable flag cleared", [](Bytes &f) { Put16(f, Offsets(f).coff + 18, 0x0100); }, false,
         "the executable flag is cleared"},
        {"SizeOfImage a section short",
         [](Bytes &f) { Put32(f, Offsets(f).opt + 56, Get32(f, Offsets(f).opt + 56) - 0x1000); }, false,
         "SizeOfImage"},
        {"SizeOfImage a section long",
         [](Bytes &f) { Put32(f, Offsets(f).opt + 56, Get32(f, Offsets(f).opt + 56) + 0x1000); }, false,
         "does not match the sections"},
        {"SizeOfHeaders short of the section table", [](Bytes &f) { Put32(f, Offsets(f).opt + 60, 0x100); }, false,
         "does not cover the section table"},
        {"SizeOfHeaders over the first section", [](Bytes &f) { Put32(f, Offsets(f).opt + 60, 0x1200); }, false,
         "an overlap in memory between the headers"},
        {"file alignment below 512", [](Bytes &f) { Put32(f, Offsets(f).opt + 36, 0x100); }, false,
         "file alignment 0x100 with section alignment 0x1000"},
        {"section alignment below a page, unlike the file's", [](Bytes &f) { Put32(f, Offsets(f).opt + 32, 0x800); },
         false, "Windows loads 512 bytes to 64 KiB (or both equal, below a page)"},
        {"a section off the section alignment",
         [](Bytes &f) { Put32(f, Offsets(f).Section(1) + 12, Get32(f, Offsets(f).Section(1) + 12) + 0x100); }, false,
         "not a multiple of the section alignment"},
        {"a section's data off the file alignment",
         [](Bytes &f) { Put32(f, Offsets(f).Section(1) + 20, Get32(f, Offsets(f).Section(1) + 20) + 0x10); }, false,
         "not a multiple of the file alignment"},
        {"a gap between sections",
         [](Bytes &f) { Put32(f, Offsets(f).Section(1) + 12, Get32(f, Offsets(f).Section(1) + 12) + 0x1000); }, false,
         "a gap in memory between section \".text\""},
        {"overlapping sections in memory",
         [](Bytes &f) { Put32(f, Offsets(f).Section(1) + 12, Get32(f, Offsets(f).Section(0) + 12)); }, false,
         "an overlap in memory between section \".text\""},
        {"overlapping section data in the file",
         [](Bytes &f) { Put32(f, Offsets(f).Section(1) + 20, Get32(f, Offsets(f).Section(0) + 20)); }, false,
         "the data of sections \".text\" and \".data\" overlap in the file"},
        {"the entry point past the image", [](Bytes &f) { Put32(f, Offsets(f).opt + 16, 0x50000); }, false,
         "the entry point 0x50000 lies in no section"},
        {"no entry point", [](Bytes &f) { Put32(f, Offsets(f).opt + 16, 0); }, false, "the entry point 0x0 lies in no section"},
        {"the entry point in a data section", [](Bytes &f) { Put32(f, Offsets(f).opt + 16, 0x2000); }, false,
         "the image: the entry point 0x2000 lies in section \".data\", which is not executable"},
        {"the entry point past its section's bytes in the file",
         [](Bytes &f) {
             // Stretches .text in memory to 0x1000 through 0x17FF, so that 0x1400 lies inside the
             // section but past the bytes stored for it. Without this the entry point would lie in
             // no section, which is another finding.
             Put32(f, Offsets(f).Section(0) + 8, 0x800);
             Put32(f, Offsets(f).opt + 16, 0x1400);
         },
         false, "the image: the entry point 0x1400 lies in section \".text\" past its bytes in the file"},
        {"the import directory past the image", [](Bytes &f) { Put32(f, Offsets(f).Directory(1), 0x50000); }, false,
         "the image: the import directory at 0x50000 runs outside the mapped image"},
        {"the import directory's end past the image",
         [](Bytes &f) { Put32(f, Offsets(f).Directory(1), Get32(f, Offsets(f).opt + 56) - 8); }, false,
         "runs outside the mapped image"},
        {"an import naming its DLL past the image", [](Bytes &f) { Put32(f, ImportDescriptor(f) + 12, 0x50000); },
         false, "the image: import 1 names its DLL at 0x50000, outside the mapped image"},
        {"an import's address table past the image", [](Bytes &f) { Put32(f, ImportDescriptor(f) + 16, 0x50000); },
         false, "the image: the address table of import 1 (kernel32.dll) lies at 0x50000"},
        {"a zeroed import directory entry",
         [](Bytes &f) {
             // Both address and size are cleared, which is how an absent directory is written.
             Put32(f, Offsets(f).Directory(1), 0);
             Put32(f, Offsets(f).Directory(1) + 4, 0);
         },
         false, "not a launcher's image: it imports no DLL"},
        {"zeroed import descriptors",
         [](Bytes &f) { std::fill_n(f.begin() + long(ImportDescriptor(f)), 20, uint8_t(0)); }, false,
         "not a launcher's image: it imports no DLL"},
        {"the native subsystem", [](Bytes &f) { Put16(f, Offsets(f).opt + 68, 1); }, false,
         "its subsystem is native: a launcher must be of the Windows GUI (or console) subsystem"},
        {"an EFI application", [](Bytes &f) { Put16(f, Offsets(f).opt + 68, 10); }, false, "its subsystem is subsystem 10"},
    };
    ExpectRows(rows, [] { return Launcher(); }, Launcher());

    // A table of its own, since i386 is the right machine for the PE32 image used above and wrong
    // only in a PE32+.
    std::vector<Row> plus = {
        {"i386 in a PE32+", [](Bytes &f) { Put16(f, Offsets(f).coff + 0, 0x014C); }, false,
         "machine i386 in a PE32+ image: Windows runs only x86-64 or arm64 in a PE32+"},
    };
    ExpectRows(plus, [] { return Launcher(GOOD_SETTINGS, fixtures::Jar(), true); },
               Launcher(GOOD_SETTINGS, fixtures::Jar(), true));
}

TEST(LauncherDamage, ConsoleSubsystemAndArm64AreAccepted) {
    Bytes console = Launcher();
    Put16(console, Offsets(console).opt + 68, PE_SUBSYSTEM_CONSOLE);
    // Built as PE32+, because arm64 in a PE32 is one of the refused headers above.
    Bytes arm64 = Launcher(GOOD_SETTINGS, fixtures::Jar(), true);
    Put16(arm64, Offsets(arm64).coff, 0xAA64);
    for (const Bytes *file : {&console, &arm64}) {
        std::vector<Finding> findings = CheckLauncherFile(ReadLauncherFile(*file));
        // Problems are counted rather than all findings, as the patched headers leave a stale
        // checksum.
        EXPECT_EQ(Problems(findings), 0u) << Listing(findings);
    }
}

TEST(LauncherDamage, InspectNamesNoImpossibleArchitecture) {
    Bytes file = Launcher();
    // The image stays a PE32 while its machine says x86-64, so no architecture fits both.
    Put16(file, Offsets(file).coff, 0x8664);
    LauncherFile l = ReadLauncherFile(file);
    std::string text = LauncherText(l, "app.exe");
    EXPECT_NE(text.find("architecture: none: machine x86-64 (0x8664) does not match the PE32 optional header"),
              std::string::npos)
        << text;
    // The report must not pair the machine with the format as if they belonged together. The JSON
    // keeps the two facts apart: a null architecture beside the machine as stored.
    EXPECT_EQ(text.find("x86-64 (PE32)"), std::string::npos) << text;
    std::string json = LauncherJson(l, "app.exe", nullptr);
    EXPECT_NE(json.find("\"architecture\": null"), std::string::npos) << json;
    EXPECT_NE(json.find("\"machine\": \"x86-64\""), std::string::npos) << json;
    EXPECT_NE(LauncherText(ReadLauncherFile(Launcher()), "a").find("architecture: i386 (PE32)\n"), std::string::npos);
}

TEST(LauncherDamage, ResourcesWindowsSearchMisses) {
    // After the swap the RCDATA ids stand as 10, 2. A binary search probes the first entry first:
    // it finds 10 at once, but looking for 2 it turns to the smaller side, where nothing is left,
    // and misses it. One damage thus gives three findings: the order, the hidden property and the
    // floor that is now absent.
    std::vector<Row> rows = {
        {"two properties swapped: the order is reported",
         [](Bytes &f) { SwapResourceEntries(f, RT_RCDATA_ID); }, false,
         "resources: the directory of type RCDATA is not in the order Windows searches (id 2 follows id 10)"},
        {"two properties swapped: the hidden one is named",
         [](Bytes &f) { SwapResourceEntries(f, RT_RCDATA_ID); }, false,
         "resource RCDATA 2 (language 1024) is stored, but Windows's search does not find it"},
        {"two properties swapped: the launcher reads no floor",
         [](Bytes &f) { SwapResourceEntries(f, RT_RCDATA_ID); }, false, "neither runtime_dir nor min_version"},
        {"two types swapped", [](Bytes &f) { SwapResourceEntries(f, 0); }, false,
         "resources: the type directory is not in the order Windows searches (id 3 follows id 10)"},
    };
    // Types icon (3), RCDATA (10), icon group (14); RCDATA 2 and 10.
    ExpectRows(rows, [] { return Launcher(); }, Launcher());

    Bytes swapped = Launcher();
    SwapResourceEntries(swapped, RT_RCDATA_ID);
    LauncherFile l = ReadLauncherFile(swapped);
    // The properties are what the launcher would get at run time, so the hidden floor is missing
    // here, while the text report below still lists it among the stored resources.
    EXPECT_EQ(l.properties.count(2), 0u) << "read as FindResourceEx reads it";
    EXPECT_EQ(l.properties.at(10).text, "Sample");
    EXPECT_NE(LauncherText(l, "a").find("RCDATA 2, language 1024, 4 bytes, NOT found by Windows's search"),
              std::string::npos);
}

TEST(LauncherDamage, ArchivesJavaRefuses) {
    // The returned function keeps its own copy of the archive, since it runs long after the
    // argument is gone.
    auto withJar = [](Bytes jar) { return [jar](Bytes &f) { f.insert(f.end(), jar.begin(), jar.end()); }; };
    // Makes a small archive, applies one patch to it and hands it back, ready for withJar.
    auto patched = [](std::function<void(Bytes &)> patch) {
        Bytes jar = fixtures::JarWith({{"data/x.txt", "hello"}});
        patch(jar);
        return jar;
    };
    // Central header fields patched here: flags at 8 (bit 0 means encrypted), method at 10,
    // compressed size at 20. The extra field "\xFE\xCA\x0A\x00abcd" reads as block 0xCAFE of 10
    // bytes with 4 present; the ZIP64 one has the right length but is too short for an 8-byte
    // size. Strings with NUL bytes are given their length, or they would end early.
    std::vector<Row> rows = {
        {"a Latin-1 name", withJar(fixtures::JarWith({{"data/\xFC.txt", "x"}})), false,
         "entry \"data/\\xFC.txt\": the name is not UTF-8, as Java reads every name: java -jar cannot open the archive"},
        {"an overlong UTF-8 name", withJar(fixtures::JarWith({{"data/\xC0\xAF.txt", "x"}})), false, "is not UTF-8"},
        {"an encoded surrogate in a name", withJar(fixtures::JarWith({{"data/\xED\xA0\x80.txt", "x"}})), false,
         "is not UTF-8"},
        {"compression method 12 (bzip2)",
         withJar(patched([](Bytes &j) { Put16(j, HeaderOf(j, "data/x.txt", true) + 10, 12); })), false,
         "entry \"data/x.txt\": compression method 12; Java reads only stored (0) and deflated (8) entries"},
        {"an encrypted entry", withJar(patched([](Bytes &j) { Put16(j, HeaderOf(j, "data/x.txt", true) + 8, 1); })),
         false, "entry \"data/x.txt\": encrypted: java -jar cannot open the archive"},
        {"a central extra block past the field", withJar(JarWithCentralExtra(std::string("\xFE\xCA\x0A\x00" "abcd", 8))),
         false, "its extra field's block 0xCAFE of 10 bytes runs past the field's end"},
        {"a ZIP64 block of 4 bytes", withJar(JarWithCentralExtra(std::string("\x01\x00\x04\x00" "abcd", 8))), false,
         "its ZIP64 extra block holds 4 bytes"},
        {"the main class shorter in the central directory",
         withJar([] {
             Bytes j = fixtures::Jar();
             // Changes the central size alone. Java goes by the central directory, so it would
             // take 3 bytes for the class although the local header and the data are intact.
             Put32(j, HeaderOf(j, "app/Main.class", true) + 20, 3);
             return j;
         }()),
         false, "the main class \"app/Main.class\" cannot be read as the central directory describes it"},
        {"local sizes unlike the central ones",
         withJar(patched([](Bytes &j) { Put32(j, HeaderOf(j, "data/x.txt", false) + 18, 99); })), true,
         "entry \"data/x.txt\": its local header gives CRC"},
        {"a local name unlike the central one", withJar(JarWithCentralExtra(std::string(4, '\0'))), true,
         "entry \"data/x.txt\": its local header names it \"data/x.txt\\x00\\x00\\x00\\x00\""},
        {"a local extra block past the field",
         withJar([] {
             Bytes j = fixtures::JarWith({{"data/x.txtABCD", "hello"}});
             size_t local = HeaderOf(j, "data/x.txt", false);
             // The name shrinks to 10 bytes and "ABCD" becomes the extra field. Read as a block,
             // low byte first, it has id 0x4241 and size 0x4443, far more than the field holds.
             Put16(j, local + 26, 10);
             Put16(j, local + 28, 4);
             size_t central = HeaderOf(j, "data/x.txt", true);
             // The central header is cut the same way, so that both headers agree on the name. Its
             // extra field starts at 46 + 10; zeroed, it reads as a complete block without data,
             // and only the local header remains damaged.
             Put16(j, central + 28, 10);
             Put16(j, central + 30, 4);
             Put32(j, central + 46 + 10, 0);  // an empty block 0 in the central header's extra
             return j;
         }()),
         true, "its local header is damaged: its extra field's block 0x4241"},
        {"a Main-Class naming no class", withJar(fixtures::Jar("Manifest-Version: 1.0\r\nMain-Class: app.Other\r\n\r\n")),
         true, "Main-Class app.Other names no class in the archive"},
    };
    ExpectRows(rows, [] {
        Bytes file = Launcher();
        PeImage pe = ReadPeImage(file);
        // Cut back to the bare image, so that the archive a row appends is the only one and starts
        // where the launcher's archive should.
        file.resize(size_t(pe.imageEnd));  // the archive comes from the row
        return file;
    }, Launcher());
    // A multi-release archive's class counts, and a UTF-8 name is fine.
    Bytes file = Launcher(GOOD_SETTINGS, fixtures::JarOf({{"META-INF/MANIFEST.MF", "Main-Class: app.Other\r\n\r\n"},
                                                          {"META-INF/versions/11/app/Other.class", "\xCA\xFE\xBA\xBE"},
                                                          {"data/\xC3\xBC.txt", "x"}}));
    std::vector<Finding> findings = CheckLauncherFile(ReadLauncherFile(file));
    // app.Other exists only under META-INF/versions/11, yet no warning about the main class is
    // due.
    EXPECT_TRUE(findings.empty()) << Listing(findings);
}

TEST(LauncherDamage, ArgumentLineThatCannotFit) {
    // The line holds 2047 characters. Options of 1500 and arguments of 530 take 7 + 1500 + 1 + 530
    // + 1 = 2039 and leave 8, just enough for the shortest path; one character more leaves 7 and
    // is a problem. With 1000 and 779 the full 259 are left, and nothing is said. An overfull line
    // leaves 0, not a negative number.
    struct Case {
        const char *what;
        size_t options, arguments;   // characters of jvm_options and app_args
        int expected;                // 0 nothing, 1 a warning, 2 a problem
        const char *text;
    } cases[] = {
        // 7 for -jar "", a blank after the options and one before the arguments.
        {"options that fill the line", 2040, 0, 2,
         "these take 2048, which leaves 0 for the launcher's path and the user's arguments, less than the shortest "
         "path (C:\\a.exe, 8)"},
        {"options and arguments together", 1500, 600, 2, "these take 2109, which leaves 0"},
        {"room for a path of 7", 1500, 531, 2, "which leaves 7 for"},
        {"room for the shortest path", 1500, 530, 1, "which leaves 8 for the launcher's path"},
        {"little room", 1000, 1000, 1,
         "which leaves 38 for the launcher's path and the user's arguments (a path may have up to 259)"},
        {"room for a full path", 1000, 779, 0, ""},
        {"only arguments", 0, 1023, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::map<uint16_t, std::string> settings = GOOD_SETTINGS;
        // A length of 0 leaves the property out altogether instead of storing an empty text.
        if (c.options) settings[12] = std::string(c.options, 'o');
        if (c.arguments) settings[13] = std::string(c.arguments, 'a');
        std::vector<Finding> findings = CheckLaunchSettings({settings, false});
        bool problem = Has(findings, false, "jvm_options (12) and app_args (13)");
        bool warning = Has(findings, true, "jvm_options (12) and app_args (13)");
        // Both severities are checked in each row, so a warning that turned into a problem, or the
        // two together, would fail.
        EXPECT_EQ(problem, c.expected == 2) << Listing(findings);
        EXPECT_EQ(warning, c.expected == 1) << Listing(findings);
        if (c.expected) {
            EXPECT_TRUE(Has(findings, c.expected == 1, c.text)) << Listing(findings);
        }
        if (c.expected == 2) {
            // The finished file says the same.
            std::vector<Finding> fromFile = CheckLauncherFile(ReadLauncherFile(Launcher(settings)));
            EXPECT_TRUE(Has(fromFile, false, c.text)) << Listing(fromFile);
        }
    }
}

// wrap refuses what check reports: a stub the loader refuses, a JAR Java
// refuses, settings whose argument line cannot fit.
TEST(LauncherDamage, WrapRefusesWhatCheckReports) {
    fixtures::ScratchDirectory dir;
    Bytes native = fixtures::Stub();
    Put16(native, Offsets(native).opt + 68, 1);
    // Clears the checksum, which stands for none set, so that a stale one cannot be what wrap
    // objects to.
    Put32(native, Offsets(native).opt + 64, 0);
    Bytes importsOutside = fixtures::Stub(), noImports = fixtures::Stub(), dataEntry = fixtures::Stub();
    Put32(importsOutside, Offsets(importsOutside).Directory(1), 0x50000);
    Put32(noImports, Offsets(noImports).Directory(1), 0);
    Put32(dataEntry, Offsets(dataEntry).opt + 16, 0x2000);
    // For the same reason these three get a fresh checksum after their edits: the refusal must
    // come from the damage named in the row.
    for (Bytes *stub : {&importsOutside, &noImports, &dataEntry}) RenewChecksum(*stub);
    // Each refusal begins with the name of the file at fault, stub.exe or app.jar, except for the
    // argument line, which belongs to the settings.
    struct Case {
        const char *what;
        Bytes stub, jar;
        std::map<uint16_t, std::string> properties;
        const char *refusal;
    } cases[] = {
        {"a stub of the native subsystem", native, fixtures::Jar(), GOOD_SETTINGS, "stub.exe: its subsystem is native"},
        {"a stub whose imports lie past the image", importsOutside, fixtures::Jar(), GOOD_SETTINGS,
         "stub.exe: the import directory at 0x50000 runs outside the mapped image"},
        {"a stub without imports", noImports, fixtures::Jar(), GOOD_SETTINGS, "stub.exe: it imports no DLL"},
        {"a stub starting in its data", dataEntry, fixtures::Jar(), GOOD_SETTINGS,
         "stub.exe: the entry point 0x2000 lies in section \".data\", which is not executable"},
        {"a JAR with a Latin-1 name", fixtures::Stub(), fixtures::JarWith({{"\xE9t\xE9.txt", "x"}}), GOOD_SETTINGS,
         "app.jar: entry \"\\xE9t\\xE9.txt\": the name is not UTF-8"},
        {"an argument line that cannot fit", fixtures::Stub(), fixtures::Jar(),
         {{2, "1.4"}, {12, std::string(2040, 'o')}}, "which leaves 0 for the launcher's path"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WrapConfig config;
        // Each round overwrites the same two input files in the scratch directory.
        config.jar = dir.Write("app.jar", c.jar);
        config.properties = c.properties;
        std::filesystem::path stub = dir.Write("stub.exe", c.stub);
        try {
            WrapLauncher(config, stub, dir.Path() / "out.exe");
            ADD_FAILURE() << "wrap accepted it";
        } catch (const FormatError &e) {
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
        // A refused wrap must leave no output behind. As the rounds share the directory, a file
        // left by one would also fail the ones after it.
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out.exe"));
    }
    // What check warns about, wrap warns about too.
    WrapConfig config;
    config.jar = dir.Write("other.jar", fixtures::Jar("Manifest-Version: 1.0\r\nMain-Class: app.Other\r\n\r\n"));
    config.properties = GOOD_SETTINGS;
    // This call is expected to succeed, so a refusal would escape as an exception and fail the
    // test.
    WrapResult result = WrapLauncher(config, dir.Write("stub.exe", fixtures::Stub()), dir.Path() / "out.exe");
    EXPECT_TRUE(std::any_of(result.warnings.begin(), result.warnings.end(), [](const std::string &w) {
        return w.find("other.jar: Main-Class app.Other names no class in the archive") != std::string::npos;
    })) << result.warnings.size();
}

// A launcher linked the usual way (.reloc after .rsrc) or left unstripped
// (section names in the COFF string table) loads and launches: check finds
// no problem, only wrap's own limit when the file is given as a stub, which
// wrap then refuses saying so. A resource-only DLL has no entry point.
TEST(LauncherDamage, WhatOnlyWrapNeedsIsNoProblem) {
    fixtures::ScratchDirectory dir;
    for (bool pe32Plus : {false, true}) {
        SCOPED_TRACE(pe32Plus ? "PE32+" : "PE32");
        // Without an archive, because both helpers need an image with nothing behind it; the
        // archives are appended afterwards.
        Bytes image = Launcher(GOOD_SETTINGS, Bytes{}, pe32Plus);
        uint32_t tableSize = 0;
        Bytes unstripped = WithNameInStringTable(image, &tableSize);
        // The string table now lies between the image and the archive. The archive's offsets are
        // raised by the table's size, 10 bytes for ".data", so that they count from the end of the
        // image.
        Bytes shiftedJar = fixtures::JarWithShiftedOffsets(tableSize);
        unstripped.insert(unstripped.end(), shiftedJar.begin(), shiftedJar.end());
        Bytes relocated = WithRelocationsLast(image);
        Bytes jar = fixtures::Jar();
        relocated.insert(relocated.end(), jar.begin(), jar.end());
        struct Case {
            const char *what;
            const Bytes &file;
            // The same words are expected twice: as a warning from check, and behind "stub.exe: "
            // as wrap's refusal.
            const char *limit;
        } cases[] = {
            {".reloc after .rsrc", relocated,
             "the resource section (.rsrc) is not the image's last section (.reloc follows it): wrap can only rewrite "
             "an image whose resource section comes last"},
            {"a section name in the COFF string table", unstripped,
             "section \"/4\" has its name in the COFF string table behind the image (an unstripped build): wrap can "
             "only rewrite an image whose section names are all in its section table, as the rewrite drops that "
             "table; strip it (strip --strip-all)"},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            std::vector<Finding> findings = CheckLauncherFile(ReadLauncherFile(c.file));
            EXPECT_EQ(Problems(findings), 0u) << Listing(findings);
            EXPECT_TRUE(Has(findings, true, c.limit)) << Listing(findings);
            // The limit is the sole finding, so the headers, the checksum and the archive's
            // offsets that the helpers rewrote must all be in order.
            EXPECT_EQ(findings.size(), 1u) << Listing(findings);
            WrapConfig config;
            config.jar = dir.Write("app.jar", fixtures::Jar());
            config.properties = GOOD_SETTINGS;
            try {
                WrapLauncher(config, dir.Write("stub.exe", c.file), dir.Path() / "out.exe");
                ADD_FAILURE() << "wrap rewrote it";
            } catch (const FormatError &e) {
                EXPECT_NE(std::string(e.what()).find(std::string("stub.exe: ") + c.limit), std::string::npos) << e.what();
            }
        }
    }

    fixtures::StubOptions resources;
    resources.sections = {".rsrc"};
    Bytes resourceOnly = fixtures::Stub(resources);
    // 0x2102 joins the flags for an executable image (0x0002), a 32-bit machine (0x0100) and a DLL
    // (0x2000).
    Put16(resourceOnly, Offsets(resourceOnly).coff + 18, 0x2102);   // a 32-bit DLL
    Put32(resourceOnly, Offsets(resourceOnly).opt + 16, 0);         // no DllMain
    PeImage pe = ReadPeImage(resourceOnly);
    // The message is built only if the expectation fails, when the list has at least one fault, so
    // front() does not meet an empty list.
    EXPECT_TRUE(LoaderFaults(pe).empty()) << LoaderFaults(pe).front();
    std::vector<Finding> findings = CheckLauncherFile(ReadLauncherFile(resourceOnly));
    // "the image: " begins what the loader would refuse, and "not a launcher's image: " what a
    // launcher needs beyond that. This file must draw the second kind and none of the first.
    EXPECT_FALSE(Has(findings, false, "the image: ")) << Listing(findings);
    EXPECT_TRUE(Has(findings, false, "not a launcher's image: a DLL, not a program")) << Listing(findings);
    EXPECT_TRUE(Has(findings, false, "not a launcher's image: it imports no DLL")) << Listing(findings);
}

}  // namespace
