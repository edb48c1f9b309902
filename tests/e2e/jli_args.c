/* The runtime's own command-line splitter, as jli.dll of Java 9 and later
 * has it (OpenJDK src/java.base/windows/native/libjli/cmdtoargs.c and
 * share/native/libjli/args.c), for the stand-in jli.dll: JLI_CmdToArgs,
 * JLI_GetStdArgc, JLI_GetStdArgs.
 *
 *  - next_arg: the word rules of cmdtoargs.c, byte for byte (CharNextExA
 *    over CP_ACP: a UTF-8 process walks byte by byte);
 *  - JDK_JAVA_OPTIONS after the program: blanks (isspace) separate, '' and
 *    "" quote without escapes, an unmatched quote, a terminal option (-jar,
 *    -m, --module...) or a main class there ends the process with 1;
 *  - @file among the runtime's own arguments, until the main class or
 *    -jar's archive: the file's words (blanks and line ends separate, ' and
 *    " quote, \ escapes inside quotes, # to the line's end a comment);
 *    @@x is the word @x; "@" alone stays; --disable-@files stops it; a
 *    missing file ends the process with 1;
 *  - has_wildcard: an unquoted * or ? in a word of the command line (never
 *    for words of JDK_JAVA_OPTIONS or of a file).
 * Error texts are the runtime's; the stand-in records them (jli.error)
 * instead of writing to standard error. fake_runtime.c includes it for
 * jli.dll; built for the host with CMDTOARGS_HOST it is the unit tests'
 * fake platform's JLI_CmdToArgs (on the fake's environment and files).
 */
/* Valid C and C++ (the fuzzers compile it as C++), with C names either way. */
#ifdef __cplusplus
extern "C" {
#endif

#include <ctype.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef CMDTOARGS_HOST
/* The unit tests' fake platform: its environment and files, and a failure
 * recorded where the runtime would end the process. */
static const char *CharNextAcp(const char *p) { return *p ? p + 1 : p; }
const char *StandinEnvValue(const char *name);
char *StandinReadFile(const char *path, size_t *size);   /* malloc'd, NULL when missing */
void StandinFail(const char *text);
#else
#include <windows.h>
static const char *CharNextAcp(const char *p) { return CharNextExA(CP_ACP, p, 0); }
static const char *StandinEnvValue(const char *name)
{
    static char value[32768];
    DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n == 0 || n >= sizeof value ? NULL : value;
}
static char *StandinReadFile(const char *path, size_t *size)
{
    FILE *f = fopen(path, "r");
    if (f == NULL)
        return NULL;
    size_t cap = 4096;
    char *text = (char *)malloc(cap);
    *size = 0;
    for (size_t got; (got = fread(text + *size, 1, cap - *size, f)) > 0;) {
        *size += got;
        if (*size == cap)
            text = (char *)realloc(text, cap *= 2);
    }
    fclose(f);
    return text;
}
void StandinFail(const char *text);   /* fake_runtime.c: jli.error=..., ExitProcess(1) */
void StandinSplitting(const char *cmdline);   /* fake_runtime.c: keeps the line for the record */
#endif

typedef struct {
    char *arg;
    unsigned char has_wildcard;
} StdArg;

static StdArg *stdargs;
static int stdargc;

/* ------------------------------------------------------------ args.c */

#define NOT_FOUND (-1)
static int firstAppArgIndex = NOT_FOUND;
static int expectingNoDashArg;
static int stopExpansion;
static size_t argsCount = 1;

static char *Dup(const char *s, size_t n)
{
    char *d = (char *)malloc(n + 1);
    memcpy(d, s, n);
    d[n] = 0;
    return d;
}

typedef struct { char **items; size_t size, cap; } List;
static void ListAdd(List *l, char *s)
{
    if (l->size == l->cap) {
        l->cap = l->cap ? 2 * l->cap : 8;
        l->items = (char **)realloc(l->items, l->cap * sizeof *l->items);
    }
    l->items[l->size++] = s;
}

static int IsWhiteSpaceOption(const char *a)
{
    static const char *const names[] = {
        "--module-path", "-p", "--upgrade-module-path", "--add-modules", "--enable-native-access",
        "--limit-modules", "--add-exports", "--add-opens", "--add-reads", "--patch-module",
        "-classpath", "-cp", "--class-path", "--module", "-m", "--describe-module", "-d", "--source"};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; i++)
        if (strcmp(a, names[i]) == 0)
            return 1;
    return 0;
}

