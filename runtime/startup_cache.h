// The startup cache (PROP_STARTUP_CACHE): a class-data archive that the
// runtime writes for this runtime and this launcher file and maps on later
// starts, kept per user in %LOCALAPPDATA%\<launcher name>\cache\.
#ifndef TOVEMIRA_STARTUP_CACHE_H
#define TOVEMIRA_STARTUP_CACHE_H

#include "platform/platform.h"

#include <stddef.h>
#include <stdint.h>

// FNV-1a, 32 bits, continued over `count` bytes from `hash` (start with
// FNV_OFFSET); ASCII capitals are hashed as small letters when `fold` is set.
const uint32_t FNV_OFFSET = 2166136261u;
uint32_t HashBytes(uint32_t hash, const void *bytes, size_t count, int fold);

// Room for an archive's file name, "xxxxxxxx-xxxxxxxx.jsa" and its NUL.
const size_t CACHE_NAME_SIZE = 22;

// The archive's file name into `name`: 8 hex digits of the hash of the
// launcher's path, "-", 8 of the hash of what the archive depends on (the
// runtime home, its release file's JAVA_VERSION, the launcher file's stamp),
// ".jsa". Paths are hashed without regard to ASCII case.
void CacheArchiveName(char name[CACHE_NAME_SIZE], const char *launcherPath, const char *home,
                      const char *javaVersion, const PlatformFileStamp *stamp);

// When the property is set, appends to `line` (the runtime options so far,
// `size` bytes) the options that make the runtime in launchState.runtimeHome
// write or use this launcher's archive, creating the cache folder and
// deleting this launcher's older archives there. The options always leave
// `rest` bytes of the line free. Nothing is appended, and nothing reported,
// when the launcher runs elevated, the options already manage class sharing,
// the runtime is older than 13, names no version or lacks its own base
// archive, the folder cannot be had, a damaged archive cannot be deleted, or
// the options do not fit: the start goes on as without the property.
void AppendStartupCache(PlatformModule module, char *line, size_t size, size_t rest);

#endif
