// Every text the launcher shows, the caption it shows them under, and the
// one sink through which every failure is reported. Texts are Windows-1252.
#ifndef TOVEMIRA_MESSAGES_H
#define TOVEMIRA_MESSAGES_H

// Caption of every message box: "Erro" until PrepareLaunch reads
// PROP_ERROR_TITLE (a longer title is cut to 127 characters).
extern char errorTitle[128];

// The catalogue. Composed messages start with the fixed text shown here.
extern const char MSG_NO_EXE_PATH[];            // the running image's path cannot be had
extern const char MSG_EXE_NOT_FOUND[];          // + the launcher path
extern const char MSG_NO_RUNTIME[];             // no runtime beside the launcher, no version floor
extern const char MSG_JAVAW_MISSING[];          // installed runtime found, no bin\javaw.exe below it
extern const char MSG_VERSION_NOT_FOUND[];      // + floor [+ " - " + ceiling]
extern const char MSG_SPLASH_TIMEOUT_MISSING[];
extern const char MSG_SPLASH_TIMEOUT_INVALID[];
extern const char MSG_SPLASH_IMAGE[];
extern const char MSG_SPLASH_WINDOW[];          // the splash window cannot be created
extern const char MSG_SPLASH_CLOSE_TITLE_TOO_LONG[];
extern const char MSG_START_TIMEOUT[];
extern const char MSG_SPAWN_FAILED[];           // + the system's text for the error number

// A value too long for the launcher's fixed storage: MSG_TOO_LONG followed
// by the name of the value (one of the MSG_ITEM_... texts) and a full stop.
extern const char MSG_TOO_LONG[];
extern const char MSG_ITEM_EXE_PATH[];
extern const char MSG_ITEM_WORK_DIR[];
extern const char MSG_ITEM_RUNTIME_DIR[];
extern const char MSG_ITEM_VERSION_FLOOR[];
extern const char MSG_ITEM_VERSION_CEILING[];
extern const char MSG_ITEM_RUNTIME_OPTIONS[];
extern const char MSG_ITEM_APP_ARGS[];
extern const char MSG_ITEM_ARGUMENT_LINE[];
extern const char MSG_ITEM_COMMAND_TAIL[];

// Shows `text` in a modal message box (OK only, no icon, no owner) under
// errorTitle; returns when the user has closed it.
void ReportError(const char *text);

// Reports MSG_TOO_LONG naming `item`.
void ReportTooLong(const char *item);

// Address of the Java download web page, set by the build
// (TOVEMIRA_JAVA_DOWNLOAD_URL).
extern const char JAVA_DOWNLOAD_PAGE[];

// Opens JAVA_DOWNLOAD_PAGE with the shell's verb "open"; does not wait.
// Failures are ignored.
void OpenJavaDownloadPage(void);

#endif