static void checkArg(const char *arg)
{
    size_t idx = 0;
    argsCount++;
    if (*arg == '-') {
        expectingNoDashArg = 0;
        if (IsWhiteSpaceOption(arg)) {
            expectingNoDashArg = 1;
            if (strcmp(arg, "-jar") == 0 || strcmp(arg, "--module") == 0 || strcmp(arg, "-m") == 0)
                expectingNoDashArg = 0;
        } else if (strcmp(arg, "--disable-@files") == 0) {
            stopExpansion = 1;
        } else if (strncmp(arg, "--module=", 9) == 0) {
            idx = argsCount;
        }
    } else {
        if (!expectingNoDashArg)
            idx = argsCount;   /* the main class or -jar's archive: what follows is the application's */
        expectingNoDashArg = 0;
    }
    if (firstAppArgIndex == NOT_FOUND && idx != 0)
        firstAppArgIndex = (int)idx;
}

enum { FIND_NEXT, IN_COMMENT, IN_QUOTE, IN_ESCAPE, SKIP_LEAD_WS, IN_TOKEN };

/* The words of an argument file (nextToken and readArgFile of args.c, the
 * file read whole in text mode). */
static void ReadArgFile(const char *text, size_t size, List *out)
{
    int state = FIND_NEXT;
    char quote = '"';
    char *part = (char *)malloc(size + 1);
    size_t used = 0, committed = 0;   /* committed: the parts before the current stretch */
    const char *p = text, *end = text + size;
    for (; p < end; p++) {
        char ch = *p;
        if (state == FIND_NEXT || state == SKIP_LEAD_WS) {
            while (ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t' || ch == '\f') {
                if (++p >= end)
                    goto done;
                ch = *p;
            }
            state = state == FIND_NEXT ? IN_TOKEN : IN_QUOTE;
        } else if (state == IN_ESCAPE) {
            if (ch == '\n' || ch == '\r') {
                state = SKIP_LEAD_WS;   /* a backslash at a line's end joins the next line */
            } else {
                part[used++] = ch == 'n' ? '\n' : ch == 'r' ? '\r' : ch == 't' ? '\t' : ch == 'f' ? '\f' : ch;
                committed = used;
                state = IN_QUOTE;
            }
            continue;
        } else if (state == IN_COMMENT) {
            while (ch != '\n' && ch != '\r') {
                if (++p >= end)
                    goto done;
                ch = *p;
            }
            state = FIND_NEXT;
            continue;
        }
        switch (ch) {
        case ' ': case '\t': case '\f':
            if (state == IN_QUOTE) {
                part[used++] = ch;
                continue;
            }
            /* fall through */
        case '\n': case '\r':
            ListAdd(out, Dup(part, used));
            checkArg(out->items[out->size - 1]);
            used = committed = 0;
            state = FIND_NEXT;
            continue;
        case '#':
            if (state == IN_QUOTE) {
                part[used++] = ch;
                continue;
            }
            state = IN_COMMENT;   /* the stretch before it is dropped, earlier parts stay: the runtime's quirk */
            used = committed;
            continue;
        case '\\':
            if (state != IN_QUOTE) {
                part[used++] = ch;
                continue;
            }
            committed = used;
            state = IN_ESCAPE;
            continue;
        case '\'': case '"':
            if (state == IN_QUOTE && quote != ch) {
                part[used++] = ch;
                continue;
            }
            committed = used;
            if (state == IN_TOKEN) {
                quote = ch;
                state = IN_QUOTE;
            } else {
                state = IN_TOKEN;
            }
            continue;
        default:
            part[used++] = ch;
        }
    }
done:
    if ((state == IN_TOKEN || state == IN_QUOTE) && used != 0) {
        ListAdd(out, Dup(part, used));
        checkArg(out->items[out->size - 1]);
    }
    free(part);
}

