/* Process runner for the end-to-end tests.
 *
 *     runner.exe JOBFILE
 *
 * JOBFILE holds "key=value" lines, read as raw bytes:
 *     cmdline=<the command line, passed to CreateProcessA byte for byte>
 *     wcmdline=<the command line in UTF-8, passed to CreateProcessW>
 *     cwd=<current directory for the process>           (optional)
 *     env=<NAME=VALUE>                                 (any number)
 *     timeout=<milliseconds>                           (default 60000)
 *     show=<show state>      (optional: STARTF_USESHOWWINDOW with this value)
 *     result=<file that receives the outcome>
 *     elevated=1     (optional: start the program with the runner's own token)
 * For a console program (any of these given):
 *     stdin=<file>           standard input read from this file
 *     stdout=<file>          standard output and error written to these
 *     stderr=<file>          files; with pipe=1 through pipes, which the
 *     pipe=1                 runner drains into the files as they come
 *     console=1              the program shares a console of the runner's
 *                            (made when it has none) and gets its standard
 *                            handles from it, unless given above
 *     ctrlc=<file>           once this file exists, Ctrl+C is sent to every
 *                            process on that console (the runner lives on)
 *     screen=<file>          after the end, the console's text, UTF-8
 * The handles given are inherited (bInheritHandles), standard handles not
 * given stay the runner's own.
 * The program is the one the command line names (no application name is
 * given, so the system parses it as Windows does for a user's start).
 * Under Wine every program runs with a full, elevated token; a standard
 * user's program does not. So by default the program gets the linked
 * unelevated token of the runner's own (TokenLinkedToken,
 * CreateProcessAsUser), as most users' programs run; with elevated=1 it runs
 * as "Run as administrator" would start it.
 * The result file gets:
 *     created=<1 or 0> error=<GetLastError on failure>
 *     pid=<process id> start=<unix time> end=<unix time>
 *     exit=<GetExitCodeProcess> timedout=<1 when it had to be ended>
 *     elevated=<1 or 0: the started process's token is elevated; -1 unknown>
 * A process still running at the time-out is ended and reported.
 */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "helper_common.h"

/* The unelevated token linked to the runner's own, or NULL. */
static HANDLE LinkedToken(void)
{
    HANDLE own;
    TOKEN_LINKED_TOKEN link;
    DWORD size;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own))
        return NULL;
    BOOL got = GetTokenInformation(own, TokenLinkedToken, &link, sizeof link, &size);
    CloseHandle(own);
    return got ? link.LinkedToken : NULL;
}

/* 1 when the process's token is elevated, 0 when not, -1 when unknown. */
static int ProcessElevated(HANDLE process)
{
    HANDLE token;
    TOKEN_ELEVATION elevation;
    DWORD size;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return -1;
    BOOL got = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
    CloseHandle(token);
    return got ? elevation.TokenIsElevated != 0 : -1;
}

/* One end of a pipe drained into a file by a thread of its own. */
struct Drain {
    HANDLE from;
    HANDLE to;
};

static DWORD WINAPI DrainPipe(LPVOID param)
{
    struct Drain *d = (struct Drain *)param;
    char buf[4096];
    DWORD got, written;
    while (ReadFile(d->from, buf, sizeof buf, &got, NULL) && got > 0)
        WriteFile(d->to, buf, got, &written, NULL);
    return 0;
}

