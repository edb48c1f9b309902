// The console launcher's report line (built as the console variant): any
// error title as stored (cut, unterminated, Windows-1252 bytes), any
// overrides of the catalogue's entries (any units, line breaks among them,
// without their zero unit, odd sizes) and any parts, catalogue entries or
// other texts. The line must be written once, end in CR LF with no other
// line break in it, and hold the title, ": " and no more than the report's
// room.
#include "fuzz_support.h"

#include "core/launch_ids.h"
#include "core/messages.h"
#include "core/variant.h"
#include "properties/properties.h"
#include "tests/unit/fake_platform.h"

static_assert(CONSOLE_LAUNCHER == 1, "built as the console variant");

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    FakeReset();
    std::string title = input.ConsumeRandomLengthString(200);
    if (input.ConsumeBool())
        FakeSetRawProperty(PROP_ERROR_TITLE, title);
    else
        FakeSetProperty(PROP_ERROR_TITLE, ConsumeText(input, 200));
    ReadPropertyCut(FakeLauncherModule(), PROP_ERROR_TITLE, errorTitle, sizeof errorTitle);

    int overrides = input.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < overrides; i++) {
        size_t n = input.ConsumeIntegralInRange<size_t>(0, MESSAGE_DEF_COUNT - 1);
        std::u16string text;
        size_t units = input.ConsumeIntegralInRange<size_t>(0, 600);
        static const char16_t kUnits[] = u"ab\r\n \u00e7\u0421\u304c\xd800";
        for (size_t u = 0; u < units && input.remaining_bytes() > 0; u++)
            text += kUnits[input.ConsumeIntegralInRange<size_t>(0, sizeof kUnits / 2 - 2)];
        if (input.ConsumeBool()) {
            FakeSetWideProperty(MESSAGE_DEFS[n].id, text);
        } else {
            std::string bytes;   // no zero unit, perhaps an odd byte more
            for (char16_t unit : text)
                bytes += std::string{(char)(unit & 0xFF), (char)(unit >> 8)};
            if (input.ConsumeBool())
                bytes += 'x';
            FakeSetRawProperty(MESSAGE_DEFS[n].id, bytes);
        }
    }

    std::string own[4];
    const char *parts[4] = {nullptr, nullptr, nullptr, nullptr};
    int count = input.ConsumeIntegralInRange(1, 4);
    for (int p = 0; p < count; p++) {
        if (input.ConsumeBool()) {
            parts[p] = MESSAGE_DEFS[input.ConsumeIntegralInRange<size_t>(0, MESSAGE_DEF_COUNT - 1)].text;
        } else {
            own[p] = ConsumeSizedText(input, 1100);
            parts[p] = own[p].c_str();
        }
    }
    ReportError(parts[0], parts[1], parts[2], parts[3]);

    FuzzCheck(fake.errorWrites.size() == 1, "one line on standard error");
    FuzzCheck(fake.messageBoxes.empty(), "no message box");
    const std::u16string &line = fake.errorWrites[0];
    FuzzCheck(line.size() >= 4 && line.compare(line.size() - 2, 2, u"\r\n") == 0, "the line ends in CR LF");
    for (size_t i = 0; i + 2 < line.size(); i++)
        FuzzCheck(line[i] != u'\r' && line[i] != u'\n', "no line break inside the line");
    std::u16string head = FakeWiden(errorTitle) + u": ";
    std::replace(head.begin(), head.end(), u'\r', u' ');
    std::replace(head.begin(), head.end(), u'\n', u' ');
    FuzzCheck(line.compare(0, head.size(), head) == 0, "the line starts with the title and \": \"");
    FuzzCheck(line.size() <= head.size() + 1023 + 2, "the report takes at most its room");
    return 0;
}
