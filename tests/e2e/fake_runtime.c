/* Stand-in for a Java runtime in the end-to-end tests, in two shapes.
 *
 * Built with STANDIN_JLI: jli.dll, the launch library of a runtime since
 * Java 7. It exports JLI_Launch with the real signature (C calling
 * convention, the undecorated name on both architectures); the stand-in
 * bin\javaw.exe and bin\java.exe (fake_java_launcher.c) import it by name
 * and call it, and so may a launcher that runs the application in its own
 * process. Built without: fake_javaw.exe, one self-contained program, the
 * javaw.exe of a runtime before Java 7.
 *
 * The scenario directory comes from the environment variable
 * TOVEMIRA_E2E_DIR (the runner sets it; the launcher and this program
 * inherit it), falling back to C:\e2e. On start it writes
 * <dir>\java-<pid>.rec with the lines (all of them describe the process)
 *     path=<GetModuleFileNameA of the process>
 *     cmdline=<GetCommandLineA, byte for byte>
 *     cwd=<GetCurrentDirectoryA>
 *     start=<unix time>
 *     first=<unix time at its entry, before the record was written>
 *     longpath=<the process's path in long form, UTF-8>
 *     longjar=<the path after -jar in long form, UTF-8; when there is one>
 *     pid=<process id>
 * and jli.dll adds what JLI_Launch was given and where it ran:
 *     jli.path=<jli.dll's own file>
 *     jli.argc=<argc>, jli.argv.<i>=<argv[i]> for each i
 *     jli.jargc, jli.appclassc, jli.fullversion, jli.dotversion, jli.pname,
 *     jli.lname, jli.javaargs, jli.cpwildcard, jli.javaw, jli.ergo
 *     jli.thread=<id of the calling thread>
 *     jli.mainthread=<1 when that is the process's first thread, else 0>
 *     jli.jre=<the runtime home it settled on>
 *     jli.jvm=<the bin\server\jvm.dll it loaded>
 *     jli.acp=<GetACP() of the process>
 *     jli.cmdtoargs=<the line JLI_CmdToArgs was given; absent when never asked>
 *     jli.stdargc=<its words' count, 0 when never asked>, jli.stdarg.<i>
 *     jli.wild.<i>=1 for a word it flagged (an unquoted * or ?)
 *     jli.appargindex=<the index of the application's first argument>
 *     jli.longjar=<the argv word after -jar in long form, UTF-8>,
 *     jli.longjre=<jli.jre in long form, UTF-8> (both read in the process's code page)
 * The spawned programs also record wcmdline=<GetCommandLineW in UTF-8>.
 * jli.dll exports the runtime's splitter too (jli_args.c: JLI_CmdToArgs,
 * JLI_GetStdArgc, JLI_GetStdArgs; on i686 __stdcall with the plain names,
 * the Java 8 shape); its failures record "jli.error=..." and end the
 * process with 1, as the runtime's exit(1).
 * The runtime home is chosen as the real library does: the directory
 * above the program's own directory when it holds bin\java.dll (or
 * jre\bin\java.dll), else the directory above jli.dll's own; when the
 * release file beside jli.dll's runtime names a version before 9, as
 * jdk8u's does: the program's place, else the registry's public runtime
 * whose CurrentVersion is the dotversion asked for. None found:
 * "jli.error=..." and the process exits with 2; jvm.dll not loadable:
 * "jli.error=..." and JLI_Launch returns 6 (the real library's codes).
 *
 * Then it runs <dir>\java.ctl, one action a line:
 *     sleep MS          wait, pumping window messages
 *     window TITLE      open a visible top-level window with that title
 *     stamp NAME        append "stamp NAME=<unix time>" to the record
 *     print TEXT        write TEXT and a line end to standard output
 *     eprint TEXT       the same to standard error
 *     echo-stdin        copy standard input to standard output up to its end
 *     exit CODE         append "end=<unix time>" and end with CODE
 *     sysexit CODE      append "end=<unix time>" and ExitProcess(CODE)
 *     ctrl-handler      install a console control handler that appends
 *                       "ctrl=<event>" and reports the event handled
 *     mark NAME         create the empty file NAME in the scenario directory
 *     wait-ctrl MS      wait until that handler has run, at most MS ms
 *     env NAME          append "env.NAME=<the variable's value, UTF-8>",
 *                       or "env.NAME=(unset)"
 * A missing control file or its end means "exit 0".
 *
 * exit and sysexit differ in jli.dll only. There the actions run as the
 * Java main thread does: on a thread of their own that JLI_Launch starts
 * and waits for; "exit" ends that thread and JLI_Launch RETURNS the code
 * (main returning: the caller decides what happens next), "sysexit" ends
 * the whole process at once and JLI_Launch never returns (System.exit).
 * In fake_javaw.exe both end the process.
 */
