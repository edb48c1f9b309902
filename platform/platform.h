// The platform seam: every operating-system service the launcher uses, in
// portable types. platform/win32.cpp defines these on Windows; the unit tests
// define them in memory (tests/unit/fake_*.cpp). Nothing outside platform/
// includes a Windows header or tests for _WIN32; the launcher's code above
// the seam uses only the C library's <stddef.h>, <stdint.h>, <string.h>
// and <stdlib.h> (atoi), whose functions msvcrt provides.
//
// Conventions: handles are opaque pointer-sized values; texts are narrow,
// NUL-terminated, in the ANSI code page; buffers are caller-owned and passed
// with their size in bytes. Wide texts are UTF-16 in uint16_t units, NUL-
// terminated; their buffers are passed with their size in units.
#ifndef TOVEMIRA_PLATFORM_H
#define TOVEMIRA_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

// The variant the objects are compiled for (core/variant.h): the build sets
// 1 for the console launcher; without it they are the GUI launcher's. The
// one default for the logic above the seam and for platform/win32.cpp.
#ifndef TOVEMIRA_CONSOLE_LAUNCHER
#define TOVEMIRA_CONSOLE_LAUNCHER 0
#endif

typedef void *PlatformModule;    // a loaded image (HMODULE); null is the running image for resources
typedef void *PlatformWindow;    // a window (HWND)
typedef void *PlatformKey;       // an open registry key (HKEY)
typedef void *PlatformBitmap;    // a loaded bitmap (HBITMAP)
typedef intptr_t PlatformProcess; // a process handle as the spawn call returns it; -1 is failure

const PlatformProcess PLATFORM_SPAWN_FAILED = -1;

// ---------------------------------------------------------------- process start-up

// The program's own entry, defined above the seam (launcher/): takes the
// arguments tail from the command line and the show state from the start-up
// information and runs the launch. The platform's process entry calls it and
// ends the process with its result.
int ProcessEntry(void);

// The whole command line as the process received it, program name first.
const char *PlatformCommandLine(void);

// The start-up information: the flags word and the show-window value.
void PlatformStartupInfo(uint32_t *flags, uint32_t *showWindow);

// Handle of the running image (GetModuleHandle with no name); null on failure.
PlatformModule PlatformImageHandle(void);

// Full file name of a module, wide (GetModuleFileNameW), into buf (at most
// size units, the platform cuts a longer name). Returns the number of units
// written, 0 on failure.
uint32_t PlatformModuleFileNameWide(PlatformModule module, uint16_t *buf, uint32_t size);

// Short (8.3) form of an existing path (GetShortPathNameW) into buf (`size`
// units). Returns its length without the NUL, 0 on failure, or size or more
// when it does not fit. A level without a short name keeps its long name.
uint32_t PlatformShortPathWide(const uint16_t *path, uint16_t *buf, uint32_t size);

// Opens a file as a module by its full path; null on failure.
PlatformModule PlatformLoadModule(const char *path);

// ---------------------------------------------------------------- text conversion

// A narrow text in the ANSI code page as UTF-16 into dst (`size` units).
// Returns the units written, the NUL included; 0 when it does not fit.
uint32_t PlatformAnsiToWide(const char *text, uint16_t *dst, uint32_t size);

// A wide text in the ANSI code page into dst (`size` bytes); a character the
// code page lacks becomes its default character or a near look-alike.
// Returns the bytes written, the NUL included; 0 when it does not fit.
uint32_t PlatformWideToAnsi(const uint16_t *text, char *dst, uint32_t size);

// Code pages for the two conversions below.
const uint32_t PLATFORM_CP_ANSI = 0;       // the process's ANSI code page (CP_ACP)
const uint32_t PLATFORM_CP_UTF8 = 65001;

// A narrow text in `codePage` (a code page number, or PLATFORM_CP_ANSI) as
// UTF-16 into dst (`size` units); UTF-8 that is not well formed fails.
// Returns the units written, the NUL included; 0 on failure or no room.
uint32_t PlatformToWide(uint32_t codePage, const char *text, uint16_t *dst, uint32_t size);

// A wide text into `codePage` in dst (`size` bytes). Other than UTF-8 a
// character the code page lacks becomes its default character ('?'), never
// a look-alike. Returns the bytes written, the NUL included; 0 on failure or
// no room.
uint32_t PlatformFromWide(uint32_t codePage, const uint16_t *text, char *dst, uint32_t size);

