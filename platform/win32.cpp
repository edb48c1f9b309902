// The platform seam on Windows: every operation of platform/platform.h with
// the Win32 and msvcrt calls it stands for, and the process entry.
//
// This is the only file of the launcher that includes Windows headers (the
// code above the seam uses the C library's <string.h> and <stdlib.h> too). The
// executable is linked without the compiler's C start-up code: the entry
// below is the image's entry point, msvcrt.dll initialises itself when it is
// loaded, and exit() runs the runtime library's exit processing.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

#include <direct.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <share.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/platform.h"

// ---------------------------------------------------------------- process entry

// The image's entry point. The linker looks for this name by default for a
// GUI executable, so no entry option is needed for either architecture;
// `used`, as no code calls it and the link-time optimiser would drop it.
extern "C" __attribute__((used)) void WinMainCRTStartup(void)
{
    exit(ProcessEntry());
}

// The same entry under the name the linker looks for in a console image.
// Both are kept in each image (`used`): a few bytes.
extern "C" __attribute__((used)) void mainCRTStartup(void)
{
    exit(ProcessEntry());
}

// ---------------------------------------------------------------- process start-up

const char *PlatformCommandLine(void)
{
    return GetCommandLineA();
}

void PlatformStartupInfo(uint32_t *flags, uint32_t *showWindow)
{
    STARTUPINFOA info;
    info.cb = sizeof info;
    GetStartupInfoA(&info);
    *flags = info.dwFlags;
    *showWindow = info.wShowWindow;
}

PlatformModule PlatformImageHandle(void)
{
    return GetModuleHandleA(NULL);
}

uint32_t PlatformModuleFileNameWide(PlatformModule module, uint16_t *buf, uint32_t size)
{
    return GetModuleFileNameW((HMODULE)module, (WCHAR *)buf, size);
}

uint32_t PlatformShortPathWide(const uint16_t *path, uint16_t *buf, uint32_t size)
{
    return GetShortPathNameW((const WCHAR *)path, (WCHAR *)buf, size);
}

PlatformModule PlatformLoadModule(const char *path)
{
    return LoadLibraryA(path);
}

// ---------------------------------------------------------------- text conversion

uint32_t PlatformAnsiToWide(const char *text, uint16_t *dst, uint32_t size)
{
    return (uint32_t)MultiByteToWideChar(CP_ACP, 0, text, -1, (WCHAR *)dst, (int)size);
}

uint32_t PlatformWideToAnsi(const uint16_t *text, char *dst, uint32_t size)
{
    return (uint32_t)WideCharToMultiByte(CP_ACP, 0, (const WCHAR *)text, -1, dst, (int)size, NULL, NULL);
}

uint32_t PlatformToWide(uint32_t codePage, const char *text, uint16_t *dst, uint32_t size)
{
    return (uint32_t)MultiByteToWideChar(codePage, codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0, text, -1,
                                         (WCHAR *)dst, (int)size);
}

uint32_t PlatformFromWide(uint32_t codePage, const uint16_t *text, char *dst, uint32_t size)
{
    return (uint32_t)WideCharToMultiByte(codePage, codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS,
                                         (const WCHAR *)text, -1, dst, (int)size, NULL, NULL);
}

uint32_t PlatformAnsiCodePage(void)
{
    return GetACP();
}

uint32_t PlatformLegacyCodePage(void)
{
    DWORD codePage = 0;
    if (GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       (LPSTR)&codePage, sizeof codePage) == 0)
        codePage = 1252;
    // A locale of Unicode alone has none: the runtime then takes UTF-8.
    if (codePage == 0)
        codePage = CP_UTF8;
    return codePage;
}

// ---------------------------------------------------------------- resources

