// Conversions between UTF-8 (config files, terminal, JSON) and
// Windows-1252, the ANSI code page the launcher's texts are stored in, and
// UTF-16, the wide strings of the version block.
#ifndef TOVEMIRA_TOOLS_TEXT_ENCODING_H
#define TOVEMIRA_TOOLS_TEXT_ENCODING_H

#include "tools/base/bytes.h"

#include <string>
#include <string_view>

namespace tovemira {

// The Windows-1252 bytes of a UTF-8 text. Throws FormatError when the text
// is not valid UTF-8 or holds a character Windows-1252 cannot store.
std::string Utf8ToWindows1252(std::string_view utf8);

// The UTF-8 text of Windows-1252 bytes. The five bytes Windows-1252 leaves
// undefined map to the control characters of the same value, as Windows
// itself does.
std::string Windows1252ToUtf8(std::string_view bytes);

// The UTF-16 text of a UTF-8 text (Windows' wide strings). Throws
// FormatError when the text is not valid UTF-8.
std::u16string Utf8ToUtf16(std::string_view utf8);

// The UTF-8 text of UTF-16 units; a lone surrogate becomes U+FFFD, and
// sets *replaced when given.
std::string Utf16ToUtf8(std::u16string_view utf16, bool *replaced = nullptr);

// The text with every byte that is not part of valid UTF-8 read as the
// Latin-1 character of its value (as the JSON output does), so a message
// holding a file name of any bytes is valid UTF-8 on a terminal.
std::string ShownUtf8(std::string_view text);

}  // namespace tovemira

#endif
