/*
 * Builds PE stubs, icons, bitmaps and ZIP archives byte by byte in memory and, on request, puts
 * them on disk in a directory that removes itself. The stub is a buffer of its final size, filled
 * at fixed offsets; the other formats grow by appending, so the order of their calls is the file
 * layout. The JAR builders differ only in the entries and the offset shift they hand to one shared
 * ZIP writer. The scratch directory owns its files, while the watchdog uses the process's single
 * alarm timer, so two of them cannot overlap.
 */
#include "tool_fixtures.h"

#include "tools/pe/pe_image.h"
#include "tools/pe/resource_tree.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace fixtures {

using namespace tovemira;
namespace fs = std::filesystem;

namespace {

// Sections lie 0x1000 apart in memory but 0x200 apart in the file, so Stub works out both an
// address and a file offset for each. The second section is at address 0x2000 and, with the
// default header size, at file offset 0x600.
const uint32_t SECTION_ALIGNMENT = 0x1000;
const uint32_t FILE_ALIGNMENT = 0x200;
const uint32_t PE_OFFSET = 0x80;

void Append8(Bytes &b, uint8_t v) { b.push_back(v); }
void AppendText(Bytes &b, const std::string &s) { b.insert(b.end(), s.begin(), s.end()); }

}  // namespace

Bytes Stub(const StubOptions &o) {
    const size_t n = o.sections.size();
    const uint32_t optionalSize = o.pe32Plus ? 240 : 224;
    // The 4-byte signature and the 20-byte file header come before the optional header. For PE32
    // the section table thus starts at 0x80 + 24 + 224 = 0x178, and the default headerSize of
    // 0x400 has room for 16 section headers of 40 bytes. More sections need a larger headerSize,
    // or their headers would run into the first section's data.
    const size_t opt = PE_OFFSET + 24;
    const size_t table = opt + optionalSize;
    Bytes b(o.headerSize + FILE_ALIGNMENT * n, 0);

    b[0] = 'M';
    b[1] = 'Z';
    Put32(b, 0x3C, PE_OFFSET);
    Put32(b, PE_OFFSET, 0x00004550);
    Put16(b, PE_OFFSET + 4, o.pe32Plus ? PE_MACHINE_AMD64 : PE_MACHINE_I386);
    Put16(b, PE_OFFSET + 6, uint16_t(n));
    Put16(b, PE_OFFSET + 20, uint16_t(optionalSize));
    Put16(b, PE_OFFSET + 22, o.pe32Plus ? 0x0022 : 0x0102);

    Put16(b, opt, o.pe32Plus ? 0x20B : 0x10B);
    Put32(b, opt + 16, SECTION_ALIGNMENT);            // entry point
    Put32(b, opt + 32, SECTION_ALIGNMENT);
    Put32(b, opt + 36, FILE_ALIGNMENT);
    Put16(b, opt + 40, 4);                            // OS version
    Put16(b, opt + 48, 4);                            // subsystem version
    // The image size in memory counts one step for the headers and one for each section: 0x3000
    // for two sections.
    Put32(b, opt + 56, SECTION_ALIGNMENT * uint32_t(n + 1));
    Put32(b, opt + 60, o.headerSize);
    Put16(b, opt + 68, o.subsystem);                  // Windows GUI or console
    // The fields written so far have the same offsets in both forms. PE32+ then widens four stack
    // and heap sizes from 4 to 8 bytes, which moves the directory count and the directories by 16.
    Put32(b, opt + (o.pe32Plus ? 108 : 92), 16);
    const size_t directories = opt + (o.pe32Plus ? 112 : 96);

    uint32_t initialized = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t h = table + 40 * i;
        const uint32_t rva = SECTION_ALIGNMENT * uint32_t(i + 1);
        const uint32_t raw = o.headerSize + FILE_ALIGNMENT * uint32_t(i);
        uint32_t used = 0x100;
        // A section name has 8 bytes without a required terminator; longer names are cut and
        // shorter ones keep the buffer's zeros.
        for (size_t k = 0; k < o.sections[i].size() && k < 8; ++k) b[h + k] = uint8_t(o.sections[i][k]);
        if (o.sections[i] == ".rsrc") {
            ResourceEntry old{RT_RCDATA_ID, 99, 1033, Bytes{'o', 'l', 'd', 0}};
            // Resource data is located by memory address, so the tree is built for the address at
            // which this section will be loaded. It must fit in the section's 0x200 bytes.
            Bytes tree = BuildResourceSection({old}, rva);
            std::copy(tree.begin(), tree.end(), b.begin() + raw);
            used = uint32_t(tree.size());
            Put32(b, directories + 8 * PE_DIRECTORY_RESOURCE, rva);
            Put32(b, directories + 8 * PE_DIRECTORY_RESOURCE + 4, used);
        } else {
            b[raw] = 0xC3;  // something in every section
        }
        bool code = o.sections[i] == ".text";
        Put32(b, h + 8, used);
        Put32(b, h + 12, rva);
        Put32(b, h + 16, FILE_ALIGNMENT);
        Put32(b, h + 20, raw);
        Put32(b, h + 36, code ? 0x60000020 : 0xC0000040);
        if (!code) initialized += FILE_ALIGNMENT;
    }
    // The first section other than .rsrc imports ExitProcess from kernel32.dll,
    // as every launcher imports from it.
    for (size_t i = 0; i < n; ++i) {
        // Import data would overwrite a resource tree, so .rsrc is skipped. If there is no other
        // section, the image gets no import directory.
        if (o.sections[i] == ".rsrc") continue;
        const uint32_t rva = SECTION_ALIGNMENT * uint32_t(i + 1);
        const size_t raw = o.headerSize + FILE_ALIGNMENT * i;
        // One 20-byte descriptor stands at 0x10, and the zeros after it end the list, hence the
        // directory size of 40. The lookup and address tables are 16 bytes apart, enough for one
        // entry and its zero terminator even with the 8-byte entries of PE32+.
        Put32(b, raw + 0x10, rva + 0x40);        // the lookup table
        Put32(b, raw + 0x10 + 12, rva + 0x60);   // the DLL's name
        Put32(b, raw + 0x10 + 16, rva + 0x50);   // the address table; a zero descriptor follows
        Put32(b, raw + 0x40, rva + 0x70);
        Put32(b, raw + 0x50, rva + 0x70);
        // The function name follows a 2-byte hint, here zero. Both copies use sizeof because the
        // leading zeros would end a C string at once, and it takes in the closing zero as well.
        const char dll[] = "kernel32.dll", function[] = "\0\0ExitProcess";
        std::copy(dll, dll + sizeof dll, b.begin() + long(raw + 0x60));
        std::copy(function, function + sizeof function, b.begin() + long(raw + 0x70));
        Put32(b, directories + 8 * PE_DIRECTORY_IMPORT, rva + 0x10);
        Put32(b, directories + 8 * PE_DIRECTORY_IMPORT + 4, 40);
        break;
    }
    Put32(b, opt + 4, FILE_ALIGNMENT);
    Put32(b, opt + 8, initialized);
    // This must stay the last write, since any later change to the image would make the stored
    // checksum wrong.
    if (o.checksum) Put32(b, opt + 64, PeChecksum(b, opt + 64));
    return b;
}