// A damaged file may record a resource anywhere: its data entry and the
// bytes it names must lie inside the mapped image (SizeOfImage bytes from
// the module's base), else the resource counts as missing. The entry is what
// FindResource returns; the data lie at the entry's address from the base.
const void *PlatformFindProperty(PlatformModule module, uint16_t id, uint32_t *size)
{
    HMODULE image = module != NULL ? (HMODULE)module : GetModuleHandleA(NULL);
    HRSRC found = FindResourceExA(image, RT_RCDATA, MAKEINTRESOURCEA(id), 1024);
    if (found == NULL)
        return NULL;
    const BYTE *base = (const BYTE *)image;
    const IMAGE_NT_HEADERS *headers = (const IMAGE_NT_HEADERS *)(base + ((const IMAGE_DOS_HEADER *)base)->e_lfanew);
    uintptr_t imageSize = headers->OptionalHeader.SizeOfImage;
    uintptr_t entryAt = (uintptr_t)found - (uintptr_t)base;
    const IMAGE_RESOURCE_DATA_ENTRY *entry = (const IMAGE_RESOURCE_DATA_ENTRY *)found;
    if (entryAt > imageSize || imageSize - entryAt < sizeof *entry || entry->OffsetToData > imageSize
        || imageSize - entry->OffsetToData < entry->Size)
        return NULL;
    *size = entry->Size;
    return base + entry->OffsetToData;
}

// ---------------------------------------------------------------- files

int PlatformStat(const char *path, PlatformFileStatus *status)
{
    struct _stat record;
    if (_stat(path, &record) != 0)
        return 0;
    status->size = (int32_t)record.st_size;
    status->isDirectory = (record.st_mode & _S_IFMT) == _S_IFDIR;
    status->writeTime = (uint32_t)record.st_mtime;
    return 1;
}

int PlatformChangeDir(const char *path)
{
    return _chdir(path) == 0;
}

int PlatformMakeDir(const char *path)
{
    return _mkdir(path) == 0;
}

int PlatformDeleteFile(const char *path)
{
    return _unlink(path) == 0;
}

int PlatformCopyFile(const char *source, const char *target, int failIfExists)
{
    return CopyFileA(source, target, failIfExists ? TRUE : FALSE) != 0;
}

// Fills a portable entry from the runtime library's record. Both names hold
// 260 bytes; the copy is bounded all the same and always terminated.
static void FillFindEntry(const struct _finddata_t *found, PlatformFindEntry *entry)
{
    size_t i = 0;
    while (i + 1 < sizeof entry->name && i < sizeof found->name && found->name[i] != '\0') {
        entry->name[i] = found->name[i];
        i++;
    }
    entry->name[i] = '\0';
    entry->isDirectory = (found->attrib & _A_SUBDIR) != 0;
}

intptr_t PlatformFindFirst(const char *pattern, PlatformFindEntry *entry)
{
    struct _finddata_t found;
    intptr_t listing = _findfirst(pattern, &found);
    if (listing != -1)
        FillFindEntry(&found, entry);
    return listing;
}

int PlatformFindNext(intptr_t listing, PlatformFindEntry *entry)
{
    struct _finddata_t found;
    if (_findnext(listing, &found) != 0)
        return 0;
    FillFindEntry(&found, entry);
    return 1;
}

void PlatformFindClose(intptr_t listing)
{
    _findclose(listing);
}

int PlatformFileStampOf(const char *path, PlatformFileStamp *stamp)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return 0;
    static_assert(sizeof *stamp == 16, "the stamp is the record's last four words");
    memcpy(stamp, &data.ftLastWriteTime, sizeof *stamp);
    return 1;
}

int PlatformDeleteAnyFile(const char *path)
{
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    return _unlink(path) == 0;
}

// ---------------------------------------------------------------- processes

// Room for each widened spawn text: one unit for each byte at most of the
// longest, the argument line.
const int SPAWN_UNITS = 4096;
static WCHAR spawnTexts[3][SPAWN_UNITS];

PlatformProcess PlatformSpawn(const char *program, const char *quotedProgram, const char *argumentLine)
{
    const char *const texts[3] = {program, quotedProgram, argumentLine};
    for (int i = 0; i < 3; i++)
        MultiByteToWideChar(CP_ACP, 0, texts[i], -1, spawnTexts[i], SPAWN_UNITS);
    return _wspawnl(_P_NOWAIT, spawnTexts[0], spawnTexts[1], spawnTexts[2], (const WCHAR *)NULL);
}

const char *PlatformErrorText(void)
{
    return strerror(errno);
}

uint32_t PlatformLastError(void)
{
    return GetLastError();
}

int PlatformProcessExitCode(PlatformProcess process, uint32_t *code)
{
    DWORD status;
    if (!GetExitCodeProcess((HANDLE)process, &status))
        return 0;
    *code = status;
    return 1;
}