// The process's ANSI code page (GetACP): 65001 when the manifest declares
// the UTF-8 code page and the system honours it (Windows 10 1903 and later).
uint32_t PlatformAnsiCodePage(void);

// The system locale's own ANSI code page (GetLocaleInfoA of the system's
// default locale, LOCALE_IDEFAULTANSICODEPAGE; 1252 when it cannot be read,
// 65001 for a locale of Unicode alone), whatever the process's code page is.
uint32_t PlatformLegacyCodePage(void);

// ---------------------------------------------------------------- resources

// The data of RCDATA resource `id` under language 1024 in `module` (null: the
// running image). Returns the address of its bytes and stores their recorded
// size in *size, or returns null when it is not found, not loaded or not locked.
const void *PlatformFindProperty(PlatformModule module, uint16_t id, uint32_t *size);

// ---------------------------------------------------------------- files

// What a file-status query tells: that the path exists, its kind and its size.
struct PlatformFileStatus {
    int32_t size;       // 32-bit signed size in bytes (as _stat reports it)
    int32_t isDirectory;
    uint32_t writeTime; // the last write's time (its low 32 bits); a file's copy keeps it
};

// Status of a path (_stat). Returns 1 and fills *status when the path exists,
// 0 otherwise (then *status is left unchanged).
int PlatformStat(const char *path, PlatformFileStatus *status);

// Changes the process's current directory (_chdir). 1 on success, 0 on failure.
int PlatformChangeDir(const char *path);

// Creates the last level of a directory path (_mkdir). 1 when created.
int PlatformMakeDir(const char *path);

// Deletes a file (_unlink). 1 when deleted.
int PlatformDeleteFile(const char *path);

// Copies a file (CopyFileA). With failIfExists 0 an existing target is
// replaced. 1 when the copy succeeded.
int PlatformCopyFile(const char *source, const char *target, int failIfExists);

// One entry of a wildcard listing (_findfirst/_findnext).
struct PlatformFindEntry {
    char name[260];     // the entry's (long) name, without its directory (MAX_PATH bytes)
    int32_t isDirectory;
};

// Starts a listing of `pattern` (a directory, "\", and a wildcard). Returns a
// listing handle and the first entry, or -1 when nothing is found.
intptr_t PlatformFindFirst(const char *pattern, PlatformFindEntry *entry);
// Next entry of a listing: 1 and the entry, or 0 at the end.
int PlatformFindNext(intptr_t listing, PlatformFindEntry *entry);
void PlatformFindClose(intptr_t listing);

// What a file's stamp holds: its last-write time (100 ns since 1601, UTC)
// and its size, as the system records them (WIN32_FILE_ATTRIBUTE_DATA's
// last four words).
struct PlatformFileStamp {
    uint32_t writeTimeLow, writeTimeHigh;
    uint32_t sizeHigh, sizeLow;
};

// The stamp of a file or directory (GetFileAttributesExA). 1 on success.
int PlatformFileStampOf(const char *path, PlatformFileStamp *stamp);

// Deletes a file, read-only or not (its attributes cleared, then _unlink).
// 1 when deleted.
int PlatformDeleteAnyFile(const char *path);

// ---------------------------------------------------------------- processes

// Starts `program` (unquoted path) without waiting (_wspawnl, _P_NOWAIT) with
// the argument list: quotedProgram, argumentLine, each converted from the ANSI
// code page to UTF-16, so that the child gets the whole text. The platform
// joins them with one blank. Returns the process handle, or PLATFORM_SPAWN_FAILED; after a
// failure PlatformErrorText tells why.
PlatformProcess PlatformSpawn(const char *program, const char *quotedProgram, const char *argumentLine);

// The runtime library's text for the current error number (strerror(errno)).
const char *PlatformErrorText(void);

// The calling thread's last Windows error code (GetLastError): read it right
// after the failed call, before anything else runs.
uint32_t PlatformLastError(void);

// Exit status of a process (GetExitCodeProcess) into *code; 259 while it
// runs. Returns 1 when the query succeeded, 0 otherwise (*code unchanged).
int PlatformProcessExitCode(PlatformProcess process, uint32_t *code);

// 1 when the process has ended (its handle is signalled: a zero-time wait),
// 0 while it runs or when the handle cannot be waited on.
int PlatformProcessEnded(PlatformProcess process);

// ---------------------------------------------------------------- console

