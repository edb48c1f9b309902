// The packager's wrap configuration (TOML): any text is either refused with
// FormatError or gives properties the launcher can hold: known ids, no NUL,
// within each property's capacity.
#include "tools_fuzz_support.h"

#include "tools/config/property_table.h"
#include "tools/config/wrap_config.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tovemira;
    std::string_view text(reinterpret_cast<const char *>(data), size);
    Refusable([&] {
        WrapConfig config = ParseWrapConfig(text, "/fuzz/app/wrap.toml");
        FuzzCheck(!config.jar.empty(), "a config names its jar");
        for (const auto &[id, value] : config.properties) {
            const PropertyInfo *info = FindPropertyById(id);
            FuzzCheck(info != nullptr, "only known properties are stored");
            FuzzCheck(value.find('\0') == std::string::npos, "a stored text holds no NUL");
            if (info->kind == PropertyKind::Text)
                FuzzCheck(value.size() <= info->capacity, "a stored text fits the launcher");
        }
    });
    return 0;
}
