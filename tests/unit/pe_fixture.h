// Small PE images for the tests: headers, one section and an import table
// naming the DLLs given, PE32 (i686) or PE32+ (x86_64), and the offsets a
// test needs to damage one.
#ifndef TOVEMIRA_PE_FIXTURE_H
#define TOVEMIRA_PE_FIXTURE_H

#include <cstdint>
#include <string>
#include <vector>

const uint32_t kPeHeader = 0x40;           // e_lfanew
const uint32_t kPeOptional = kPeHeader + 24;
const uint32_t kPeSectionRva = 0x1000;
const uint32_t kPeSectionFile = 0x200;     // the section's data: the import table first

inline void PePut(std::string &image, size_t at, uint32_t value, int bytes = 4)
{
    if (image.size() < at + bytes)
        image.resize(at + bytes, '\0');
    for (int i = 0; i < bytes; i++)
        image[at + i] = (char)(value >> (8 * i));
}

// Where the optional header's data directories start.
inline uint32_t PeDirectories(bool pe32plus)
{
    return kPeOptional + (pe32plus ? 112 : 96);
}

// Where the import directory's address lies in the header.
inline uint32_t PeImportDirectory(bool pe32plus)
{
    return PeDirectories(pe32plus) + 8;
}

// Where the section table starts.
inline uint32_t PeSectionTable(bool pe32plus)
{
    return kPeOptional + (pe32plus ? 240 : 224);
}

// An image importing `dlls` (none: no import directory at all).
inline std::string PeImage(bool pe32plus, const std::vector<std::string> &dlls)
{
    std::string image(kPeSectionFile, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    PePut(image, 0x3C, kPeHeader);
    PePut(image, kPeHeader, 0x4550);
    PePut(image, kPeHeader + 4, pe32plus ? 0x8664 : 0x14C, 2);
    PePut(image, kPeHeader + 6, 1, 2);                              // one section
    PePut(image, kPeHeader + 20, pe32plus ? 240 : 224, 2);         // optional header size
    PePut(image, kPeOptional, pe32plus ? 0x20B : 0x10B, 2);
    PePut(image, PeDirectories(pe32plus) - 4, 16);                  // directory count
    // The descriptors, their closing entry, then the names.
    std::string data((dlls.size() + 1) * 20, '\0');
    for (size_t i = 0; i < dlls.size(); i++) {
        PePut(data, i * 20 + 12, kPeSectionRva + (uint32_t)data.size());
        data += dlls[i] + '\0';
    }
    if (!dlls.empty()) {
        PePut(image, PeImportDirectory(pe32plus), kPeSectionRva);
        PePut(image, PeImportDirectory(pe32plus) + 4, (uint32_t)((dlls.size() + 1) * 20));
    }
    uint32_t table = PeSectionTable(pe32plus);
    image.replace(table, 6, ".idata");
    PePut(image, table + 8, (uint32_t)data.size());                // virtual size
    PePut(image, table + 12, kPeSectionRva);
    PePut(image, table + 16, (uint32_t)data.size());               // raw size
    PePut(image, table + 20, kPeSectionFile);
    return image + data;
}

#endif