// Keeps the launcher alive through Ctrl+C and Ctrl+Break: installs a console
// control handler that reports those two events handled (a handler of its
// own, not the ignore-all setting, which a started program would inherit).
// Every process on the console still gets the events through its own
// handlers; closing the console still ends the launcher.
void PlatformSurviveConsoleInterrupts(void);

// Writes `units` UTF-16 units of `text` to standard error: as they are
// (WriteConsoleW) when standard error is a console, else as UTF-8 bytes (a
// file, a pipe). Nothing is written when there is no standard error.
void PlatformWriteError(const uint16_t *text, uint32_t units);

// ---------------------------------------------------------------- the runtime in this process

// Sets the one directory that the DLL search adds after the program's own
// (SetDllDirectoryA); null restores the default search. 1 on success.
int PlatformSetDllDirectory(const char *dir);

// The JLI_Launch of a loaded jli.dll (PlatformLoadModule), as a function
// that the caller calls with the C calling convention and the runtime's
// fourteen arguments, whichever convention the library was built with (a
// 32-bit library may be built for the caller or the callee to clear the
// arguments, and may export the name decorated). Null when it has none.
void *PlatformLaunchEntry(PlatformModule jli);

// One word of the runtime's own split of a command line: the StdArg of
// jli.dll (a char pointer and a jboolean, the same layout on both
// architectures). hasWildcard is set for a word with an unquoted * or ?.
struct PlatformStdArg {
    char *arg;
    unsigned char hasWildcard;
};

// Splits `commandLine` (program path first) with the runtime's own splitter:
// JLI_CmdToArgs of the loaded jli.dll, which also inserts JDK_JAVA_OPTIONS
// and expands @argfiles, and may end the process as the runtime's javaw.exe
// would. Sets *args to the runtime's own words (JLI_GetStdArgs: they stay
// the runtime's, never to be written) and returns their count
// (JLI_GetStdArgc). Returns -1, calling nothing, when jli.dll lacks one of
// the three exports (before Java 7). Call it at most once a process.
int PlatformRuntimeSplit(PlatformModule jli, char *commandLine, PlatformStdArg **args);

// Full path of `path` (GetFullPathNameA: relative levels, "." and ".."
// resolved, "/" as "") into buf (`size` bytes). Returns its length, 0 on
// failure or when it does not fit.
uint32_t PlatformFullPath(const char *path, char *buf, uint32_t size);

// 1 when `path` names an existing file or directory (_stat; unlike
// PlatformStat it hands back no status).
int PlatformFileExists(const char *path);

// 1 when `c` is the first byte of a two-byte character in the ANSI code
// page (IsDBCSLeadByte), else 0.
int PlatformIsLeadByte(unsigned char c);

// A thread's body: its result is the thread's exit status.
typedef uint32_t (*PlatformThreadEntry)(void);

// Starts `entry` on a new thread of this process (CreateThread, default
// stack size). Returns its handle, which waits and reads like a process
// handle (PlatformProcessEnded), or PLATFORM_SPAWN_FAILED.
PlatformProcess PlatformStartThread(PlatformThreadEntry entry);

// Waits until a thread (or process) has ended (WaitForSingleObject, no
// time limit).
void PlatformWaitEnded(PlatformProcess handle);

// Exit status of a thread (GetExitCodeThread) into *code; 259 while it
// runs. Returns 1 when the query succeeded, 0 otherwise (*code unchanged).
int PlatformThreadExitCode(PlatformProcess thread, uint32_t *code);

// Sets the process's application user model id, the taskbar's grouping
// key for its windows (shell32's SetCurrentProcessExplicitAppUserModelID,
// looked up at run time: Windows 7 and later). Returns 1 when it was set.
int PlatformSetAppUserModelId(const uint16_t *id);

// Makes the process per-monitor DPI-aware, as the runtime's own javaw.exe
// declares itself from Java 9 on: user32's SetProcessDpiAwarenessContext
// (Windows 10 1703 and later), else shcore's SetProcessDpiAwareness (8.1
// and later), both looked up at run time. The first call found decides; it
// fails (access denied) when the manifest has set the awareness already,
// which then stays. Returns 1 when the awareness was set.
int PlatformSetPerMonitorDpiAware(void);

// ---------------------------------------------------------------- registry (read only)

