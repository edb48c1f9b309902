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
    WCHAR wideCwd[MAX_PATH + 1];
    MultiByteToWideChar(CP_ACP, 0, cwd, -1, wideCwd, MAX_PATH + 1);
    HANDLE token = elevated ? NULL : LinkedToken();
    double start = UnixNow();
    BOOL created = FALSE;
    if (!elevated && token == NULL)
        SetLastError(ERROR_NO_SUCH_LOGON_SESSION);   /* no unelevated token to start with */
    else if (wide)
        created = token ? CreateProcessAsUserW(token, NULL, wideCmdline, NULL, NULL, FALSE, 0, NULL,
                                               cwd[0] ? wideCwd : NULL, &siw, &pi)
                        : CreateProcessW(NULL, wideCmdline, NULL, NULL, FALSE, 0, NULL, cwd[0] ? wideCwd : NULL, &siw, &pi);
    else
        created = token ? CreateProcessAsUserA(token, NULL, cmdline, NULL, NULL, FALSE, 0, NULL, cwd[0] ? cwd : NULL,
                                               &si, &pi)
                        : CreateProcessA(NULL, cmdline, NULL, NULL, FALSE, 0, NULL, cwd[0] ? cwd : NULL, &si, &pi);
    DWORD error = created ? 0 : GetLastError();
    int childElevated = created ? ProcessElevated(pi.hProcess) : -1;
    DWORD code = 0;
    int timedOut = 0;
    if (created) {
        if (WaitForSingleObject(pi.hProcess, timeout) != WAIT_OBJECT_0) {
            timedOut = 1;
            TerminateProcess(pi.hProcess, 9999);
            WaitForSingleObject(pi.hProcess, 5000);
        }
        GetExitCodeProcess(pi.hProcess, &code);
    }
    double end = UnixNow();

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
