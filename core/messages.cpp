#include "core/messages.h"

#include "core/text.h"
#include "platform/platform.h"

#ifndef TOVEMIRA_JAVA_DOWNLOAD_URL
#error "TOVEMIRA_JAVA_DOWNLOAD_URL must be set by the build"
#endif

char errorTitle[128] = "Erro";

// Windows-1252: \xE3 a-tilde, \xE1 a-acute, \xE7 c-cedilla, \xED i-acute,
// \xF3 o-acute, \xF5 o-tilde. A literal is split where a hex digit follows.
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

const char JAVA_DOWNLOAD_PAGE[] = TOVEMIRA_JAVA_DOWNLOAD_URL;

void ReportError(const char *text)
{
    PlatformMessageBox(text, errorTitle);
}

void ReportTooLong(const char *item)
{
    char text[1024];
    TextCopy(text, sizeof text, MSG_TOO_LONG);
    TextAppend(text, sizeof text, item);
    TextAppend(text, sizeof text, ".");
    ReportError(text);
}

void OpenJavaDownloadPage(void)
{
    PlatformShellOpen(JAVA_DOWNLOAD_PAGE);
}