// The access rights a key is opened with (KEY_QUERY_VALUE,
// KEY_ENUMERATE_SUB_KEYS), and the status of a name or value longer than
// the buffer given (ERROR_MORE_DATA).
const uint32_t PLATFORM_KEY_QUERY_VALUE = 1;
const uint32_t PLATFORM_KEY_ENUMERATE = 8;
const long PLATFORM_REG_MORE_DATA = 234;

// Opens `path` under HKEY_LOCAL_MACHINE with the access mask given
// (PLATFORM_KEY_QUERY_VALUE, PLATFORM_KEY_ENUMERATE). Returns the registry's status, 0 on success.
long PlatformRegOpenMachineKey(const char *path, uint32_t access, PlatformKey *key);

// Reads the name of subkey `index` into name; *nameLength holds the buffer's
// size in characters on entry and the name's length on success. Returns the
// registry's status, 0 on success.
long PlatformRegEnumKey(PlatformKey key, uint32_t index, char *name, uint32_t *nameLength);

// Reads value `valueName` into data; *dataSize holds the buffer's size on
// entry and the value's size on success. Returns the registry's status, 0 on
// success (the value's type is not reported).
long PlatformRegQueryValue(PlatformKey key, const char *valueName, unsigned char *data, uint32_t *dataSize);

void PlatformRegCloseKey(PlatformKey key);

// The roots the wider runtime search reads, and the registry views a key is
// opened in (the access bits KEY_WOW64_64KEY and KEY_WOW64_32KEY).
const int PLATFORM_MACHINE_ROOT = 0;   // HKEY_LOCAL_MACHINE
const int PLATFORM_USER_ROOT = 1;      // HKEY_CURRENT_USER
const uint32_t PLATFORM_VIEW_64 = 0x100;
const uint32_t PLATFORM_VIEW_32 = 0x200;

// Opens `path` under `root` with the access mask given, view bits included.
// Returns the registry's status, 0 on success.
long PlatformRegOpenKey(int root, const char *path, uint32_t access, PlatformKey *key);

// Registry value types the wider runtime search tells apart.
const uint32_t PLATFORM_REG_SZ = 1;
const uint32_t PLATFORM_REG_EXPAND_SZ = 2;

// Reads value `valueName` of the open `key` wide (RegQueryValueExW) into
// data; *dataSize holds the buffer's size in bytes on entry and the value's
// size in bytes on success, *type its type. Returns the registry's status, 0
// on success; on failure data holds nothing of use and *dataSize and *type
// are unchanged. The data need not end in a zero unit.
long PlatformRegQueryValueWide(PlatformKey key, const uint16_t *valueName, uint16_t *data, uint32_t *dataSize,
                               uint32_t *type);

// ---------------------------------------------------------------- environment and file contents

// `text` with every %NAME% of a set variable replaced by its value
// (ExpandEnvironmentStringsW) into dst (`size` units). Returns the units
// the result needs, the NUL included: more than `size` when it does not fit,
// 0 on failure (dst then holds nothing of use).
uint32_t PlatformExpandWide(const uint16_t *text, uint16_t *dst, uint32_t size);

// 1 when the process runs elevated (its token's TokenElevation is set: "Run
// as administrator", or started by an elevated program); 0 when it does not
// or the token cannot be read.
int PlatformElevated(void);

// Reads the first bytes of a file, at most `size`, into buf. Returns how
// many were read, -1 when the file cannot be opened or read.
int32_t PlatformReadFileHead(const char *path, char *buf, uint32_t size);

// Reads at most `size` bytes of a file from byte `offset` on into buf.
// Returns how many were read (fewer at the file's end), -1 when the file
// cannot be opened, sought or read (buf then holds nothing of use).
int32_t PlatformReadFileAt(const char *path, uint32_t offset, char *buf, uint32_t size);

// ---------------------------------------------------------------- files by wide path, environment, error texts

// An open file for writing (a C runtime file descriptor); PLATFORM_NO_FILE
// when none.
typedef intptr_t PlatformFile;
const PlatformFile PLATFORM_NO_FILE = -1;

// Creates or replaces the file at `path` for writing (_wsopen: write only,
// binary, others may read it but not write it while it is open; a program
// the process starts does not inherit it).
// PLATFORM_NO_FILE on failure.
PlatformFile PlatformCreateFileWide(const uint16_t *path);

// Writes `count` bytes to the file (_write). 1 when all were written.
int PlatformWriteFile(PlatformFile file, const void *bytes, uint32_t count);

