// The launch properties: RCDATA resources (ids 1 to 14, language 1024) of
// the launcher's own image, each a text followed by a NUL byte.
#ifndef TOVEMIRA_PROPERTIES_H
#define TOVEMIRA_PROPERTIES_H

#include "platform/platform.h"

#include <stddef.h>
#include <stdint.h>

const uint16_t PROP_RUNTIME_DIR = 1;           // runtime beside the launcher, relative to its directory
const uint16_t PROP_VERSION_FLOOR = 2;         // lowest acceptable installed version
const uint16_t PROP_VERSION_CEILING = 3;       // highest acceptable installed version
const uint16_t PROP_SPLASH_ON = 4;             // flag: show the splash bitmap
const uint16_t PROP_SPLASH_CLOSE_TITLE = 5;    // window-title text that closes the splash
const uint16_t PROP_SPLASH_SECONDS = 6;        // splash time-out in whole seconds
const uint16_t PROP_SPLASH_TIMEOUT_FAILS = 7;  // flag: a splash time-out is a failed start
const uint16_t PROP_WORK_DIR = 8;              // working directory, relative to the launcher's directory
const uint16_t PROP_PROCESS_ALIAS = 9;         // flag: run the runtime under the launcher's file name
const uint16_t PROP_ERROR_TITLE = 10;          // caption of every error message
const uint16_t PROP_WAIT_FOR_APP = 11;         // flag: stay until the application ends
const uint16_t PROP_RUNTIME_OPTIONS = 12;      // options placed before -jar
const uint16_t PROP_APP_ARGS = 13;             // arguments placed after the archive path
const uint16_t PROP_RUNTIME_SEARCH = 14;       // flag: search every known runtime source, versions as numbers

// ReadProperty's result when the value does not fit the destination.
const int PROPERTY_TOO_LONG = -1;

// Reads text property `id` of `module` (null: the running image) into dst,
// a buffer of `size` bytes. Copies the stored bytes up to and including the
// first NUL, never reading past the resource's recorded size.
// Returns 1 when found and copied; 0 when missing (not found, not loaded or
// not locked); PROPERTY_TOO_LONG when the text and its NUL do not fit `size`,
// or the data holds no NUL within its recorded size. On 0 and on
// PROPERTY_TOO_LONG dst is untouched. Callers test `== 1`, never truthiness.
int ReadProperty(PlatformModule module, uint16_t id, char *dst, size_t size);

// Like ReadProperty, but a value that does not fit is cut to size - 1 bytes
// and terminated instead of refused (data without a NUL counts as such a
// value). Returns 1 when found and copied (cut or whole), 0 when missing
// (dst untouched).
int ReadPropertyCut(PlatformModule module, uint16_t id, char *dst, size_t size);

// Flag rule: 1 only when property `id` is stored as exactly "true" (case-
// sensitive, nothing before or after); 0 otherwise, missing and over-long
// included.
int ReadFlagProperty(PlatformModule module, uint16_t id);

#endif