#include <windows.h>
#include <tlhelp32.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "helper_common.h"

static char recordPath[MAX_PATH + 64];

static void AppendRecord(const char *key, const char *value)
{
    FILE *f = fopen(recordPath, "ab");
    if (!f)
        return;
    fprintf(f, "%s=%s\n", key, value ? value : "");
    fclose(f);
}

static void AppendNumber(const char *key, unsigned long value)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%lu", value);
    AppendRecord(key, buf);
}

static void AppendTime(const char *key)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%.3f", UnixNow());
    AppendRecord(key, buf);
}

/* Records the long form of a path (GetLongPathNameW) in UTF-8: the file a
 * short 8.3 path names. */
static void AppendLongPath(const char *key, const WCHAR *path)
{
    WCHAR longPath[MAX_PATH * 2];
    char utf8[MAX_PATH * 6];
    DWORD n = GetLongPathNameW(path, longPath, MAX_PATH * 2);
    if (n == 0 || n >= MAX_PATH * 2)
        lstrcpynW(longPath, path, MAX_PATH * 2);
    if (WideCharToMultiByte(CP_UTF8, 0, longPath, -1, utf8, sizeof utf8, NULL, NULL) > 0)
        AppendRecord(key, utf8);
}

/* The quoted path after " -jar " on the command line, or nothing. */
static void AppendLongJar(void)
{
    const WCHAR *line = GetCommandLineW();
    const WCHAR *jar = wcsstr(line, L" -jar \"");
    if (!jar)
        return;
    jar += 7;
    WCHAR path[MAX_PATH * 2];
    size_t i = 0;
    while (jar[i] && jar[i] != L'"' && i + 1 < MAX_PATH * 2) {
        path[i] = jar[i];
        i++;
    }
    path[i] = 0;
    AppendLongPath("longjar", path);
}

static void SetRecordPath(void)
{
    char dir[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("TOVEMIRA_E2E_DIR", dir, sizeof dir);
    if (n == 0 || n >= sizeof dir)
        strcpy(dir, "C:\\e2e");
    snprintf(recordPath, sizeof recordPath, "%s\\java-%lu.rec", dir, (unsigned long)GetCurrentProcessId());
}

/* Opens the record and writes what describes the process. */
static void RecordProcess(double first)
{
    SetRecordPath();

    char path[MAX_PATH + 1] = {0};
    GetModuleFileNameA(NULL, path, MAX_PATH);
    char cwd[MAX_PATH + 1] = {0};
    GetCurrentDirectoryA(MAX_PATH, cwd);
    AppendRecord("path", path);
    AppendRecord("cmdline", GetCommandLineA());
    AppendRecord("cwd", cwd);
    AppendTime("start");
    char firstText[64];
    snprintf(firstText, sizeof firstText, "%.4f", first);
    AppendRecord("first", firstText);
    WCHAR widePath[MAX_PATH + 1] = {0};
    GetModuleFileNameW(NULL, widePath, MAX_PATH);
    AppendLongPath("longpath", widePath);
    AppendLongJar();
    char wideLine[32768];
    if (WideCharToMultiByte(CP_UTF8, 0, GetCommandLineW(), -1, wideLine, sizeof wideLine, NULL, NULL) > 0)
        AppendRecord("wcmdline", wideLine);
    AppendNumber("pid", GetCurrentProcessId());
}

static LRESULT CALLBACK AppWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    return DefWindowProcA(w, msg, wp, lp);
}