static char failText[1024];

/* JLI_PreprocessArg: 0 when `arg` stays one word (checked), else 1 with
 * the words in *out. */
static int PreprocessArg(const char *arg, List *out)
{
    if (firstAppArgIndex > 0)
        return 0;   /* the application's argument: nothing more */
    if (stopExpansion || arg[0] != '@' || arg[1] == '\0') {
        checkArg(arg);
        return 0;
    }
    arg++;
    if (arg[0] == '@') {
        checkArg(arg);
        ListAdd(out, Dup(arg, strlen(arg)));
        return 1;
    }
    size_t size = 0;
    char *text = StandinReadFile(arg, &size);
    if (text == NULL) {
        snprintf(failText, sizeof failText, "Error: could not open `%s'", arg);
        StandinFail(failText);
        return 0;
    }
    ReadArgFile(text, size, out);
    free(text);
    return 1;
}

static int IsTerminalOpt(const char *a)
{
    static const char *const names[] = {"-jar", "-m", "--module", "--dry-run", "-h", "-?", "-help", "--help",
                                        "-X", "--help-extra", "-version", "--version", "-fullversion",
                                        "--full-version"};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; i++)
        if (strcmp(a, names[i]) == 0)
            return 1;
    return strncmp(a, "--module=", 9) == 0;
}

/* JLI_AddArgsFromEnvVar(JDK_JAVA_OPTIONS). */
static void AddArgsFromEnvVar(List *args)
{
    const char *env = StandinEnvValue("JDK_JAVA_OPTIONS");
    if (env == NULL)
        return;
    char *p = (char *)malloc(strlen(env) + 1);
    while (*env != '\0') {
        while (*env != '\0' && isspace((unsigned char)*env))
            env++;
        if (*env == '\0')
            break;
        char *arg = p;
        while (*env != '\0' && !isspace((unsigned char)*env)) {
            if (*env == '"' || *env == '\'') {
                char q = *env++;
                while (*env != q && *env != '\0')
                    *p++ = *env++;
                if (*env == '\0') {
                    StandinFail("Error: Unmatched quote in environment variable JDK_JAVA_OPTIONS");
                    return;
                }
                env++;
            } else {
                *p++ = *env++;
            }
        }
        *p++ = '\0';
        List inFile = {0};
        int expanded = PreprocessArg(arg, &inFile);
        size_t n = expanded ? inFile.size : 1;
        for (size_t i = 0; i < n; i++) {
            char *word = expanded ? inFile.items[i] : arg;
            if (IsTerminalOpt(word)) {
                snprintf(failText, sizeof failText,
                         "Error: Option %s is not allowed in environment variable JDK_JAVA_OPTIONS", word);
                StandinFail(failText);
                return;
            }
            ListAdd(args, word);
        }
        if (firstAppArgIndex != NOT_FOUND) {
            StandinFail("Error: Cannot specify main class in environment variable JDK_JAVA_OPTIONS");
            return;
        }
    }
}

/* ------------------------------------------------------------ cmdtoargs.c */

static int copyCh(unsigned short ch, char *dest)
{
    if ((ch >> 8) == 0) {
        *dest = (char)ch;
        return 1;
    }
    memcpy(dest, &ch, 2);
    return 2;
}