Bytes Icon() {
    // The image is a 40-byte header, 256 palette entries of 4 bytes, 32 x 32 colour bytes and a
    // mask of 4 bytes per row: 40 + 1024 + 1024 + 128 = 2216. It starts after the 6-byte file
    // header and one 16-byte directory entry.
    const uint32_t imageSize = 40 + 256 * 4 + 32 * 32 + 32 * 4;
    Bytes b;
    Append16(b, 0);
    Append16(b, 1);
    Append16(b, 1);
    Append8(b, 32);
    Append8(b, 32);
    Append8(b, 0);
    Append8(b, 0);
    Append16(b, 1);
    Append16(b, 8);
    Append32(b, imageSize);
    Append32(b, 6 + 16);
    Append32(b, 40);
    Append32(b, 32);
    Append32(b, 64);  // colour and mask rows
    Append16(b, 1);
    Append16(b, 8);
    b.resize(6 + 16 + imageSize, 0);
    return b;
}

Bytes Bitmap(int width, int height) {
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
    const uint32_t row = (uint32_t(width) * 3 + 3) / 4 * 4;
    const uint32_t pixels = row * uint32_t(height);
    Bytes b = {'B', 'M'};
    Append32(b, 14 + 40 + pixels);
    Append32(b, 0);
    Append32(b, 14 + 40);
    Append32(b, 40);
    Append32(b, uint32_t(width));
    Append32(b, uint32_t(height));
    Append16(b, 1);
    Append16(b, 24);
    Append32(b, 0);
    Append32(b, pixels);
    b.resize(b.size() + 16, 0);  // resolution and palette counts
    for (uint32_t i = 0; i < pixels; ++i) b.push_back(uint8_t(i));
    return b;
}

