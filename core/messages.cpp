#include "core/messages.h"

#include "core/text.h"
#include "core/trace.h"
#include "core/variant.h"
#include "platform/platform.h"

#ifndef TOVEMIRA_JAVA_DOWNLOAD_URL
#error "TOVEMIRA_JAVA_DOWNLOAD_URL must be set by the build"
#endif

char errorTitle[PROP_TITLE_SIZE] = "Erro";

// The texts of MESSAGE_DEFS, row by row: the override of entry n is RCDATA
// MSG_OVERRIDE_FIRST + n. Only the texts' addresses are copied, so the keys
// stay out of the launcher.
struct Catalogue {
    const char *text[MESSAGE_DEF_COUNT];
};

static constexpr Catalogue CatalogueOfDefs()
{
    Catalogue catalogue{};
    for (size_t n = 0; n < MESSAGE_DEF_COUNT; n++)
        catalogue.text[n] = MESSAGE_DEFS[n].text;
    return catalogue;
}

static constexpr Catalogue MESSAGE_CATALOGUE = CatalogueOfDefs();

const char JAVA_DOWNLOAD_PAGE[] = TOVEMIRA_JAVA_DOWNLOAD_URL;

const int REPORT_PARTS = 4;
const uint32_t REPORT_SIZE = 1024;

// The override of `part` when it is a catalogue entry (that very object, not
// an equal text) and the running image holds a usable one: its bytes, with
// *units set to the units before its zero unit. Null otherwise; *units is
// then 1 for a catalogue entry (a Windows-1252 text) and 0 for another part.
static const unsigned char *FindOverride(const char *part, uint32_t *units)
{
    for (int n = 0; n < (int)MESSAGE_DEF_COUNT; n++) {
        if (MESSAGE_CATALOGUE.text[n] != part)
            continue;
        *units = 1;
        uint32_t size = 0;
        const unsigned char *data = (const unsigned char *)
            PlatformFindProperty(nullptr, (uint16_t)(MSG_OVERRIDE_FIRST + n), &size);
        if (data == nullptr)
            return nullptr;
        for (uint32_t i = 0; i + 1 < size && i / 2 <= (uint32_t)MSG_OVERRIDE_MAX; i += 2) {
            if (data[i] == 0 && data[i + 1] == 0) {
                *units = i / 2;
                return data;
            }
        }
        return nullptr;
    }
    return nullptr;
}

// Joins the parts into `wide` (REPORT_SIZE units), overrides in place of
// their entries. Returns 1 when at least one part was overridden.
static int ComposeWide(const char *const parts[REPORT_PARTS], uint16_t *wide)
{
    int overridden = 0;
    uint32_t used = 0;
    wide[0] = 0;
    for (int p = 0; p < REPORT_PARTS && parts[p] != nullptr; p++) {
        uint32_t units = 0;
        const unsigned char *data = FindOverride(parts[p], &units);
        if (data != nullptr) {
            overridden = 1;
            // Byte by byte: a resource's data need not be aligned.
            for (uint32_t i = 0; i < units && used + 1 < REPORT_SIZE; i++)
                wide[used++] = (uint16_t)(data[2 * i] | data[2 * i + 1] << 8);
            wide[used] = 0;
        } else {
            // The catalogue's own texts are Windows-1252 whatever the
            // process's code page; paths and the system's texts are in it.
            uint32_t written = PlatformToWide(units != 0 ? 1252 : PLATFORM_CP_ANSI, parts[p], wide + used,
                                              REPORT_SIZE - used);
            if (written > 0)
                used += written - 1;
            wide[used] = 0;
        }
    }
    return overridden;
}

// The console launcher's report: "<errorTitle>: <text>" as one line on
// standard error, overrides in place of their entries, line breaks inside
// the title and the text made blanks.
static void WriteReportLine(const char *const parts[REPORT_PARTS])
{
    uint16_t line[sizeof errorTitle + REPORT_SIZE + 4];
    uint32_t used = PlatformAnsiToWide(errorTitle, line, sizeof errorTitle);
    used = used > 0 ? used - 1 : 0;
    line[used++] = ':';
    line[used++] = ' ';
    ComposeWide(parts, line + used);
    TraceWide("message", line + used);
    for (used = 0; line[used] != 0; used++)
        if (line[used] == '\r' || line[used] == '\n')
            line[used] = ' ';
    line[used++] = '\r';
    line[used++] = '\n';
    PlatformWriteError(line, used);
}

void ReportError(const char *text, const char *second, const char *third, const char *fourth)
{
    const char *const parts[REPORT_PARTS] = {text, second, third, fourth};
    if (CONSOLE_LAUNCHER) {
        WriteReportLine(parts);
        return;
    }
    uint16_t wide[REPORT_SIZE];
    int overridden = ComposeWide(parts, wide);
    TraceWide("message", wide);
    // In a UTF-8 process the narrow box would read the catalogue as UTF-8.
    if (overridden || PlatformAnsiCodePage() == PLATFORM_CP_UTF8) {
        uint16_t caption[sizeof errorTitle];
        if (PlatformAnsiToWide(errorTitle, caption, sizeof errorTitle) == 0)
            caption[0] = 0;
        PlatformMessageBoxWide(wide, caption);
        return;
    }
    char narrow[REPORT_SIZE];
    narrow[0] = '\0';
    for (int p = 0; p < REPORT_PARTS && parts[p] != nullptr; p++)
        TextAppend(narrow, sizeof narrow, parts[p]);
    PlatformMessageBox(narrow, errorTitle);
}

void ReportTooLong(const char *item)
{
    ReportError(MSG_TOO_LONG, item, ".");
}

void OpenJavaDownloadPage(void)
{
    if (CONSOLE_LAUNCHER)
        return;   // the report line names the page instead
    PlatformShellOpen(JAVA_DOWNLOAD_PAGE);
}