/* Waits ms milliseconds while dispatching this thread's messages, so that an
 * open window stays alive and answers title queries. */
static void PumpSleep(DWORD ms)
{
    DWORD end = GetTickCount() + ms;
    for (;;) {
        DWORD now = GetTickCount();
        if ((LONG)(end - now) <= 0)
            break;
        MsgWaitForMultipleObjects(0, NULL, FALSE, end - now, QS_ALLINPUT);
        MSG m;
        while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
}

static void OpenAppWindow(const char *title)
{
    static int registered;
    if (!registered) {
        WNDCLASSA wc;
        memset(&wc, 0, sizeof wc);
        wc.lpfnWndProc = AppWindowProc;
        wc.hInstance = GetModuleHandleA(NULL);
        wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = "TovemiraE2EApp";
        RegisterClassA(&wc);
        registered = 1;
    }
    /* Small and in the top-left corner: it must not cover the centre of the
     * screen, where the splash shows. */
    /* The time is taken before the window exists: once it does, the
     * launcher may see it and end before this process runs on. */
    AppendTime("window");
    HWND w = CreateWindowExA(0, "TovemiraE2EApp", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                             0, 0, 160, 90, NULL, NULL, GetModuleHandleA(NULL), NULL);
    UpdateWindow(w);
}

static void WriteLine(DWORD which, const char *text)
{
    HANDLE h = GetStdHandle(which);
    DWORD done;
    WriteFile(h, text, (DWORD)strlen(text), &done, NULL);
    WriteFile(h, "\r\n", 2, &done, NULL);
}

/* ------------------------------------------------------------ actions
 *
 * Each action gets the text after its name and returns 0 to go on, or 1 to
 * stop with *code. To add one, write its function and a line in ACTIONS. */

static int DoSleep(const char *arg, DWORD *code)
{
    (void)code;
    PumpSleep((DWORD)atoi(arg));
    return 0;
}

static int DoWindow(const char *arg, DWORD *code)
{
    (void)code;
    OpenAppWindow(arg);
    return 0;
}

static int DoStamp(const char *arg, DWORD *code)
{
    (void)code;
    char key[128];
    snprintf(key, sizeof key, "stamp %s", arg);
    AppendTime(key);
    return 0;
}

static int DoPrint(const char *arg, DWORD *code)
{
    (void)code;
    WriteLine(STD_OUTPUT_HANDLE, arg);
    return 0;
}

static int DoErrorPrint(const char *arg, DWORD *code)
{
    (void)code;
    WriteLine(STD_ERROR_HANDLE, arg);
    return 0;
}

static int DoEchoStdin(const char *arg, DWORD *code)
{
    (void)arg; (void)code;
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE), out = GetStdHandle(STD_OUTPUT_HANDLE);
    char buf[4096];
    DWORD got, done;
    while (ReadFile(in, buf, sizeof buf, &got, NULL) && got > 0)
        WriteFile(out, buf, got, &done, NULL);
    return 0;
}

#ifdef STANDIN_JLI
/* The class-data archive options as a HotSpot runtime of 13 and later
 * treats them, so that one start can be followed by the next:
 *   -XX:ArchiveClassesAtExit=F   writes F when the runtime exits
 *   -XX:SharedArchiveFile=F      maps F when it is a dynamic archive
 *   -XX:+AutoCreateSharedArchive with -XX:SharedArchiveFile=F
 *                                maps F when usable, else writes it at exit
 * F is written as JDK 17 on Windows writes it: an existing file is made
 * writable and removed first, the new one is created read-only, its first
 * four bytes are the dynamic-archive magic 0xf00baba8. Record lines:
 * cds.use=F (mapped), cds.ignored=F (there but no archive), cds.write=F
 * (written at exit), cds.error=F (could not be written). */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

static char cdsWrite[MAX_PATH * 2];   /* the archive to write at exit, "" for none */

static const char CDS_MAGIC[4] = {'\xa8', '\xab', '\x0b', '\xf0'};