namespace {

// Local entries and the central directory are built side by side, so each central record can name
// its entry's offset. The shift is added only to the stored offsets, not to the data: with a shift
// of 0x800 the first entry is recorded at 0x800 though its header is at 0.
Bytes ZipArchive(const std::vector<std::pair<std::string, std::string>> &files, uint32_t shift) {
    Bytes local, central;
    for (const auto &[name, content] : files) {
        uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef *>(content.data()), uInt(content.size())));
        uint32_t offset = uint32_t(local.size());
        Append32(local, 0x04034B50);
        Append16(local, 10);
        Append16(local, 0);
        Append16(local, 0);  // stored
        Append32(local, 0);  // time, date
        Append32(local, crc);
        Append32(local, uint32_t(content.size()));
        Append32(local, uint32_t(content.size()));
        Append16(local, uint16_t(name.size()));
        Append16(local, 0);
        AppendText(local, name);
        AppendText(local, content);

        Append32(central, 0x02014B50);
        Append16(central, 20);
        Append16(central, 10);
        Append16(central, 0);
        Append16(central, 0);
        Append32(central, 0);
        Append32(central, crc);
        Append32(central, uint32_t(content.size()));
        Append32(central, uint32_t(content.size()));
        Append16(central, uint16_t(name.size()));
        Append16(central, 0);
        Append16(central, 0);
        Append16(central, 0);
        Append16(central, 0);
        Append32(central, 0);
        Append32(central, offset + shift);
        AppendText(central, name);
    }
    Bytes b = local;
    AppendBytes(b, central);
    Append32(b, 0x06054B50);
    Append32(b, 0);
    Append16(b, uint16_t(files.size()));
    Append16(b, uint16_t(files.size()));
    Append32(b, uint32_t(central.size()));
    Append32(b, uint32_t(local.size()) + shift);
    Append16(b, 0);
    return b;
}

std::vector<std::pair<std::string, std::string>> JarFiles(const std::string &manifest) {
    std::vector<std::pair<std::string, std::string>> files;
    if (!manifest.empty()) files.push_back({"META-INF/MANIFEST.MF", manifest});
    // The explicit length keeps exactly the four bytes that open a class file.
    files.push_back({"app/Main.class", std::string("\xCA\xFE\xBA\xBE", 4)});
    return files;
}

}  // namespace

Bytes Jar(const std::string &manifest) { return ZipArchive(JarFiles(manifest), 0); }

Bytes JarWith(const std::vector<std::pair<std::string, std::string>> &files) {
    std::vector<std::pair<std::string, std::string>> all = JarFiles("Manifest-Version: 1.0\r\nMain-Class: app.Main\r\n\r\n");
    all.insert(all.end(), files.begin(), files.end());
    return ZipArchive(all, 0);
}

Bytes JarOf(const std::vector<std::pair<std::string, std::string>> &files) { return ZipArchive(files, 0); }

Bytes JarWithShiftedOffsets(uint32_t shift) {
    return ZipArchive(JarFiles("Manifest-Version: 1.0\r\nMain-Class: app.Main\r\n\r\n"), shift);
}

ScratchDirectory::ScratchDirectory() {
    std::string pattern = (fs::temp_directory_path() / "tovemira-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real name only after the
    // call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch directory");
    path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    // With an error code remove_all reports failure without a filesystem exception, which must not
    // leave a destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

fs::path ScratchDirectory::Write(const std::string &name, const Bytes &content) const {
    fs::path p = path_ / name;
    // The stream closes on return, so the caller can open the file at once. Parent directories are
    // not created.
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char *>(content.data()), std::streamsize(content.size()));
    return p;
}

fs::path ScratchDirectory::WriteText(const std::string &name, const std::string &content) const {
    return Write(name, Bytes(content.begin(), content.end()));
}

std::set<std::string> ScratchDirectory::Names() const {
    // Directory order is unspecified; the set sorts the names, so tests can compare them directly.
    // Subdirectories are listed but not entered.
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(path_)) names.insert(entry.path().filename().string());
    return names;
}

tovemira::VersionSettings FullVersionSettings() {
    tovemira::VersionSettings v;
    v.fileVersion = "1.2.3.4";
    v.productVersion = "2.5 beta";
    // The check mark is missing from Windows-1252, and the last character takes two UTF-16 units,
    // so both conversions are put to the test.
    v.productName = "Relatórios ✓ 𝄞";
    v.company = "Example & Co.";
    v.description = "Report viewer";
    v.copyright = "© 2026 Example";
    return v;
}

// Only exceptions derived from std::exception are turned into text; others pass through to the
// test.
std::string ErrorOf(const std::function<void()> &run) {
    try {
        run();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "(no error)";
}

// A new alarm replaces a pending one, and alarm(0) cancels whichever is set.
Watchdog::Watchdog(unsigned seconds) { alarm(seconds); }
Watchdog::~Watchdog() { alarm(0); }

}  // namespace fixtures