int PlatformProcessEnded(PlatformProcess process)
{
    return WaitForSingleObject((HANDLE)process, 0) == WAIT_OBJECT_0;
}

// ---------------------------------------------------------------- console

// Only the console launcher uses these; its objects are compiled with
// TOVEMIRA_CONSOLE_LAUNCHER=1 (core/variant.h). In the GUI launcher they do
// nothing: an import stays in an image even when the code calling it is
// dropped, so they must not call into the system there.
static const int consoleImage = TOVEMIRA_CONSOLE_LAUNCHER;

// Ctrl+C and Ctrl+Break are handled by letting them pass: the program on the
// console decides. Any other event (the console closing, logging off) goes
// on to the default handler, which ends the launcher.
static BOOL WINAPI SurviveInterrupt(DWORD event)
{
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

void PlatformSurviveConsoleInterrupts(void)
{
    if (!consoleImage)
        return;
    SetConsoleCtrlHandler(SurviveInterrupt, TRUE);
}

void PlatformWriteError(const uint16_t *text, uint32_t units)
{
    if (!consoleImage)
        return;
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode, written;
    if (GetConsoleMode(error, &mode)) {
        WriteConsoleW(error, text, units, &written, NULL);
        return;
    }
    // At most three bytes a unit (a pair of surrogates takes four for two).
    char bytes[3 * 1200];
    if (units > sizeof bytes / 3)
        units = sizeof bytes / 3;
    int size = WideCharToMultiByte(CP_UTF8, 0, (const WCHAR *)text, (int)units, bytes, sizeof bytes, NULL, NULL);
    if (size > 0)
        WriteFile(error, bytes, (DWORD)size, &written, NULL);
}

// ---------------------------------------------------------------- the runtime in this process

int PlatformSetDllDirectory(const char *dir)
{
    return SetDllDirectoryA(dir) != 0;
}

static FARPROC JliExport(HMODULE jli, const char *name, unsigned argumentBytes);

#if defined(__i386__)
// A 32-bit jli.dll may take its arguments off the stack itself (JNICALL is
// __stdcall there, exported as "JLI_Launch" or "_JLI_Launch@56") or leave
// that to the caller. The thunk below serves both: it passes on its own
// fourteen arguments and puts the stack back as it found it, whatever the
// callee did with it; the launcher calls the thunk as a C function. The
// targets are `used`: only the assembly reads them.
extern "C" {
__attribute__((used)) void *jliLaunchTarget;
int JliLaunchThunk(void);
}
__asm__(".text\n"
        "_JliLaunchThunk:\n"
        "    pushl %ebp\n"
        "    movl %esp, %ebp\n"
        "    pushl %esi\n"
        "    movl %esp, %esi\n"          // the stack before the arguments
        "    movl $14, %ecx\n"
        "1:  pushl 4(%ebp,%ecx,4)\n"     // argument 14 first, argument 1 last
        "    loop 1b\n"
        "    call *_jliLaunchTarget\n"
        "    movl %esi, %esp\n"
        "    popl %esi\n"
        "    popl %ebp\n"
        "    ret\n");

// JLI_CmdToArgs's one argument passed on the same way.
extern "C" {
__attribute__((used)) void *jliSplitTarget;
void JliSplitThunk(char *commandLine);
}
__asm__(".text\n"
        "_JliSplitThunk:\n"
        "    pushl %esi\n"
        "    movl %esp, %esi\n"
        "    pushl 8(%esp)\n"
        "    call *_jliSplitTarget\n"
        "    movl %esi, %esp\n"
        "    popl %esi\n"
        "    ret\n");

void *PlatformLaunchEntry(PlatformModule jli)
{
    void *entry = (void *)JliExport((HMODULE)jli, "JLI_Launch", 56);
    jliLaunchTarget = entry;
    return entry != NULL ? (void *)JliLaunchThunk : NULL;
}
#else
void *PlatformLaunchEntry(PlatformModule jli)
{
    return (void *)GetProcAddress((HMODULE)jli, "JLI_Launch");
}
#endif

// The runtime's splitter, JNICALL: on i686 __stdcall, exported plain (Java 8)
// or decorated (9 and later, "_JLI_CmdToArgs@4"); the getters take nothing,
// so either convention calls them alike.
typedef void (*CmdToArgsEntry)(char *commandLine);
typedef int (*StdArgcEntry)(void);
typedef PlatformStdArg *(*StdArgsEntry)(void);

// The export `name` of jli.dll, or on i686 its decorated twin "_<name>@<n>"
// with n the bytes of its arguments.
static FARPROC JliExport(HMODULE jli, const char *name, unsigned argumentBytes)
{
    FARPROC entry = GetProcAddress(jli, name);
#if defined(__i386__)
    if (entry == NULL) {
        char decorated[32];
        wsprintfA(decorated, "_%s@%u", name, argumentBytes);
        entry = GetProcAddress(jli, decorated);
    }
#else
    (void)argumentBytes;
#endif
    return entry;
}

int PlatformRuntimeSplit(PlatformModule jli, char *commandLine, PlatformStdArg **args)
{
    static const char *const NAMES[] = {"JLI_CmdToArgs", "JLI_GetStdArgc", "JLI_GetStdArgs"};
    FARPROC entries[3];
    for (int i = 0; i < 3; i++)
        if ((entries[i] = JliExport((HMODULE)jli, NAMES[i], i == 0 ? 4 : 0)) == NULL)
            return -1;
    CmdToArgsEntry split = (CmdToArgsEntry)(void *)entries[0];
    StdArgcEntry count = (StdArgcEntry)(void *)entries[1];
    StdArgsEntry words = (StdArgsEntry)(void *)entries[2];
#if defined(__i386__)
    // Through a thunk that puts the stack back whoever clears the argument.
    jliSplitTarget = (void *)split;
    split = JliSplitThunk;
#endif
    split(commandLine);
    *args = words();
    return count();
}

uint32_t PlatformFullPath(const char *path, char *buf, uint32_t size)
{
    DWORD length = GetFullPathNameA(path, size, buf, NULL);
    return length < size ? length : 0;
}

int PlatformFileExists(const char *path)
{
    PlatformFileStatus status;
    return PlatformStat(path, &status);
}

int PlatformIsLeadByte(unsigned char c)
{
    return IsDBCSLeadByte(c) != 0;
}

// The system calls a thread's start with its own calling convention; the
// portable entry travels as the parameter.
static DWORD WINAPI ThreadThunk(LPVOID entry)
{
    return ((PlatformThreadEntry)entry)();
}

PlatformProcess PlatformStartThread(PlatformThreadEntry entry)
{
    HANDLE thread = CreateThread(NULL, 0, ThreadThunk, (LPVOID)entry, 0, NULL);
    return thread != NULL ? (PlatformProcess)thread : PLATFORM_SPAWN_FAILED;
}

void PlatformWaitEnded(PlatformProcess handle)
{
    WaitForSingleObject((HANDLE)handle, INFINITE);
}

int PlatformThreadExitCode(PlatformProcess thread, uint32_t *code)
{
    DWORD status;
    if (!GetExitCodeThread((HANDLE)thread, &status))
        return 0;
    *code = status;
    return 1;
}

int PlatformSetAppUserModelId(const uint16_t *id)
{
    typedef HRESULT(WINAPI * SetId)(PCWSTR);
    SetId set = (SetId)(void *)GetProcAddress(GetModuleHandleA("shell32.dll"),
                                              "SetCurrentProcessExplicitAppUserModelID");
    return set != NULL && set((PCWSTR)id) >= 0;
}

int PlatformSetPerMonitorDpiAware(void)
{
    typedef BOOL(WINAPI * SetContext)(HANDLE);
    SetContext setContext =
        (SetContext)(void *)GetProcAddress(GetModuleHandleA("user32.dll"), "SetProcessDpiAwarenessContext");
    if (setContext != NULL)
        return setContext((HANDLE)-3) != 0;   // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE
    typedef HRESULT(WINAPI * SetAwareness)(int);
    HMODULE shcore = LoadLibraryA("shcore.dll");
    SetAwareness set = shcore != NULL ? (SetAwareness)(void *)GetProcAddress(shcore, "SetProcessDpiAwareness") : NULL;
    return set != NULL && set(2) >= 0;   // PROCESS_PER_MONITOR_DPI_AWARE
}

// ---------------------------------------------------------------- registry (read only)

long PlatformRegOpenMachineKey(const char *path, uint32_t access, PlatformKey *key)
{
    return PlatformRegOpenKey(PLATFORM_MACHINE_ROOT, path, access, key);
}

long PlatformRegEnumKey(PlatformKey key, uint32_t index, char *name, uint32_t *nameLength)
{
    DWORD length = *nameLength;
    LONG status = RegEnumKeyExA((HKEY)key, index, name, &length, NULL, NULL, NULL, NULL);
    if (status == ERROR_SUCCESS)
        *nameLength = length;
    return status;
}

long PlatformRegQueryValue(PlatformKey key, const char *valueName, unsigned char *data, uint32_t *dataSize)
{
    DWORD type;
    DWORD size = *dataSize;
    LONG status = RegQueryValueExA((HKEY)key, valueName, NULL, &type, data, &size);
    if (status == ERROR_SUCCESS)
        *dataSize = size;
    return status;
}

long PlatformRegQueryValueWide(PlatformKey key, const uint16_t *valueName, uint16_t *data, uint32_t *dataSize,
                               uint32_t *type)
{
    DWORD kind;
    DWORD size = *dataSize;
    LONG status = RegQueryValueExW((HKEY)key, (const WCHAR *)valueName, NULL, &kind, (BYTE *)data, &size);
    if (status == ERROR_SUCCESS) {
        *dataSize = size;
        *type = kind;
    }
    return status;
}

void PlatformRegCloseKey(PlatformKey key)
{
    RegCloseKey((HKEY)key);
}

long PlatformRegOpenKey(int root, const char *path, uint32_t access, PlatformKey *key)
{
    HKEY opened = NULL;
    HKEY base = root == PLATFORM_USER_ROOT ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    LONG status = RegOpenKeyExA(base, path, 0, access, &opened);
    if (status == ERROR_SUCCESS)
        *key = opened;
    return status;
}

// ---------------------------------------------------------------- environment and file contents

uint32_t PlatformExpandWide(const uint16_t *text, uint16_t *dst, uint32_t size)
{
    return ExpandEnvironmentStringsW((const WCHAR *)text, (WCHAR *)dst, size);
}

int PlatformElevated(void)
{
    HANDLE token;
    TOKEN_ELEVATION elevation;
    DWORD size;
    // (HANDLE)-1 is the current process, what GetCurrentProcess returns. The
    // token stays open: the launcher releases nothing before it ends.
    if (!OpenProcessToken((HANDLE)-1, TOKEN_QUERY, &token)
        || !GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size))
        return 0;
    return elevation.TokenIsElevated != 0;
}

