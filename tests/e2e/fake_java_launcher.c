/* Stand-in for a runtime's bin\javaw.exe (STANDIN_JAVAW 1, GUI subsystem)
 * and bin\java.exe (STANDIN_JAVAW 0, console subsystem) since Java 7: a
 * small program that imports jli.dll by name, so that the Windows loader
 * must find it (beside the program, as a real runtime's is), and calls
 * its JLI_Launch with the command line split into argv in the ANSI code
 * page, in the argument shape of the runtime's own launchers. Its exit
 * status is what JLI_Launch returns. What the stand-in records and does is
 * in fake_runtime.c.
 */
#include <stdlib.h>

int JLI_Launch(int argc, char **argv, int jargc, const char **jargv, int appclassc, const char **appclassv,
               const char *fullversion, const char *dotversion, const char *pname, const char *lname,
               unsigned char javaargs, unsigned char cpwildcard, unsigned char javaw, int ergo);

int main(int argc, char **argv)
{
    return JLI_Launch(argc, argv, 0, NULL, 0, NULL, "17.0.9+9", "17.0", "java", "java",
                      0, 1, STANDIN_JAVAW, 0);
}