static int IsDynamicArchive(const char *path)
{
    char head[4];
    FILE *f = fopen(path, "rb");
    size_t got = f ? fread(head, 1, 4, f) : 0;
    if (f)
        fclose(f);
    return got == 4 && memcmp(head, CDS_MAGIC, 4) == 0;
}

static void CdsAtStart(int argc, char **argv)
{
    const char *shared = NULL, *atExit = NULL;
    int autoCreate = 0;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-jar") == 0)
            break;   /* what follows belongs to the application */
        if (strncmp(argv[i], "-XX:SharedArchiveFile=", 22) == 0)
            shared = argv[i] + 22;
        else if (strncmp(argv[i], "-XX:ArchiveClassesAtExit=", 25) == 0)
            atExit = argv[i] + 25;
        else if (strcmp(argv[i], "-XX:+AutoCreateSharedArchive") == 0)
            autoCreate = 1;
    }
    if (shared && IsDynamicArchive(shared))
        AppendRecord("cds.use", shared);
    else if (shared && GetFileAttributesA(shared) != INVALID_FILE_ATTRIBUTES)
        AppendRecord("cds.ignored", shared);
    if (autoCreate && shared && !IsDynamicArchive(shared))
        atExit = shared;
    if (atExit)
        snprintf(cdsWrite, sizeof cdsWrite, "%s", atExit);
}

static void CdsAtExit(void)
{
    if (!cdsWrite[0])
        return;
    _chmod(cdsWrite, _S_IREAD | _S_IWRITE);
    _unlink(cdsWrite);
    int fd = _open(cdsWrite, _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD);
    if (fd < 0) {
        AppendRecord("cds.error", cdsWrite);
        return;
    }
    _write(fd, CDS_MAGIC, 4);
    _write(fd, "stand-in dynamic archive\n", 25);
    _close(fd);
    AppendRecord("cds.write", cdsWrite);
    cdsWrite[0] = '\0';
}
#endif

static int DoExit(const char *arg, DWORD *code)
{
    *code = (DWORD)strtoul(arg, NULL, 10);
    return 1;
}

static int DoSystemExit(const char *arg, DWORD *code)
{
    (void)code;
#ifdef STANDIN_JLI
    CdsAtExit();
#endif
    AppendTime("end");
    ExitProcess((UINT)strtoul(arg, NULL, 10));
}

static HANDLE ctrlSeen;

static BOOL WINAPI RecordCtrl(DWORD event)
{
    char text[16];
    snprintf(text, sizeof text, "%lu", (unsigned long)event);
    AppendRecord("ctrl", text);
    SetEvent(ctrlSeen);
    return TRUE;
}

static int DoCtrlHandler(const char *arg, DWORD *code)
{
    (void)arg; (void)code;
    ctrlSeen = CreateEventA(NULL, TRUE, FALSE, NULL);
    SetConsoleCtrlHandler(RecordCtrl, TRUE);
    return 0;
}

static int DoMark(const char *arg, DWORD *code)
{
    (void)code;
    char mark[MAX_PATH + 64];
    snprintf(mark, sizeof mark, "%.*s\\%s", (int)(strrchr(recordPath, '\\') - recordPath), recordPath, arg);
    FILE *f = fopen(mark, "wb");
    if (f)
        fclose(f);
    return 0;
}

static int DoWaitCtrl(const char *arg, DWORD *code)
{
    (void)code;
    if (ctrlSeen)
        WaitForSingleObject(ctrlSeen, (DWORD)atoi(arg));
    return 0;
}

static int DoEnv(const char *arg, DWORD *code)
{
    (void)code;
    WCHAR name[256], value[4096];
    char key[300], utf8[4096 * 3];
    MultiByteToWideChar(CP_UTF8, 0, arg, -1, name, 256);
    DWORD n = GetEnvironmentVariableW(name, value, 4096);
    snprintf(key, sizeof key, "env.%s", arg);
    if (n == 0 || n >= 4096)
        AppendRecord(key, "(unset)");
    else if (WideCharToMultiByte(CP_UTF8, 0, value, -1, utf8, sizeof utf8, NULL, NULL) > 0)
        AppendRecord(key, utf8);
    return 0;
}

