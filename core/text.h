// Bounded text operations on caller-owned buffers. Every function takes the
// destination's full size in bytes (the NUL included), never writes past it,
// always leaves the destination terminated, and returns 1 when the whole text
// fitted, 0 when it did not (the destination then holds what fitted).
#ifndef TOVEMIRA_TEXT_H
#define TOVEMIRA_TEXT_H

#include <stddef.h>

// Copies src into dst.
int TextCopy(char *dst, size_t size, const char *src);

// Appends src to the text already in dst.
int TextAppend(char *dst, size_t size, const char *src);

// Appends the first count bytes of src (stopping early at a NUL).
int TextAppendCount(char *dst, size_t size, const char *src, size_t count);

// 1 when a and b hold the same text with ASCII letters compared without
// their case (as Windows compares paths; other bytes must be equal).
int TextEqualNoCase(const char *a, const char *b);

#endif
