/*
 * Expands %NAME% in one pass over a wide copy of the text, building the result in a second buffer
 * and converting it back only at the end. The static buffers are shared by every call, so calls
 * must not overlap. The launcher's own variables go into the process environment, so texts that
 * name them must be expanded after they are set.
 */
#include "core/environment.h"

#include "core/launch_ids.h"
#include "core/launch_state.h"
#include "platform/platform.h"

#include <string.h>

const uint32_t NAME_MAX_LENGTH = 255;
const uint32_t TEXT_UNITS = PROP_OPTIONS_SIZE;   // the longest text expanded, wide
const uint32_t VALUE_UNITS = 1024;               // a value as read, its zero unit included

// Kept out of the stack: frames stay small.
static uint16_t textWide[TEXT_UNITS], resultWide[TEXT_UNITS], valueWide[VALUE_UNITS];

// The zero unit counts as an end, which keeps the name scan inside the text when no closing %
// follows.
static int EndsName(uint16_t c)
{
    return c == 0 || c == '%' || c == ' ' || c == '\t' || c == '"';
}

int ExpandVariables(const char *text, char *dst, size_t size)
{
    if (PlatformToWide(PLATFORM_CP_ANSI, text, textWide, TEXT_UNITS) == 0)
        return 0;
    uint32_t used = 0;
    for (const uint16_t *p = textWide; *p != 0;) {
        const uint16_t *from = p;
        uint32_t count = 1, skip = 1;   // a character as it is
        if (p[0] == '%') {
            uint32_t name = 1;
            while (!EndsName(p[name]))
                name++;
            if (name == 1 && p[1] == '%') {
                skip = 2;                // "%%": one %
            } else if (p[name] == '%' && name > 1 && name <= NAME_MAX_LENGTH + 1) {
                // `name` is the closing %'s index: for %AB% it is 3, so 4 units are taken.
                count = skip = name + 1; // %NAME%, as written when unset
                uint16_t token[NAME_MAX_LENGTH + 3];
                memcpy(token, p, count * sizeof token[0]);
                token[count] = 0;
                uint32_t needed = PlatformExpandWide(token, valueWide, VALUE_UNITS);
                if (needed > VALUE_UNITS)
                    return 0;
                // An unset name comes back unchanged; comparing count + 1 units includes the zero,
                // so a value merely starting with the token still differs.
                if (needed != 0 && memcmp(token, valueWide, (count + 1) * sizeof token[0]) != 0) {
                    from = valueWide;
                    count = needed - 1;
                }
            }
        }
        // Leaves one unit free for the closing zero.
        if (used + count >= TEXT_UNITS)
            return 0;
        memcpy(resultWide + used, from, count * sizeof resultWide[0]);
        used += count;
        p += skip;
    }
    resultWide[used] = 0;
    return PlatformFromWide(PLATFORM_CP_ANSI, resultWide, dst, (uint32_t)size) != 0;
}

void SetLauncherVariables(void)
{
    uint16_t wide[PATH_SIZE];
    if (PlatformToWide(PLATFORM_CP_ANSI, launchState.launcherPath, wide, PATH_SIZE) == 0)
        return;
    PlatformSetEnvironmentWide((const uint16_t *)u"TOVEMIRA_EXE", wide);
    // A path without a backslash yields an empty directory.
    uint16_t *end = wide;
    for (uint16_t *p = wide; *p != 0; p++)
        if (*p == '\\')
            end = p;
    *end = 0;
    PlatformSetEnvironmentWide((const uint16_t *)u"TOVEMIRA_EXE_DIR", wide);
}