static const struct {
    const char *name;
    int (*run)(const char *arg, DWORD *code);
} ACTIONS[] = {
    {"sleep", DoSleep},
    {"window", DoWindow},
    {"stamp", DoStamp},
    {"print", DoPrint},
    {"eprint", DoErrorPrint},
    {"echo-stdin", DoEchoStdin},
    {"exit", DoExit},
    {"sysexit", DoSystemExit},
    {"ctrl-handler", DoCtrlHandler},
    {"mark", DoMark},
    {"wait-ctrl", DoWaitCtrl},
    {"env", DoEnv},
};

/* Runs the control file's actions; returns the code to end with. */
static DWORD RunActions(void)
{
    char ctl[MAX_PATH + 16];
    snprintf(ctl, sizeof ctl, "%.*s\\java.ctl", (int)(strrchr(recordPath, '\\') - recordPath), recordPath);
    FILE *f = fopen(ctl, "rb");
    char line[1024];
    DWORD code = 0;
    int stop = 0;
    while (!stop && f && fgets(line, sizeof line, f)) {
        TrimLineEnd(line);
        for (size_t i = 0; i < sizeof ACTIONS / sizeof ACTIONS[0]; i++) {
            size_t n = strlen(ACTIONS[i].name);
            if (strncmp(line, ACTIONS[i].name, n) == 0 && (line[n] == ' ' || line[n] == 0)) {
                stop = ACTIONS[i].run(line[n] ? line + n + 1 : line + n, &code);
                break;
            }
        }
    }
    if (f)
        fclose(f);
#ifdef STANDIN_JLI
    CdsAtExit();   /* the runtime's exit, before the record says it ended */
#endif
    AppendTime("end");
    return code;
}

#ifdef STANDIN_JLI

#include "jli_args.c"

/* What JLI_CmdToArgs was given, for the record JLI_Launch writes. */
static char *splitLine;

void StandinSplitting(const char *cmdline)
{
    splitLine = _strdup(cmdline);
}

void StandinFail(const char *text)
{
    SetRecordPath();
    AppendRecord("jli.cmdtoargs", splitLine);
    AppendRecord("jli.error", text);
    ExitProcess(1);
}

static void RecordSplit(void)
{
    AppendNumber("jli.acp", GetACP());
    if (splitLine)
        AppendRecord("jli.cmdtoargs", splitLine);
    AppendNumber("jli.stdargc", (unsigned long)stdargc);
    for (int i = 0; i < stdargc; i++) {
        char key[32];
        snprintf(key, sizeof key, "jli.stdarg.%d", i);
        AppendRecord(key, stdargs[i].arg);
        if (stdargs[i].has_wildcard) {
            snprintf(key, sizeof key, "jli.wild.%d", i);
            AppendRecord(key, "1");
        }
    }
    AppendNumber("jli.appargindex", (unsigned long)StandinAppArgIndex());
}

/* The long form of a path the runtime was given in the process's code page. */
static void AppendLongNarrow(const char *key, const char *path)
{
    WCHAR wide[MAX_PATH * 2];
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH * 2) > 0)
        AppendLongPath(key, wide);
}

static char *DirectoryAbove(char *path)
{
    /* path\..\..: cuts the file name, then the directory above it */
    for (int i = 0; i < 2; i++) {
        char *slash = strrchr(path, '\\');
        if (!slash)
            return NULL;
        *slash = 0;
    }
    return path;
}

