// Every text the launcher shows, the caption it shows them under, and the
// one sink through which every failure is reported. Texts are Windows-1252.
//
// Each catalogue entry may be replaced by a text of the launcher file: the
// RCDATA resource MSG_OVERRIDE_FIRST + n (language 1024) replaces entry n of
// MESSAGE_CATALOGUE. An override is UTF-16LE ending in a zero unit, at most
// MSG_OVERRIDE_MAX units before it; one without that zero is passed over.
#ifndef TOVEMIRA_MESSAGES_H
#define TOVEMIRA_MESSAGES_H

#include "core/launch_ids.h"

#include <stdint.h>

// Caption of every message box: "Erro" until PrepareLaunch reads
// PROP_ERROR_TITLE (a longer title is cut to 127 characters).
extern char errorTitle[PROP_TITLE_SIZE];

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
extern const char MSG_PATH_NOT_ANSI[];          // the launcher path has no form in the ANSI code page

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

// The overridable entries, in override order (ids in core/launch_ids.h).
extern const char *const MESSAGE_CATALOGUE[MSG_CATALOGUE_SIZE];

// Shows the text made of `text` and the parts after it that are given (each
// a catalogue entry or any narrow text) in a modal message box (OK only, no
// icon, no owner) under errorTitle; returns when the user has closed it.
// When no part has an override, the box is the narrow one with the joined
// narrow texts; else the wide one, each overridden part replaced by its
// override and the others converted from the ANSI code page, under the
// converted errorTitle. Either text is cut to 1023 characters.
// The console launcher shows no box: it writes one line to standard error,
// errorTitle, ": ", the wide text (line breaks in it made blanks), CR LF.
void ReportError(const char *text, const char *second = nullptr,
                 const char *third = nullptr, const char *fourth = nullptr);

// Reports MSG_TOO_LONG naming `item`.
void ReportTooLong(const char *item);

// Address of the Java download web page, set by the build
// (TOVEMIRA_JAVA_DOWNLOAD_URL).
extern const char JAVA_DOWNLOAD_PAGE[];

// Opens JAVA_DOWNLOAD_PAGE with the shell's verb "open"; does not wait.
// Failures are ignored. The console launcher opens nothing (its report of
// the missing version names the page).
void OpenJavaDownloadPage(void);

#endif