// Reads at most `size` bytes from the start of the file at `path` into buf.
// Returns how many were read; -1 when it cannot be opened or read, with the
// Windows error code (2 no such file, 3 no such directory, 5 denied ...) in
// *error.
int32_t PlatformReadFileWide(const uint16_t *path, char *buf, uint32_t size, uint32_t *error);

// The system's text for a Windows error code (FormatMessageW, its line
// break at the end included) into buf (`size` units). Returns the units
// written without the NUL, 0 when the system has no text for it.
uint32_t PlatformErrorTextWide(uint32_t code, uint16_t *buf, uint32_t size);

// Sets an environment variable of this process, which a program it starts
// inherits (SetEnvironmentVariableW). 1 on success.
int PlatformSetEnvironmentWide(const uint16_t *name, const uint16_t *value);

// ---------------------------------------------------------------- user interface

// A modal message box with no owner, one OK button and no icon (MB_OK);
// returns when the user has closed it.
void PlatformMessageBox(const char *text, const char *caption);

// The same box through the wide API (MessageBoxW).
void PlatformMessageBoxWide(const uint16_t *text, const uint16_t *caption);

// Opens an address with the shell's verb "open", no parameters, no directory,
// show command SW_SHOWNORMAL. Does not wait.
void PlatformShellOpen(const char *address);

// One step of the message loop: gets the thread's next message for any window
// (no filter), translates and dispatches it unless it is the quit message.
// Returns what GetMessage returned: 0 for the quit message.
int PlatformMessageStep(void);

// Asks the message loop to end (PostQuitMessage).
void PlatformPostQuit(int code);

// ---------------------------------------------------------------- splash window and timer

// Creates the hidden splash window: a top-level tool window of class "STATIC"
// in bitmap mode (WS_EX_TOOLWINDOW; WS_POPUP | SS_BITMAP; at 0,0, size
// CW_USEDEFAULT; no parent, no menu, the given image, no creation data).
// Returns its handle, null when it cannot be created.
PlatformWindow PlatformCreateSplashWindow(PlatformModule image);

// Loads bitmap resource 1 of `image` at its own size (LoadImageA,
// IMAGE_BITMAP, 0, 0, LR_DEFAULTSIZE). Null when there is none.
PlatformBitmap PlatformLoadSplashBitmap(PlatformModule image);

// Hands the bitmap to the static window (STM_SETIMAGE, IMAGE_BITMAP); the
// window takes the bitmap's size.
void PlatformSetWindowBitmap(PlatformWindow window, PlatformBitmap bitmap);

// Window rectangle (GetWindowRect). 1 on success.
int PlatformWindowRect(PlatformWindow window, int32_t *left, int32_t *top, int32_t *right, int32_t *bottom);

// Size of the primary screen in pixels (SM_CXSCREEN, SM_CYSCREEN).
void PlatformScreenSize(int32_t *width, int32_t *height);

// Moves the window to x, y and to the top of the z-order (SetWindowPos with
// HWND_TOP and SWP_NOSIZE alone).
void PlatformMoveWindow(PlatformWindow window, int32_t x, int32_t y);

const int PLATFORM_SW_HIDE = 0;
const int PLATFORM_SW_SHOWDEFAULT = 10;
const uint32_t PLATFORM_STARTF_USESHOWWINDOW = 1;

// ShowWindow with a show state (PLATFORM_SW_HIDE hides it).
void PlatformShowWindow(PlatformWindow window, int showState);

// Paints the window at once (UpdateWindow).
void PlatformUpdateWindow(PlatformWindow window);

// A timer callback gets the window that owns the timer. The platform adapts
// it to its own calling convention.
typedef void (*PlatformTimerCallback)(PlatformWindow window);

// Arms timer `id` of `window` with a period in milliseconds. 0 on failure.
int PlatformSetTimer(PlatformWindow window, uint32_t id, uint32_t periodMs, PlatformTimerCallback callback);
void PlatformKillTimer(PlatformWindow window, uint32_t id);

// Calls `callback` for every top-level window of the desktop, of every
// process, visible or hidden, while it returns non-zero (EnumWindows).
typedef int (*PlatformWindowCallback)(PlatformWindow window, intptr_t extra);
void PlatformEnumWindows(PlatformWindowCallback callback, intptr_t extra);

// Copies a window's title into buf (at most size - 1 characters, always
// terminated). Returns the number of characters copied, 0 when none.
int PlatformWindowTitle(PlatformWindow window, char *buf, int size);

#endif