static int FileThere(const char *dir, const char *below)
{
    char path[MAX_PATH * 2];
    snprintf(path, sizeof path, "%s\\%s", dir, below);
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

/* The major version that the release file of jli.dll's own runtime (the
 * directory above jli.dll's) names: "1.8.0_392" is 8; 0 when unreadable. */
static int OwnReleaseMajor(HMODULE self)
{
    char path[MAX_PATH + 16] = {0};
    GetModuleFileNameA(self, path, MAX_PATH);
    if (!DirectoryAbove(path))
        return 0;
    strcat(path, "\\release");
    FILE *f = fopen(path, "rb");
    if (!f)
        return 0;
    char text[4096];
    size_t n = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    text[n] = 0;
    const char *v = strstr(text, "JAVA_VERSION=\"");
    if (!v)
        return 0;
    v += 14;
    int major = atoi(v);
    return major == 1 && strchr(v, '.') ? atoi(strchr(v, '.') + 1) : major;
}

/* Before Java 9 the last place is the registry's public runtime: the
 * CurrentVersion of the JavaSoft runtime key must be the dotversion given to
 * JLI_Launch, and its JavaHome is the home. 0 with why filled when not. */
static int PublicRuntimeHome(const char *dotversion, char jre[MAX_PATH * 2], char *why, size_t whySize)
{
    static const char KEY[] = "Software\\JavaSoft\\Java Runtime Environment";
    HKEY key, sub;
    char version[MAX_PATH];
    DWORD size = sizeof version;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, KEY, 0, KEY_READ, &key) != 0) {
        snprintf(why, whySize, "Error opening registry key '%s'", KEY);
        return 0;
    }
    if (RegQueryValueExA(key, "CurrentVersion", NULL, NULL, (BYTE *)version, &size) != 0) {
        snprintf(why, whySize, "Failed reading value of registry key: %s\\CurrentVersion", KEY);
        RegCloseKey(key);
        return 0;
    }
    version[sizeof version - 1] = 0;
    if (strcmp(version, dotversion ? dotversion : "") != 0) {
        snprintf(why, whySize, "Registry key '%s\\CurrentVersion' has value '%s', but '%s' is required.", KEY,
                 version, dotversion ? dotversion : "");
        RegCloseKey(key);
        return 0;
    }
    size = MAX_PATH * 2;
    int found = RegOpenKeyExA(key, version, 0, KEY_READ, &sub) == 0
                && RegQueryValueExA(sub, "JavaHome", NULL, NULL, (BYTE *)jre, &size) == 0;
    RegCloseKey(key);
    if (!found)
        snprintf(why, whySize, "Failed reading value of registry key: %s\\%s\\JavaHome", KEY, version);
    return found;
}

/* The runtime home as the real library finds it, into jre; 0 with why
 * filled when none. Java 9 and later: the directory above the program's own
 * directory when it holds bin\java.dll (or jre\bin\java.dll), else the
 * directory above jli.dll's own. Before Java 9 (the release file beside
 * jli.dll's runtime says so; jdk8u's GetJREPath): the program's place, then
 * the registry's public runtime, never jli.dll's own place. */
static int FindRuntimeHome(const char *dotversion, char jre[MAX_PATH * 2], char *why, size_t whySize)
{
    char own[MAX_PATH + 1] = {0};
    HMODULE self = NULL;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       (LPCSTR)FindRuntimeHome, &self);
    int legacy = OwnReleaseMajor(self) < 9;
    snprintf(why, whySize, "could not find Java SE Runtime Environment");
    for (int from = 0; from < (legacy ? 1 : 2); from++) {
        GetModuleFileNameA(from == 0 ? NULL : self, own, MAX_PATH);
        if (!DirectoryAbove(own))
            continue;
        if (FileThere(own, "bin\\java.dll")) {
            snprintf(jre, MAX_PATH * 2, "%s", own);
            return 1;
        }
        if (from == 0 && FileThere(own, "jre\\bin\\java.dll")) {
            snprintf(jre, MAX_PATH * 2, "%s\\jre", own);
            return 1;
        }
    }
    return legacy && PublicRuntimeHome(dotversion, jre, why, whySize);
}

/* 1 when the calling thread is the process's first: the one of its threads
 * created earliest. */
static int OnFirstThread(void)
{
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return -1;
    THREADENTRY32 t;
    t.dwSize = sizeof t;
    DWORD pid = GetCurrentProcessId(), firstId = 0;
    ULONGLONG firstTime = ~0ULL;
    for (BOOL more = Thread32First(snap, &t); more; more = Thread32Next(snap, &t)) {
        if (t.th32OwnerProcessID != pid)
            continue;
        HANDLE h = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, t.th32ThreadID);
        FILETIME created, ended, kernel, user;
        if (h && GetThreadTimes(h, &created, &ended, &kernel, &user)) {
            ULONGLONG c = ((ULONGLONG)created.dwHighDateTime << 32) | created.dwLowDateTime;
            if (c < firstTime) {
                firstTime = c;
                firstId = t.th32ThreadID;
            }
        }
        if (h)
            CloseHandle(h);
    }
    CloseHandle(snap);
    return firstId == GetCurrentThreadId();
}

