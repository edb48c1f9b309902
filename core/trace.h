// The launch trace: when the environment variable TOVEMIRA_TRACE names a
// file, each decision of this start is written to it as one line
// "label: value" (UTF-8, CR LF), as it happens, so that a start that ends
// early still leaves what it did. Without the variable nothing is formatted:
// every call returns at once. An elevated launcher writes no trace (the path
// comes from the user's environment). A trace that cannot be written is
// skipped without a word; nothing else of the start changes.
//
// Labels are short ASCII literals that carry the verdict ("candidate outside
// the version window"); values are the thing decided about. Secrets never
// reach a trace: the launcher holds none, and no caller passes one.
#ifndef TOVEMIRA_TRACE_H
#define TOVEMIRA_TRACE_H

#include <stdint.h>

// Reads TOVEMIRA_TRACE once and opens (replaces) its file; the process entry
// calls it first.
void TraceStart(void);

// 1 while a trace is written: a guard for work done only to trace.
int TraceOn(void);

// One line: `label`, ": " and a narrow text in the process's code page.
void TraceText(const char *label, const char *text);

// The same for at most `count` bytes of `text` (no NUL needed).
void TraceBytes(const char *label, const char *text, uint32_t count);

// The same for a UTF-16 text.
void TraceWide(const char *label, const uint16_t *text);

// The same for a number, in decimal.
void TraceNumber(const char *label, uint32_t number);

// The same for a Windows error code: "error <code>: <the system's text>".
void TraceWindowsError(const char *label, uint32_t code);

// A property as read: "property <id>: " and its first `length` bytes; one
// stored without a NUL within its size is labelled so.
void TraceProperty(uint16_t id, const char *data, uint32_t length, int terminated);

#endif
