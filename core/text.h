// Bounded text operations on caller-owned buffers. Every function takes the
// destination's full size in bytes (the NUL included), never writes past it,
// always leaves the destination terminated, and returns 1 when the whole text
// fitted, 0 when it did not (the destination then holds what fitted).
#ifndef TOVEMIRA_TEXT_H
#define TOVEMIRA_TEXT_H

#include <stddef.h>
#include <stdint.h>

// Copies src into dst.
int TextCopy(char *dst, size_t size, const char *src);

// Appends src to the text already in dst.
int TextAppend(char *dst, size_t size, const char *src);

// Appends the first count bytes of src (stopping early at a NUL).
int TextAppendCount(char *dst, size_t size, const char *src, size_t count);

// Converts the UTF-8 text in `text` (`size` bytes, at most TEXT_RECODE_MAX)
// in place to `codePage` (a code page number or PLATFORM_CP_ANSI); a
// character the code page lacks becomes '?'. Returns 1, or 0 with the text
// unchanged when it is not well-formed UTF-8 or does not fit.
const size_t TEXT_RECODE_MAX = 2048;
int TextFromUtf8(char *text, size_t size, uint32_t codePage);
// Room for any 32-bit number in decimal and its NUL.
const size_t TEXT_DECIMAL_SIZE = 11;

// Writes `number` in decimal, NUL-terminated, at the end of `digits`
// (TEXT_DECIMAL_SIZE bytes) and returns where it starts.
const char *TextDecimal(char *digits, unsigned number);
// 1 when a and b hold the same text with ASCII letters compared without
// their case (as Windows compares paths; other bytes must be equal).
int TextEqualNoCase(const char *a, const char *b);

#endif
