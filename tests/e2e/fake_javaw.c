/* Stand-in for a Java runtime's javaw.exe in the end-to-end tests.
 *
 * Records how it was started, then does what its control file asks.
 *
 * The scenario directory comes from the environment variable
 * TOVEMIRA_E2E_DIR (the runner sets it; the launcher and this program
 * inherit it), falling back to C:\e2e. On start it writes
 * <dir>\java-<pid>.rec with the lines
 *     path=<GetModuleFileNameA>
 *     cmdline=<GetCommandLineA, byte for byte>
 *     cwd=<GetCurrentDirectoryA>
 *     start=<unix time>
 *     first=<unix time at its entry, before the record was written>
 *     longpath=<its own path in long form, UTF-8>
 *     longjar=<the path after -jar in long form, UTF-8; when there is one>
 * and then runs <dir>\java.ctl, one action a line:
 *     sleep MS          wait, pumping window messages
 *     window TITLE      open a visible top-level window with that title
 *     stamp NAME        append "stamp NAME=<unix time>" to the record
 *     exit CODE         append "end=<unix time>" and exit with CODE
 * and, for the console twin java.exe (the same source, console subsystem):
 *     out TEXT          write TEXT and CR LF to standard output
 *     err TEXT          the same to standard error
 *     copy-stdin        copy standard input to standard output, to its end
 *     args              append "arg=<text>" for each argument the C runtime
 *                       split from the command line (after the program)
 *     ctrl-handler      install a console control handler that appends
 *                       "ctrl=<event>" and reports the event handled
 *     mark NAME         create the empty file <dir>\NAME
 *     wait-ctrl MS      wait until the handler has run, at most MS ms
 * A missing control file or its end means "exit 0".
 */
#include <windows.h>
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
    fprintf(f, "%s=%s\n", key, value);
    fclose(f);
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

/* Writes the text and CR LF to a standard handle. */
static void WriteLine(DWORD which, const char *text)
{
    HANDLE h = GetStdHandle(which);
    DWORD written;
    WriteFile(h, text, (DWORD)strlen(text), &written, NULL);
    WriteFile(h, "\r\n", 2, &written, NULL);
}

static void CopyStdin(void)
{
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE), out = GetStdHandle(STD_OUTPUT_HANDLE);
    char buf[4096];
    DWORD got, written;
    while (ReadFile(in, buf, sizeof buf, &got, NULL) && got > 0)
        WriteFile(out, buf, got, &written, NULL);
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

int WINAPI WinMain(HINSTANCE inst, HINSTANCE prev, LPSTR cmd, int show)
{
    (void)inst; (void)prev; (void)cmd; (void)show;
    double first = UnixNow();   /* before any work of its own, for the benchmarks */
    char dir[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("TOVEMIRA_E2E_DIR", dir, sizeof dir);
    if (n == 0 || n >= sizeof dir)
        strcpy(dir, "C:\\e2e");
    snprintf(recordPath, sizeof recordPath, "%s\\java-%lu.rec", dir, (unsigned long)GetCurrentProcessId());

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

    char ctl[MAX_PATH + 16];
    snprintf(ctl, sizeof ctl, "%s\\java.ctl", dir);
    FILE *f = fopen(ctl, "rb");
    char line[1024];
    while (f && fgets(line, sizeof line, f)) {
        TrimLineEnd(line);
        if (strncmp(line, "sleep ", 6) == 0) {
            PumpSleep((DWORD)atoi(line + 6));
        } else if (strncmp(line, "window ", 7) == 0) {
            OpenAppWindow(line + 7);
        } else if (strncmp(line, "stamp ", 6) == 0) {
            char key[128];
            snprintf(key, sizeof key, "stamp %s", line + 6);
            AppendTime(key);
        } else if (strncmp(line, "out ", 4) == 0) {
            WriteLine(STD_OUTPUT_HANDLE, line + 4);
        } else if (strncmp(line, "err ", 4) == 0) {
            WriteLine(STD_ERROR_HANDLE, line + 4);
        } else if (strcmp(line, "copy-stdin") == 0) {
            CopyStdin();
        } else if (strcmp(line, "args") == 0) {
            for (int i = 1; i < __argc; i++)
                AppendRecord("arg", __argv[i]);
        } else if (strcmp(line, "ctrl-handler") == 0) {
            ctrlSeen = CreateEventA(NULL, TRUE, FALSE, NULL);
            SetConsoleCtrlHandler(RecordCtrl, TRUE);
        } else if (strncmp(line, "mark ", 5) == 0) {
            char mark[MAX_PATH + 64];
            snprintf(mark, sizeof mark, "%s\\%s", dir, line + 5);
            FILE *m = fopen(mark, "wb");
            if (m)
                fclose(m);
        } else if (strncmp(line, "wait-ctrl ", 10) == 0) {
            if (ctrlSeen)
                WaitForSingleObject(ctrlSeen, (DWORD)atoi(line + 10));
        } else if (strncmp(line, "exit ", 5) == 0) {
            fclose(f);
            AppendTime("end");
            ExitProcess((UINT)strtoul(line + 5, NULL, 10));
        }
    }
    if (f)
        fclose(f);
    AppendTime("end");
    return 0;
}