static DWORD WINAPI JavaMain(LPVOID unused)
{
    (void)unused;
    return RunActions();
}

__declspec(dllexport) int __cdecl JLI_Launch(int argc, char **argv, int jargc, const char **jargv,
                                             int appclassc, const char **appclassv,
                                             const char *fullversion, const char *dotversion,
                                             const char *pname, const char *lname,
                                             unsigned char javaargs, unsigned char cpwildcard,
                                             unsigned char javaw, int ergo)
{
    (void)jargv; (void)appclassv;
    double first = UnixNow();
    RecordProcess(first);

    char self[MAX_PATH + 1] = {0};
    HMODULE module = NULL;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       (LPCSTR)JLI_Launch, &module);
    GetModuleFileNameA(module, self, MAX_PATH);
    AppendRecord("jli.path", self);
    AppendNumber("jli.argc", (unsigned long)argc);
    for (int i = 0; i < argc; i++) {
        char key[32];
        snprintf(key, sizeof key, "jli.argv.%d", i);
        AppendRecord(key, argv[i]);
    }
    CdsAtStart(argc, argv);
    AppendNumber("jli.jargc", (unsigned long)jargc);
    AppendNumber("jli.appclassc", (unsigned long)appclassc);
    AppendRecord("jli.fullversion", fullversion);
    AppendRecord("jli.dotversion", dotversion);
    AppendRecord("jli.pname", pname);
    AppendRecord("jli.lname", lname);
    AppendNumber("jli.javaargs", javaargs);
    AppendNumber("jli.cpwildcard", cpwildcard);
    AppendNumber("jli.javaw", javaw);
    AppendNumber("jli.ergo", (unsigned long)ergo);
    AppendNumber("jli.thread", GetCurrentThreadId());
    int onFirst = OnFirstThread();
    AppendRecord("jli.mainthread", onFirst < 0 ? "unknown" : onFirst ? "1" : "0");
    RecordSplit();

    char jre[MAX_PATH * 2], why[512];
    if (!FindRuntimeHome(dotversion, jre, why, sizeof why)) {
        AppendRecord("jli.error", why);
        AppendTime("end");
        ExitProcess(2);
    }
    AppendRecord("jli.jre", jre);
    AppendLongNarrow("jli.longjre", jre);
    for (int i = 0; i + 1 < argc; i++)
        if (strcmp(argv[i], "-jar") == 0) {
            AppendLongNarrow("jli.longjar", argv[i + 1]);
            break;
        }
    char jvm[MAX_PATH * 3];
    snprintf(jvm, sizeof jvm, "%s\\bin\\server\\jvm.dll", jre);
    HMODULE vm = LoadLibraryA(jvm);
    if (!vm || !GetProcAddress(vm, "JNI_CreateJavaVM")) {
        char why[64];
        snprintf(why, sizeof why, "could not load jvm.dll (error %lu)", GetLastError());
        AppendRecord("jli.error", why);
        AppendTime("end");
        return 6;
    }
    AppendRecord("jli.jvm", jvm);

    HANDLE main = CreateThread(NULL, 0, JavaMain, NULL, 0, NULL);
    if (!main)
        return 1;
    WaitForSingleObject(main, INFINITE);
    DWORD code = 1;
    GetExitCodeThread(main, &code);
    CloseHandle(main);
    return (int)code;
}

BOOL WINAPI DllMain(HINSTANCE inst, DWORD reason, LPVOID reserved)
{
    (void)inst; (void)reason; (void)reserved;
    return TRUE;
}

#else

int WINAPI WinMain(HINSTANCE inst, HINSTANCE prev, LPSTR cmd, int show)
{
    (void)inst; (void)prev; (void)cmd; (void)show;
    double first = UnixNow();   /* before any work of its own, for the benchmarks */
    RecordProcess(first);
    ExitProcess(RunActions());
}

#endif
