#include "properties/properties.h"

#include "core/launch_state.h"
#include "core/text.h"
#include "core/trace.h"

#include <string.h>

// With property 17 the texts are UTF-8. A process whose code page is not
// UTF-8 (Windows before 10 1903) reads them in its ANSI code page instead.
static void ToProcessCodePage(char *text, size_t size)
{
    if (launchState.unicode && !launchState.utf8Process)
        TextFromUtf8(text, size, PLATFORM_CP_ANSI);
}

// Finds property `id` into *data and the length of its text (the bytes
// before the first NUL). Returns 1; 0 when missing; PROPERTY_TOO_LONG when
// the text and its NUL take more than `room` bytes, or when no NUL lies
// within its recorded size: a value so stored is malformed, whoever reads it.
static int FindPropertyText(PlatformModule module, uint16_t id, size_t room, const char **data, size_t *length)
{
    uint32_t recorded = 0;
    *data = (const char *)PlatformFindProperty(module, id, &recorded);
    if (*data == nullptr)
        return 0;
    const char *nul = (const char *)memchr(*data, '\0', recorded);
    *length = nul != nullptr ? (size_t)(nul - *data) : recorded;
    TraceProperty(id, *data, (uint32_t)*length, nul != nullptr);
    return nul == nullptr || *length >= room ? PROPERTY_TOO_LONG : 1;
}

int ReadProperty(PlatformModule module, uint16_t id, char *dst, size_t size)
{
    const char *data;
    size_t length;
    int found = FindPropertyText(module, id, size, &data, &length);
    if (found == 1) {
        memcpy(dst, data, length + 1);
        ToProcessCodePage(dst, size);
    }
    return found;
}

int ReadPropertyCut(PlatformModule module, uint16_t id, char *dst, size_t size)
{
    const char *data;
    size_t length;
    if (size == 0 || FindPropertyText(module, id, (size_t)-1, &data, &length) != 1)
        return 0;
    if (length > size - 1) {
        length = size - 1;
        // A UTF-8 text is cut before a whole character.
        while (launchState.unicode && length > 0 && ((unsigned char)data[length] & 0xC0) == 0x80)
            length--;
    }
    memcpy(dst, data, length);
    dst[length] = '\0';
    ToProcessCodePage(dst, size);
    return 1;
}

int ReadFlagProperty(PlatformModule module, uint16_t id)
{
    // Room for PROP_FLAG_SET and its NUL; anything longer does not fit and
    // so leaves the flag unset.
    char text[sizeof PROP_FLAG_SET] = {0};
    if (ReadProperty(module, id, text, sizeof text) != 1)
        return 0;
    return memcmp(text, PROP_FLAG_SET, sizeof PROP_FLAG_SET) == 0;
}