int32_t PlatformReadFileHead(const char *path, char *buf, uint32_t size)
{
    return PlatformReadFileAt(path, 0, buf, size);
}

int32_t PlatformReadFileAt(const char *path, uint32_t offset, char *buf, uint32_t size)
{
    int file = _open(path, _O_RDONLY | _O_BINARY);
    if (file == -1)
        return -1;
    // An offset past 2 GiB would wrap to a negative one: no such read.
    long at = (long)offset;
    int got = at >= 0 && _lseek(file, at, 0 /* SEEK_SET */) == at ? _read(file, buf, size) : -1;
    _close(file);
    return got;
}

// ---------------------------------------------------------------- files by wide path, environment, error texts

PlatformFile PlatformCreateFileWide(const uint16_t *path)
{
    // Not inherited: a started runtime must not hold the file open.
    return _wsopen((const wchar_t *)path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _SH_DENYWR,
                   _S_IREAD | _S_IWRITE);
}

int PlatformWriteFile(PlatformFile file, const void *bytes, uint32_t count)
{
    return _write((int)file, bytes, count) == (int)count;
}

int32_t PlatformReadFileWide(const uint16_t *path, char *buf, uint32_t size, uint32_t *error)
{
    int file = _wsopen((const wchar_t *)path, _O_RDONLY | _O_BINARY, _SH_DENYNO);
    if (file == -1) {
        *error = GetLastError();
        return -1;
    }
    int got = _read(file, buf, size);
    *error = GetLastError();
    _close(file);
    return got;
}

