// Every text the launcher shows, the caption it shows them under, and the
// one sink through which every failure is reported. Texts are Windows-1252.
//
// Each catalogue text may be replaced by a text of the launcher file: the
// RCDATA resource of its row's id in MESSAGE_DEFS (language 1024). An
// override is UTF-16LE ending in a zero unit, at most MSG_OVERRIDE_MAX units
// before it; one without that zero is passed over.
#ifndef TOVEMIRA_MESSAGES_H
#define TOVEMIRA_MESSAGES_H

#include "core/launch_ids.h"

#include <stdint.h>

// Caption of every message box: "Erro" until PrepareLaunch reads
// PROP_ERROR_TITLE (a longer title is cut to 127 characters).
extern char errorTitle[PROP_TITLE_SIZE];

// The catalogue: MESSAGE_DEFS and the named texts MSG_... in
// core/launch_ids.h.

// Shows the text made of `text` and the parts after it that are given (each
// a catalogue entry or any narrow text) in a modal message box (OK only, no
// icon, no owner) under errorTitle; returns when the user has closed it.
// When no part has an override and the process's code page is not UTF-8,
// the box is the narrow one with the joined narrow texts; else the wide one,
// each overridden part replaced by its override, the other catalogue entries
// read as Windows-1252 and the other parts converted from the ANSI code
// page, under the converted errorTitle. Either text is cut to 1023 characters.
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
