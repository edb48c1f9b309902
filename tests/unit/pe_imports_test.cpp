// Reading the names of the DLLs a program imports from its PE import table,
// through bounded reads at offsets: sound tables of both formats, and
// damaged ones, which must fail without a read past any buffer.
#include "runtime/pe_imports.h"

#include "tests/unit/fake_platform.h"
#include "tests/unit/pe_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;
const char kProgram[] = "C:\\jdk\\bin\\javaw.exe";

// The visitor for VisitImportedDlls, with the caller's Names as context. Returning 1 asks for the
// next name; 0 would stop the walk.
int Collect(const char *name, void *context)
{
    static_cast<Names *>(context)->push_back(name);
    return 1;
}

struct Read {
    int result;
    Names names;
};

// Names visited before a failure stay in the result, so a test can check how far the walk came.
Read ReadImports(const std::string &image)
{
    FakeReset();
    FakeAddTextFile(kProgram, image);
    Read read{0, {}};
    read.result = VisitImportedDlls(kProgram, Collect, &read.names);
    return read;
}

// The names must come back in this order. "jli.dll" has to stay in the list because one damage
// case searches the image for it.
const Names kToday = {"jli.dll", "KERNEL32.dll", "VCRUNTIME140.dll", "api-ms-win-crt-runtime-l1-1-0.dll"};

TEST(PeImports, SoundTablesOfBothFormats)
{
    // Success does not need a name: an image without an import directory gives 1 and no visits.
    // The last row holds IMPORT_NAME_MAX - 1 characters, the longest name that still passes.
    struct Case {
        const char *what;
        Names dlls;
    } cases[] = {
        {"today's javaw.exe: jli.dll, the C runtime and the system", kToday},
        {"a runtime before Java 7: system DLLs only", {"KERNEL32.dll", "USER32.dll", "MSVCRT.dll"}},
        {"one DLL", {"jli.dll"}},
        {"no import table at all", {}},
        {"a name one short of the longest taken", {std::string(IMPORT_NAME_MAX - 1, 'n')}},
    };
    for (bool pe32plus : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (pe32plus ? " (PE32+)" : " (PE32)"));
            Read read = ReadImports(PeImage(pe32plus, c.dlls));
            EXPECT_EQ(read.result, 1);
            EXPECT_EQ(read.names, c.dlls);
        }
    }
}