uint32_t PlatformErrorTextWide(uint32_t code, uint16_t *buf, uint32_t size)
{
    return FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, code, 0, (WCHAR *)buf,
                          size, NULL);
}

int PlatformSetEnvironmentWide(const uint16_t *name, const uint16_t *value)
{
    return SetEnvironmentVariableW((const WCHAR *)name, (const WCHAR *)value) != 0;
}

// ---------------------------------------------------------------- user interface

void PlatformMessageBox(const char *text, const char *caption)
{
    MessageBoxA(NULL, text, caption, MB_OK);
}

void PlatformMessageBoxWide(const uint16_t *text, const uint16_t *caption)
{
    MessageBoxW(NULL, (const WCHAR *)text, (const WCHAR *)caption, MB_OK);
}

void PlatformShellOpen(const char *address)
{
    ShellExecuteA(NULL, "open", address, NULL, NULL, SW_SHOWNORMAL);
}

int PlatformMessageStep(void)
{
    MSG message;
    BOOL got = GetMessageA(&message, NULL, 0, 0);
    // -1 reports an error and leaves the record undefined: nothing to dispatch.
    if (got > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return got;
}

void PlatformPostQuit(int code)
{
    PostQuitMessage(code);
}

// ---------------------------------------------------------------- splash window and timer

PlatformWindow PlatformCreateSplashWindow(PlatformModule image)
{
    return CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP | SS_BITMAP,
                           0, 0, CW_USEDEFAULT, CW_USEDEFAULT,
                           NULL, NULL, (HINSTANCE)image, NULL);
}

