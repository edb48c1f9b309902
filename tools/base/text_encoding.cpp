/*
 * Converts text between UTF-8, Windows-1252 and UTF-16, one code point at a time. UTF-8 input is
 * decoded by NextCodePoint, which checks each sequence and moves the caller's index; UTF-8 output
 * goes through AppendUtf8, which checks nothing and relies on the code point being in range. The
 * conversions from UTF-8 let the FormatError of a bad sequence out, while ShownUtf8 catches it and
 * carries on.
 */
#include "tools/base/text_encoding.h"

namespace tovemira {

namespace {

// Code points of bytes 0x80 to 0x9F; the rest equal their byte value.
const uint16_t HIGH_CONTROL_RANGE[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Both Windows-1252 directions use this mapping, so they stay each other's inverse: byte 0x80
// gives U+20AC, byte 0xE9 gives U+00E9.
uint32_t CodePointOf(uint8_t byte) { return byte >= 0x80 && byte < 0xA0 ? HIGH_CONTROL_RANGE[byte - 0x80] : byte; }

void AppendUtf8(std::string &out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        // U+00E9, for example: 0xC0 | 3 is 0xC3, then 0x80 | 0x29 is 0xA9.
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The code point of the UTF-8 sequence at `i`, moving `i` past it. Throws
// FormatError for a malformed or overlong sequence or a surrogate.
uint32_t NextCodePoint(std::string_view in, size_t &i) {
    uint8_t b = uint8_t(in[i]);
    uint32_t cp;
    size_t length;
    if (b < 0x80) { cp = b; length = 1; }
    else if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; length = 2; }
    else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; length = 3; }
    else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; length = 4; }
    else throw FormatError("the text is not valid UTF-8");
    // Checked before the loop, which would otherwise read past the end when a sequence is cut
    // short.
    if (i + length > in.size()) throw FormatError("the text is not valid UTF-8");
    for (size_t k = 1; k < length; ++k) {
        uint8_t c = uint8_t(in[i + k]);
        if ((c & 0xC0) != 0x80) throw FormatError("the text is not valid UTF-8");
        cp = (cp << 6) | (c & 0x3F);
    }
    // The bytes C0 80 decode to 0, which needs one byte and not two, so they are refused; F4 90 80
    // 80 gives 0x110000, beyond the last code point.
    if ((length == 2 && cp < 0x80) || (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
        throw FormatError("the text is not valid UTF-8");
    i += length;
    return cp;
}

}  // namespace

std::string Utf8ToWindows1252(std::string_view in) {
    std::string out;
    size_t i = 0;
    while (i < in.size()) {
        size_t start = i;
        uint32_t cp = NextCodePoint(in, i);
        bool found = false;
        // The table is searched backwards: U+20AC is found at byte 0x80, whereas U+0080 has no
        // byte and ends in the error below.
        for (unsigned byte = 0; byte < 256 && !found; ++byte) {
            if (CodePointOf(uint8_t(byte)) == cp) {
                out += char(byte);
                found = true;
            }
        }
        if (!found) {
            std::string shown(in.substr(start, i - start));
            throw FormatError("the character \"" + shown + "\" cannot be stored in the Windows-1252 code page");
        }
    }
    return out;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    for (char c : bytes) AppendUtf8(out, CodePointOf(uint8_t(c)));
    return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    size_t i = 0;
    while (i < utf8.size()) {
        uint32_t cp = NextCodePoint(utf8, i);
        if (cp < 0x10000) {
            out += char16_t(cp);
        } else {
            // U+1F600 less 0x10000 is 0xF600: its upper ten bits give 0xD83D, its lower ten
            // 0xDE00.
            out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16, bool *replaced) {
    std::string out;
    for (size_t i = 0; i < utf16.size(); ++i) {
        uint32_t unit = utf16[i];
        // The length test comes before the look at the next unit, so a high surrogate at the very
        // end counts as lone.
        bool pair = unit >= 0xD800 && unit < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
                    utf16[i + 1] < 0xE000;
        bool lone = !pair && unit >= 0xD800 && unit < 0xE000;
        // Set but not cleared here, so the caller has to start it at false.
        if (lone && replaced) *replaced = true;
        // The ++i consumes the second unit of the pair, which the loop would otherwise take for a
        // lone surrogate.
        if (pair) AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (utf16[++i] - 0xDC00));
        else AppendUtf8(out, lone ? 0xFFFD : unit);
    }
    return out;
}

std::string ShownUtf8(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        size_t start = i;
        try {
            NextCodePoint(text, i);
            out.append(text.substr(start, i - start));
        } catch (const FormatError &) {
            AppendUtf8(out, uint8_t(text[start]));
            // Only one byte is given up, so text after a broken lead byte survives: C3 41 becomes
            // U+00C3 and "A".
            i = start + 1;
        }
    }
    return out;
}

}  // namespace tovemira
