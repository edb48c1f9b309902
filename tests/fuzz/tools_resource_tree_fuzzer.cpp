// The packager's resource directory: any bytes read as a section at any
// address, and any set of integer-named resources built into a section and
// read back unchanged.
#include "tools_fuzz_support.h"

#include "tools/pe/resource_tree.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <map>
#include <tuple>

// Splits each fuzz input, on one drawn bool, into two cases. One reads arbitrary bytes as a
// section, where a FormatError is an accepted outcome. The other builds a section from drawn
// resources and reads it back outside Refusable, so even a FormatError escapes there and is
// reported. The order of the draws gives a corpus file its meaning, so a changed draw makes old
// inputs stand for other cases.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tovemira;
    FuzzedDataProvider input(data, size);
    if (input.ConsumeBool()) {
        uint32_t sectionRva = input.ConsumeIntegral<uint32_t>();
        // Two unrelated 32-bit addresses would rarely meet, so a bool often puts the root at the
        // section's own address.
        uint32_t rootRva = input.ConsumeBool() ? sectionRva : input.ConsumeIntegral<uint32_t>();
        Bytes section = input.ConsumeRemainingBytes<uint8_t>();
        Refusable([&] {
            for (const FoundResource &found : ReadResourceTree(section, sectionRva, rootRva))
                FuzzCheck(found.data.data >= section.data() && found.data.data + found.data.size <= section.data() + section.size(),
                          "a resource's data lies inside the section");
        });
        return 0;
    }

    std::vector<ResourceEntry> entries;
    std::map<std::tuple<uint16_t, uint16_t, uint16_t>, Bytes> expected;
    int count = input.ConsumeIntegralInRange(1, 20);
    for (int i = 0; i < count; i++) {
        ResourceEntry e;
        e.type = input.ConsumeIntegralInRange<uint16_t>(1, 16);
        e.id = input.ConsumeIntegralInRange<uint16_t>(1, 20);
        e.language = input.ConsumeBool() ? LANGUAGE_NEUTRAL_DEFAULT : input.ConsumeIntegral<uint16_t>();
        e.data = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 64));
        // emplace refuses a type, id and language already drawn, so the first data wins and both
        // containers hold the same set.
        if (expected.emplace(std::make_tuple(e.type, e.id, e.language), e.data).second)
            entries.push_back(e);
    }
    // The mask rounds the address down to a multiple of 0x1000: 0x12345 becomes 0x12000.
    uint32_t rva = input.ConsumeIntegralInRange<uint32_t>(0, 0x10000000) & ~0xFFFu;
    Bytes section = BuildResourceSection(entries, rva);
    std::vector<FoundResource> found = ReadResourceTree(section, rva, rva);
    // The loop below looks only at what was found, so a lost resource shows up here.
    FuzzCheck(found.size() == expected.size(), "every resource reads back");
    for (const FoundResource &f : found) {
        FuzzCheck(!f.type.isName && !f.name.isName && !f.language.isName, "integer names stay integers");
        auto it = expected.find(std::make_tuple(uint16_t(f.type.id), uint16_t(f.name.id), uint16_t(f.language.id)));
        FuzzCheck(it != expected.end(), "a resource read back was stored");
        FuzzCheck(Bytes(f.data.data, f.data.data + f.data.size) == it->second, "its data reads back unchanged");
    }
    return 0;
}
