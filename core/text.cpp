#include "core/text.h"

#include "platform/platform.h"

#include <string.h>

int TextAppendCount(char *dst, size_t size, const char *src, size_t count)
{
    if (size == 0)
        return 0;
    size_t used = strnlen(dst, size);
    if (used >= size) {          // not terminated: terminate, report no room
        dst[size - 1] = '\0';
        return 0;
    }
    size_t i = 0;
    while (i < count && src[i] != '\0') {
        // Keeps one byte for the NUL: with size 4 and "ab" held, one more character fits.
        if (used + 1 >= size) {
            dst[used] = '\0';
            return 0;
        }
        dst[used++] = src[i++];
    }
    dst[used] = '\0';
    return 1;
}

const char *TextDecimal(char *digits, unsigned number)
{
    char *p = digits + TEXT_DECIMAL_SIZE - 1;
    *p = '\0';
    do {
        *--p = (char)('0' + number % 10);
        number /= 10;
    } while (number != 0);
    return p;
}

int TextAppend(char *dst, size_t size, const char *src)
{
    // The greatest size_t as count leaves src's NUL to end the loop.
    return TextAppendCount(dst, size, src, (size_t)-1);
}

int TextCopy(char *dst, size_t size, const char *src)
{
    if (size == 0)
        return 0;
    dst[0] = '\0';
    return TextAppend(dst, size, src);
}

int TextFromUtf8(char *text, size_t size, uint32_t codePage)
{
    static uint16_t wide[TEXT_RECODE_MAX];
    if (size > TEXT_RECODE_MAX || PlatformToWide(PLATFORM_CP_UTF8, text, wide, TEXT_RECODE_MAX) == 0)
        return 0;
    // No code page spells a character in more bytes than UTF-8: it fits.
    return PlatformFromWide(codePage, wide, text, (uint32_t)size) != 0;
}

int TextEqualNoCase(const char *a, const char *b)
{
    for (;; a++, b++) {
        unsigned char x = (unsigned char)*a, y = (unsigned char)*b;
        x = (unsigned char)(x - 'a' < 26u ? x - 32 : x);
        y = (unsigned char)(y - 'a' < 26u ? y - 32 : y);
        if (x != y)
            return 0;
        if (x == '\0')
            return 1;
    }
}
