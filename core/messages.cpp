#include "core/messages.h"

#include "core/text.h"
#include "core/variant.h"
#include "platform/platform.h"

#ifndef TOVEMIRA_JAVA_DOWNLOAD_URL
#error "TOVEMIRA_JAVA_DOWNLOAD_URL must be set by the build"
#endif

char errorTitle[PROP_TITLE_SIZE] = "Erro";

// Windows-1252: \xE3 a-tilde, \xE1 a-acute, \xE7 c-cedilla, \xE9 e-acute,
// \xED i-acute, \xF3 o-acute, \xF5 o-tilde. A literal is split where a hex
// digit follows.
const char MSG_NO_EXE_PATH[] = "N\xE3o foi poss\xEDvel determinar aquivo exe.";
const char MSG_EXE_NOT_FOUND[] = "N\xE3o foi poss\xEDvel encontrar o arquivo: ";
const char MSG_NO_RUNTIME[] = "N\xE3o foi poss\xEDvel encontrar uma JRE ou javaw.exe est\xE1 faltando.";
const char MSG_JAVAW_MISSING[] = "Java encontrado, mas javaw.exe est\xE1 faltando.";
const char MSG_VERSION_NOT_FOUND[] = "N\xE3o foi poss\xEDvel encontrar Java vers\xE3o ";
const char MSG_SPLASH_TIMEOUT_MISSING[] = "Cannot load splash timeout property.";
const char MSG_SPLASH_TIMEOUT_INVALID[] = "Invalid splash timeout property.";
const char MSG_SPLASH_IMAGE[] = "Cannot load splash screen.";
const char MSG_SPLASH_WINDOW[] = "Cannot create splash window.";
const char MSG_SPLASH_CLOSE_TITLE_TOO_LONG[] = "Splash close title property is too long.";
const char MSG_START_TIMEOUT[] = "N\xE3o foi poss\xEDvel iniciar a aplica\xE7\xE3o: tempo esgotado de opera\xE7\xE3o.";
const char MSG_SPAWN_FAILED[] = "Um erro ocorreu ao abrir a aplica\xE7\xE3o...\n";
const char MSG_PATH_NOT_ANSI[] = "O caminho do arquivo exe cont\xE9m caracteres que o sistema n\xE3o suporta.";

const char MSG_TOO_LONG[] = "Valor longo demais: ";
const char MSG_ITEM_EXE_PATH[] = "caminho do arquivo exe";
const char MSG_ITEM_WORK_DIR[] = "diret\xF3rio de trabalho";
const char MSG_ITEM_RUNTIME_DIR[] = "diret\xF3rio do Java";
const char MSG_ITEM_VERSION_FLOOR[] = "vers\xE3o m\xEDnima do Java";
const char MSG_ITEM_VERSION_CEILING[] = "vers\xE3o m\xE1xima do Java";
const char MSG_ITEM_RUNTIME_OPTIONS[] = "op\xE7\xF5" "es do Java";
const char MSG_ITEM_APP_ARGS[] = "argumentos da aplica\xE7\xE3o";
const char MSG_ITEM_ARGUMENT_LINE[] = "linha de argumentos do Java";
const char MSG_ITEM_COMMAND_TAIL[] = "argumentos da linha de comando";

const char *const MESSAGE_CATALOGUE[MSG_CATALOGUE_SIZE] = {
    MSG_NO_EXE_PATH, MSG_EXE_NOT_FOUND, MSG_NO_RUNTIME, MSG_JAVAW_MISSING,
    MSG_VERSION_NOT_FOUND, MSG_SPLASH_TIMEOUT_MISSING, MSG_SPLASH_TIMEOUT_INVALID,
    MSG_SPLASH_IMAGE, MSG_SPLASH_WINDOW, MSG_SPLASH_CLOSE_TITLE_TOO_LONG,
    MSG_START_TIMEOUT, MSG_SPAWN_FAILED, MSG_TOO_LONG, MSG_ITEM_EXE_PATH,
    MSG_ITEM_WORK_DIR, MSG_ITEM_RUNTIME_DIR, MSG_ITEM_VERSION_FLOOR,
    MSG_ITEM_VERSION_CEILING, MSG_ITEM_RUNTIME_OPTIONS, MSG_ITEM_APP_ARGS,
    MSG_ITEM_ARGUMENT_LINE, MSG_ITEM_COMMAND_TAIL, MSG_PATH_NOT_ANSI,
};

const char JAVA_DOWNLOAD_PAGE[] = TOVEMIRA_JAVA_DOWNLOAD_URL;

const int REPORT_PARTS = 4;
const uint32_t REPORT_SIZE = 1024;

// The override of `part` when it is a catalogue entry and the running image
// holds a usable one: its bytes, with *units set to the units before its
// zero unit. Null otherwise.
static const unsigned char *FindOverride(const char *part, uint32_t *units)
{
    for (int n = 0; n < MSG_CATALOGUE_SIZE; n++) {
        if (MESSAGE_CATALOGUE[n] != part)
            continue;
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
            uint32_t written = PlatformAnsiToWide(parts[p], wide + used, REPORT_SIZE - used);
            if (written > 0)
                used += written - 1;
            wide[used] = 0;
        }
    }
    return overridden;
}

// The console launcher's report: "<errorTitle>: <text>" as one line on
// standard error, overrides in place of their entries, line breaks inside
// the text made blanks.
static void WriteReportLine(const char *const parts[REPORT_PARTS])
{
    uint16_t line[sizeof errorTitle + REPORT_SIZE + 4];
    uint32_t used = PlatformAnsiToWide(errorTitle, line, sizeof errorTitle);
    used = used > 0 ? used - 1 : 0;
    line[used++] = ':';
    line[used++] = ' ';
    ComposeWide(parts, line + used);
    for (; line[used] != 0; used++)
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
    if (ComposeWide(parts, wide)) {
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