static const char *next_arg(const char *cmdline, char *arg, unsigned char *wildcard)
{
    const char *src = cmdline;
    char *dest = arg;
    int separator = 0, quotes = 0, slashes = 0, done = 0, i;
    unsigned short prev = 0, ch = 0;
    *wildcard = 0;
    while (!done) {
        ptrdiff_t charLength = CharNextAcp(src) - src;
        if (charLength == 0)
            break;
        else if (charLength == 1)
            ch = (unsigned short)(unsigned char)src[0];
        else
            memcpy(&ch, src, 2);
        switch (ch) {
        case '"':
            if (separator) {
                done = 1;
                break;
            }
            if (prev == '\\') {
                for (i = 1; i < slashes; i += 2)
                    dest += copyCh(prev, dest);
                if (slashes % 2 == 1)
                    dest += copyCh(ch, dest);
                else
                    quotes++;
            } else if (prev == '"' && quotes % 2 == 0) {
                quotes++;
                dest += copyCh(ch, dest);   /* every other consecutive quote */
            } else if (quotes == 0) {
                quotes++;
            } else {
                quotes--;
            }
            slashes = 0;
            break;
        case '\\':
            slashes++;
            if (separator) {
                done = 1;
                separator = 0;
            }
            break;
        case ' ':
        case '\t':
            if (prev == '\\')
                for (i = 0; i < slashes; i++)
                    dest += copyCh(prev, dest);
            if (quotes % 2 == 1)
                dest += copyCh(ch, dest);
            else
                separator = 1;
            slashes = 0;
            break;
        case '*':
        case '?':
            if (separator) {
                done = 1;
                separator = 0;
                break;
            }
            if (quotes % 2 == 0)
                *wildcard = 1;
            if (prev == '\\')
                for (i = 0; i < slashes; i++)
                    dest += copyCh(prev, dest);
            dest += copyCh(ch, dest);
            slashes = 0;
            break;
        default:
            if (prev == '\\')
                for (i = 0; i < slashes; i++)
                    dest += copyCh(prev, dest);
            if (separator) {
                done = 1;
                separator = 0;
            } else {
                dest += copyCh(ch, dest);
            }
            slashes = 0;
        }
        if (!done) {
            prev = ch;
            src += charLength;
        }
    }
    if (prev == '\\')
        for (i = 0; i < slashes; i++)
            dest += copyCh(prev, dest);
    *dest = 0;
    return done ? src : NULL;
}

static void AddStd(char *arg, unsigned char wildcard)
{
    stdargs = (StdArg *)realloc(stdargs, (size_t)(stdargc + 1) * sizeof *stdargs);
    stdargs[stdargc].arg = arg;
    stdargs[stdargc].has_wildcard = wildcard;
    stdargc++;
}

#ifdef CMDTOARGS_HOST
#define STANDIN_EXPORT
#define STANDIN_CALL
#elif defined(__i386__)
#define STANDIN_EXPORT __declspec(dllexport)
#define STANDIN_CALL __stdcall   /* JNICALL; exported undecorated (link with --kill-at) */
#else
#define STANDIN_EXPORT __declspec(dllexport)
#define STANDIN_CALL
#endif

STANDIN_EXPORT void STANDIN_CALL JLI_CmdToArgs(char *cmdline)
{
    unsigned char wildcard = 0;
    List env = {0};
#ifndef CMDTOARGS_HOST
    StandinSplitting(cmdline);
#endif
    AddArgsFromEnvVar(&env);
    char *arg = Dup(cmdline, strlen(cmdline));
    const char *src = next_arg(cmdline, arg, &wildcard);
    AddStd(Dup(arg, strlen(arg)), wildcard);   /* the program: never preprocessed */
    for (size_t i = 0; i < env.size; i++)
        AddStd(env.items[i], 0);
    while (src != NULL) {
        src = next_arg(src, arg, &wildcard);
        List inFile = {0};
        if (PreprocessArg(arg, &inFile)) {
            for (size_t i = 0; i < inFile.size; i++)
                AddStd(inFile.items[i], 0);
        } else {
            AddStd(Dup(arg, strlen(arg)), wildcard);
        }
    }
    free(arg);
}

STANDIN_EXPORT int STANDIN_CALL JLI_GetStdArgc(void) { return stdargc; }
STANDIN_EXPORT StdArg *STANDIN_CALL JLI_GetStdArgs(void) { return stdargs; }

/* The index of the application's first argument among the std args
 * (JLI_GetAppArgIndex), for the record. */
int StandinAppArgIndex(void) { return firstAppArgIndex; }

#ifdef CMDTOARGS_HOST
/* A fresh process for the next test: the splitter's state as at load (what
 * it allocated before is left to the tests' process). */
void StandinReset(void)
{
    stdargs = NULL;
    stdargc = 0;
    firstAppArgIndex = NOT_FOUND;
    expectingNoDashArg = 0;
    stopExpansion = 0;
    argsCount = 1;
}
#endif

#ifdef __cplusplus
}
#endif
