/* Stand-in for a runtime's bin\javaw.exe (STANDIN_JAVAW 1, GUI subsystem)
 * and bin\java.exe (STANDIN_JAVAW 0, console subsystem) since Java 7: a
 * small program that imports jli.dll by name, so that the Windows loader
 * must find it (beside the program, as a real runtime's is), and does what
 * the runtime's own launcher does on Windows: its whole command line
 * (GetCommandLineA) through jli.dll's JLI_CmdToArgs, and JLI_Launch with
 * those words, in the argument shape of the runtime's own launchers. Its
 * exit status is what JLI_Launch returns. What the stand-in records and
 * does is in fake_runtime.c.
 */
#include <windows.h>
#include <stdlib.h>

typedef struct {
    char *arg;
    unsigned char has_wildcard;
} StdArg;

int JLI_Launch(int argc, char **argv, int jargc, const char **jargv, int appclassc, const char **appclassv,
               const char *fullversion, const char *dotversion, const char *pname, const char *lname,
               unsigned char javaargs, unsigned char cpwildcard, unsigned char javaw, int ergo);

/* The splitter's exports by their plain names (JNICALL). */
typedef void(WINAPI *CmdToArgsEntry)(char *);
typedef int(WINAPI *StdArgcEntry)(void);
typedef StdArg *(WINAPI *StdArgsEntry)(void);

int main(int argc, char **argv)
{
    HMODULE jli = GetModuleHandleA("jli.dll");
    CmdToArgsEntry split = (CmdToArgsEntry)(void *)GetProcAddress(jli, "JLI_CmdToArgs");
    StdArgcEntry count = (StdArgcEntry)(void *)GetProcAddress(jli, "JLI_GetStdArgc");
    StdArgsEntry words = (StdArgsEntry)(void *)GetProcAddress(jli, "JLI_GetStdArgs");
    if (split && count && words) {
        split(GetCommandLineA());
        argc = count();
        StdArg *std = words();
        argv = malloc((size_t)(argc + 1) * sizeof *argv);
        for (int i = 0; i < argc; i++)
            argv[i] = std[i].arg;
        argv[argc] = NULL;
    }
    return JLI_Launch(argc, argv, 0, NULL, 0, NULL, "17.0.9+9", "17.0", "java", "java",
                      0, 1, STANDIN_JAVAW, 0);
}