/* A file opened for the child: inheritable, read or created for writing. */
static HANDLE InheritedFile(const char *path, int write)
{
    SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
    return CreateFileA(path, write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
}

/* The runner outlives the Ctrl+C it sends. */
static BOOL WINAPI KeepRunner(DWORD event)
{
    (void)event;
    return TRUE;
}

/* The console's text, row by row with trailing blanks cut, as UTF-8. */
static void SaveScreen(const char *path)
{
    HANDLE out = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                             OPEN_EXISTING, 0, NULL);
    CONSOLE_SCREEN_BUFFER_INFO info;
    FILE *f = fopen(path, "wb");
    if (!f)
        return;
    if (out != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(out, &info)) {
        for (SHORT y = 0; y <= info.dwCursorPosition.Y; y++) {
            static WCHAR row[1024];
            char utf8[4096];
            DWORD got = 0;
            COORD at = {0, y};
            DWORD width = info.dwSize.X < 1024 ? (DWORD)info.dwSize.X : 1024;
            ReadConsoleOutputCharacterW(out, row, width, at, &got);
            while (got > 0 && row[got - 1] == L' ')
                got--;
            int n = WideCharToMultiByte(CP_UTF8, 0, row, (int)got, utf8, sizeof utf8, NULL, NULL);
            fwrite(utf8, 1, n > 0 ? (size_t)n : 0, f);
            fputc('\n', f);
        }
    }
    fclose(f);
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: runner JOBFILE\n");
        return 2;
    }
    FILE *job = fopen(argv[1], "rb");
    if (!job) {
        fprintf(stderr, "runner: cannot open %s\n", argv[1]);
        return 2;
    }
    static char cmdline[32768];
    static WCHAR wideCmdline[32768];
    int wide = 0;
    char cwd[MAX_PATH + 1] = "";
    char result[MAX_PATH + 1] = "";
    DWORD timeout = 60000;
    int show = -1;
    int elevated = 0;
    char inPath[MAX_PATH + 1] = "", outPath[MAX_PATH + 1] = "", errPath[MAX_PATH + 1] = "";
    char ctrlcPath[MAX_PATH + 1] = "", screenPath[MAX_PATH + 1] = "";
    int usePipes = 0, useConsole = 0;
    static char line[33000];
    while (fgets(line, sizeof line, job)) {
        TrimLineEnd(line);
        if (strncmp(line, "cmdline=", 8) == 0) {
            snprintf(cmdline, sizeof cmdline, "%s", line + 8);
        } else if (strncmp(line, "wcmdline=", 9) == 0) {
            wide = MultiByteToWideChar(CP_UTF8, 0, line + 9, -1, wideCmdline, 32768) > 0;
        } else if (strncmp(line, "cwd=", 4) == 0) {
            snprintf(cwd, sizeof cwd, "%s", line + 4);
        } else if (strncmp(line, "env=", 4) == 0) {
            char *eq = strchr(line + 4, '=');
            if (eq) {
                *eq = 0;
                SetEnvironmentVariableA(line + 4, eq + 1);
            }
        } else if (strncmp(line, "timeout=", 8) == 0) {
            timeout = (DWORD)strtoul(line + 8, NULL, 10);
        } else if (strncmp(line, "show=", 5) == 0) {
            show = atoi(line + 5);
        } else if (strncmp(line, "elevated=", 9) == 0) {
            elevated = atoi(line + 9);
        } else if (strncmp(line, "result=", 7) == 0) {
            snprintf(result, sizeof result, "%s", line + 7);
        } else if (strncmp(line, "stdin=", 6) == 0) {
            snprintf(inPath, sizeof inPath, "%s", line + 6);
        } else if (strncmp(line, "stdout=", 7) == 0) {
            snprintf(outPath, sizeof outPath, "%s", line + 7);
        } else if (strncmp(line, "stderr=", 7) == 0) {
            snprintf(errPath, sizeof errPath, "%s", line + 7);
        } else if (strncmp(line, "pipe=", 5) == 0) {
            usePipes = atoi(line + 5);
        } else if (strncmp(line, "console=", 8) == 0) {
            useConsole = atoi(line + 8);
        } else if (strncmp(line, "ctrlc=", 6) == 0) {
            snprintf(ctrlcPath, sizeof ctrlcPath, "%s", line + 6);
        } else if (strncmp(line, "screen=", 7) == 0) {
            snprintf(screenPath, sizeof screenPath, "%s", line + 7);
        }
    }
    fclose(job);

    STARTUPINFOA si;
    STARTUPINFOW siw;
    PROCESS_INFORMATION pi;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    if (show >= 0) {
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = (WORD)show;
    }
    memset(&siw, 0, sizeof siw);
    siw.cb = sizeof siw;
    memset(&pi, 0, sizeof pi);

    /* A console program's standard handles: files, pipes or the console. */
    int inherit = inPath[0] || outPath[0] || errPath[0];
    if (useConsole && GetConsoleWindow() == NULL) {
        FreeConsole();
        AllocConsole();
    }
    if (ctrlcPath[0])
        SetConsoleCtrlHandler(KeepRunner, TRUE);
    struct Drain drains[2] = {{NULL, NULL}, {NULL, NULL}};
    if (inherit) {
        HANDLE std[3] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                         GetStdHandle(STD_ERROR_HANDLE)};
        if (useConsole) {
            SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
            std[0] = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                 OPEN_EXISTING, 0, NULL);
            std[1] = std[2] = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, NULL);
        }
        if (inPath[0])
            std[0] = InheritedFile(inPath, 0);
        const char *paths[2] = {outPath, errPath};
        for (int i = 0; i < 2; i++) {
            if (!paths[i][0])
                continue;
            HANDLE file = InheritedFile(paths[i], 1);
            if (usePipes) {
                SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
                HANDLE readEnd, writeEnd;
                CreatePipe(&readEnd, &writeEnd, &sa, 0);
                SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
                SetHandleInformation(file, HANDLE_FLAG_INHERIT, 0);
                drains[i].from = readEnd;
                drains[i].to = file;
                std[1 + i] = writeEnd;
            } else {
                std[1 + i] = file;
            }
        }
        si.dwFlags |= STARTF_USESTDHANDLES;
        si.hStdInput = std[0];
        si.hStdOutput = std[1];
        si.hStdError = std[2];
        siw.dwFlags |= STARTF_USESTDHANDLES;
        siw.hStdInput = std[0];
        siw.hStdOutput = std[1];
        siw.hStdError = std[2];
    }
    WCHAR wideCwd[MAX_PATH + 1];
    MultiByteToWideChar(CP_ACP, 0, cwd, -1, wideCwd, MAX_PATH + 1);
    HANDLE token = elevated ? NULL : LinkedToken();
    double start = UnixNow();
    BOOL created = FALSE;
    if (!elevated && token == NULL)
        SetLastError(ERROR_NO_SUCH_LOGON_SESSION);   /* no unelevated token to start with */
    else if (wide)
        created = token ? CreateProcessAsUserW(token, NULL, wideCmdline, NULL, NULL, inherit, 0, NULL,
                                               cwd[0] ? wideCwd : NULL, &siw, &pi)
                        : CreateProcessW(NULL, wideCmdline, NULL, NULL, inherit, 0, NULL, cwd[0] ? wideCwd : NULL, &siw, &pi);
    else
        created = token ? CreateProcessAsUserA(token, NULL, cmdline, NULL, NULL, inherit, 0, NULL, cwd[0] ? cwd : NULL,
                                               &si, &pi)
                        : CreateProcessA(NULL, cmdline, NULL, NULL, inherit, 0, NULL, cwd[0] ? cwd : NULL, &si, &pi);
    DWORD error = created ? 0 : GetLastError();
    int childElevated = created ? ProcessElevated(pi.hProcess) : -1;
    DWORD code = 0;
    int timedOut = 0;
    HANDLE threads[2] = {NULL, NULL};
    for (int i = 0; i < 2; i++) {
        if (drains[i].from) {
            CloseHandle(i == 0 ? si.hStdOutput : si.hStdError);   /* only the child writes now */
            threads[i] = CreateThread(NULL, 0, DrainPipe, &drains[i], 0, NULL);
        }
    }
    if (created && ctrlcPath[0]) {
        /* Ctrl+C once the application says it is ready for it. */
        DWORD waited = 0;
        while (GetFileAttributesA(ctrlcPath) == INVALID_FILE_ATTRIBUTES && waited < timeout
               && WaitForSingleObject(pi.hProcess, 50) == WAIT_TIMEOUT)
            waited += 50;
        if (GetFileAttributesA(ctrlcPath) != INVALID_FILE_ATTRIBUTES)
            GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    }
    if (created) {
        if (WaitForSingleObject(pi.hProcess, timeout) != WAIT_OBJECT_0) {
            timedOut = 1;
            TerminateProcess(pi.hProcess, 9999);
            WaitForSingleObject(pi.hProcess, 5000);
        }
        GetExitCodeProcess(pi.hProcess, &code);
    }
    double end = UnixNow();
    for (int i = 0; i < 2; i++) {
        if (threads[i]) {
            WaitForSingleObject(threads[i], 10000);
            CloseHandle(drains[i].to);
        }
    }
    if (screenPath[0])
        SaveScreen(screenPath);

    FILE *out = result[0] ? fopen(result, "wb") : stdout;
    if (!out)
        return 2;
    fprintf(out, "created=%d\nerror=%lu\npid=%lu\nstart=%.3f\nend=%.3f\nexit=%lu\ntimedout=%d\nelevated=%d\n",
            created ? 1 : 0, (unsigned long)error, (unsigned long)pi.dwProcessId, start, end, (unsigned long)code,
            timedOut, childElevated);
    if (out != stdout)
        fclose(out);
    return 0;
}
