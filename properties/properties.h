// The launch properties: RCDATA resources (the ids of PROPERTY_DEFS, language
// 1024, declared in core/launch_ids.h) of the launcher's own image, each a
// text followed by a NUL byte.
//
// Two ways reach the same file's resources, so a property has one value
// either way. PrepareLaunch reads through the launcher module: the file
// opened by its full path (PlatformLoadModule(launcherPath)) at its step 2,
// an opening that also checks that the path it found names a loadable image
// (MSG_EXE_NOT_FOUND otherwise). That handle is PrepareLaunch's own and is
// not kept: every read after it (LauncherMain's splash and wait flags, the
// splash set-up, the app user model id) and the message catalogue's
// overrides, which a report may need before step 2, pass the null module,
// the running image, which needs no handle and is always there.
#ifndef TOVEMIRA_PROPERTIES_H
#define TOVEMIRA_PROPERTIES_H

#include "core/launch_ids.h"
#include "platform/platform.h"

#include <stddef.h>
#include <stdint.h>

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
// and terminated instead of refused. Data without a NUL is malformed and
// counts as missing. Returns 1 when found and copied (cut or whole), 0 when
// missing (dst untouched).
int ReadPropertyCut(PlatformModule module, uint16_t id, char *dst, size_t size);

// Both reads of a launcher with property 17 (launchState.unicode): its texts
// are UTF-8; a cut one is cut before a whole character, and in a process
// whose ANSI code page is not UTF-8 (launchState.utf8Process 0) the text is
// converted to that code page ('?' for a character it lacks).

// Flag rule: 1 only when property `id` is stored as exactly "true" (case-
// sensitive, nothing before or after); 0 otherwise, missing, over-long and
// stored without its NUL included.
int ReadFlagProperty(PlatformModule module, uint16_t id);

#endif