TEST(PeImports, DamagedImagesFail)
{
    const bool p = true;   // the damage is made to a PE32+ image; the reads are the same for PE32
    struct Case {
        const char *what;
        // Spoils an otherwise sound image. The cuts fall inside a structure: kPeSectionFile + 30
        // is in the second 20-byte import descriptor, PeSectionTable + 30 in the 40-byte section
        // entry. The address kPeSectionRva + i.size() - kPeSectionFile is the first one after the
        // section's data, so the range check must exclude its upper end.
        std::function<void(std::string &)> damage;
    } cases[] = {
        {"empty file", [](std::string &i) { i.clear(); }},
        {"cut inside the DOS header", [](std::string &i) { i.resize(0x3E); }},
        {"cut inside the PE headers", [](std::string &i) { i.resize(kPeOptional + 20); }},
        {"cut inside the section table", [p](std::string &i) { i.resize(PeSectionTable(p) + 30); }},
        {"cut inside the import table", [](std::string &i) { i.resize(kPeSectionFile + 30); }},
        {"cut inside a name", [](std::string &i) { i.resize(i.size() - 3); }},
        {"no PE signature", [](std::string &i) { PePut(i, kPeHeader, 0x4551); }},
        {"e_lfanew past the file's end", [](std::string &i) { PePut(i, 0x3C, 0x7FFFFFF0); }},
        {"e_lfanew past 2 GiB", [](std::string &i) { PePut(i, 0x3C, 0xFFFFFFF0); }},
        {"unknown optional header magic", [](std::string &i) { PePut(i, kPeOptional, 0x107, 2); }},
        {"optional header shorter than its fixed part", [](std::string &i) { PePut(i, kPeHeader + 20, 100, 2); }},
        {"more sections than read", [](std::string &i) { PePut(i, kPeHeader + 6, IMPORT_SECTION_MAX + 1, 2); }},
        {"import table address outside every section",
         [p](std::string &i) { PePut(i, PeImportDirectory(p), 0x9000); }},
        {"import table address just past the section's file data",
         [p](std::string &i) { PePut(i, PeImportDirectory(p), kPeSectionRva + (uint32_t)i.size() - kPeSectionFile); }},
        {"a name's address outside every section", [](std::string &i) { PePut(i, kPeSectionFile + 12, 0x20); }},
        {"a section's file data past the file's end",
         [p](std::string &i) { PePut(i, PeSectionTable(p) + 20, 0x10000); }},
        {"a name without its end within the longest taken",
         [](std::string &i) {
             size_t name = i.find("jli.dll");
             // Eight bytes are the seven characters and the closing zero; overwriting the zero too
             // leaves no end within IMPORT_NAME_MAX bytes.
             i.replace(name, 8, std::string(IMPORT_NAME_MAX + 8, 'x'));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string image = PeImage(p, kToday);
        c.damage(image);
        EXPECT_EQ(ReadImports(image).result, 0);
    }
}

TEST(PeImports, ATableWithoutItsClosingEntryEndsAtTheLimit)
{
    Names many;
    // The <= makes one name more than the limit. The walk hands out the first IMPORT_DLL_MAX names
    // and then fails, so the names are complete only when the result is 1. With one name removed,
    // the closing entry follows the last permitted DLL and the walk succeeds.
    for (unsigned i = 0; i <= IMPORT_DLL_MAX; i++)
        many.push_back("d" + std::to_string(i) + ".dll");
    Read read = ReadImports(PeImage(false, many));
    EXPECT_EQ(read.result, 0);
    EXPECT_EQ(read.names.size(), IMPORT_DLL_MAX);

    many.pop_back();
    EXPECT_EQ(ReadImports(PeImage(false, many)).result, 1);
}

TEST(PeImports, AVisitThatFailsStopsTheWalk)
{
    FakeReset();
    FakeAddTextFile(kProgram, PeImage(true, kToday));
    int visits = 0;
    // Returns 1 on the first visit and 0 on the second, so two of the four names are visited and
    // the refusal becomes the walk's own result.
    auto stopAtSecond = [](const char *, void *context) { return ++*static_cast<int *>(context) < 2 ? 1 : 0; };
    EXPECT_EQ(VisitImportedDlls(kProgram, stopAtSecond, &visits), 0);
    EXPECT_EQ(visits, 2);
}

TEST(PeImports, AFileThatCannotBeReadFails)
{
    FakeReset();
    Names names;
    EXPECT_EQ(VisitImportedDlls("C:\\no\\such.exe", Collect, &names), 0);
    FakeAddTextFile(kProgram, PeImage(true, kToday));
    // The file now exists, so this covers a failing read rather than a missing file. Neither call
    // may reach the visitor.
    fake.offsetReadFails = true;
    EXPECT_EQ(VisitImportedDlls(kProgram, Collect, &names), 0);
    EXPECT_TRUE(names.empty());
}

// The import data may end exactly where a section's file data ends, and the
// next section start at that very address: its bytes are the next
// section's, not those past the first one's end.
TEST(PeImports, AnAddressAtASectionsRawEndBelongsToTheNextSection)
{
    for (bool pe32plus : {false, true}) {
        SCOPED_TRACE(pe32plus ? "PE32+" : "PE32");
        std::string image = PeImage(pe32plus, {"jli.dll"});
        // The first section's data: 0x200 bytes; a second one at the address
        // right after it, its data placed 0x400 further on in the file.
        image.resize(kPeSectionFile);
        image += std::string(0x200, '\0');   // the first section: nothing of the imports
        image += std::string(0x200, '\0');   // what follows that section's end in the file
        uint32_t second = kPeSectionRva + 0x200;
        std::string moved((2 * 20), '\0');
        PePut(moved, 12, second + 40);
        moved += std::string("jli.dll") + '\0';
        image += moved;
        uint32_t table = PeSectionTable(pe32plus);
        PePut(image, kPeHeader + 6, 2, 2);                       // two sections
        PePut(image, table + 8, 0x200);
        PePut(image, table + 16, 0x200);
        image.replace(table + 40, 6, ".idata");
        PePut(image, table + 40 + 8, (uint32_t)moved.size());
        PePut(image, table + 40 + 12, second);
        PePut(image, table + 40 + 16, (uint32_t)moved.size());
        PePut(image, table + 40 + 20, kPeSectionFile + 0x400);
        PePut(image, PeImportDirectory(pe32plus), second);
        Read read = ReadImports(image);
        EXPECT_EQ(read.result, 1);
        EXPECT_EQ(read.names, Names{"jli.dll"});
    }
}

// With a data directory count of 1 there is no import directory: its slot
// holds whatever follows, never read as one.
TEST(PeImports, ACountOfOneDirectoryMeansNoImports)
{
    for (bool pe32plus : {false, true}) {
        SCOPED_TRACE(pe32plus ? "PE32+" : "PE32");
        std::string image = PeImage(pe32plus, {"jli.dll"});
        PePut(image, PeDirectories(pe32plus) - 4, 1);
        Read read = ReadImports(image);
        EXPECT_EQ(read.result, 1);
        EXPECT_TRUE(read.names.empty());
    }
}

} // namespace