PlatformBitmap PlatformLoadSplashBitmap(PlatformModule image)
{
    return LoadImageA((HINSTANCE)image, MAKEINTRESOURCEA(1), IMAGE_BITMAP, 0, 0, LR_DEFAULTSIZE);
}

void PlatformSetWindowBitmap(PlatformWindow window, PlatformBitmap bitmap)
{
    SendMessageA((HWND)window, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)bitmap);
}

int PlatformWindowRect(PlatformWindow window, int32_t *left, int32_t *top, int32_t *right, int32_t *bottom)
{
    RECT rect;
    if (!GetWindowRect((HWND)window, &rect))
        return 0;
    *left = rect.left;
    *top = rect.top;
    *right = rect.right;
    *bottom = rect.bottom;
    return 1;
}

void PlatformScreenSize(int32_t *width, int32_t *height)
{
    *width = GetSystemMetrics(SM_CXSCREEN);
    *height = GetSystemMetrics(SM_CYSCREEN);
}

void PlatformMoveWindow(PlatformWindow window, int32_t x, int32_t y)
{
    SetWindowPos((HWND)window, HWND_TOP, x, y, 0, 0, SWP_NOSIZE);
}

void PlatformShowWindow(PlatformWindow window, int showState)
{
    ShowWindow((HWND)window, showState);
}

void PlatformUpdateWindow(PlatformWindow window)
{
    UpdateWindow((HWND)window);
}

// The launcher arms one timer at a time; its portable callback waits here for
// the system's callback, which has the platform's calling convention.
static PlatformTimerCallback timerCallback;

static VOID CALLBACK TimerThunk(HWND window, UINT, UINT_PTR, DWORD)
{
    if (timerCallback != NULL)
        timerCallback(window);
}

int PlatformSetTimer(PlatformWindow window, uint32_t id, uint32_t periodMs, PlatformTimerCallback callback)
{
    timerCallback = callback;
    return SetTimer((HWND)window, id, periodMs, TimerThunk) != 0;
}

void PlatformKillTimer(PlatformWindow window, uint32_t id)
{
    KillTimer((HWND)window, id);
}

// The enumeration hands the system's callback the address of this pair.
struct EnumRequest {
    PlatformWindowCallback callback;
    intptr_t extra;
};

static BOOL CALLBACK EnumThunk(HWND window, LPARAM param)
{
    const EnumRequest *request = (const EnumRequest *)param;
    return request->callback(window, request->extra) ? TRUE : FALSE;
}

void PlatformEnumWindows(PlatformWindowCallback callback, intptr_t extra)
{
    EnumRequest request = { callback, extra };
    EnumWindows(EnumThunk, (LPARAM)&request);
}

int PlatformWindowTitle(PlatformWindow window, char *buf, int size)
{
    if (size <= 0)
        return 0;
    buf[0] = '\0';
    int copied = GetWindowTextA((HWND)window, buf, size);
    if (copied <= 0) {
        buf[0] = '\0';
        return 0;
    }
    return copied;
}
