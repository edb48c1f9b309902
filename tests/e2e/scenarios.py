"""The end-to-end scenarios: one row each, in chapters by capability.

A row says where the finished launcher goes and what it holds, what lies on
the disk around it, how it is started and what the stand-in runtime does;
then what must come out: the exit code, the message boxes (caption and text,
Windows-1252 bytes), the download page, and what the stand-in recorded
(program path, command line byte for byte, working directory). Rows with
something more to look at (the splash on the screen, the alias directory,
timing) name a function of checks.py as their check.
"""

import checks

# Message texts as the launcher stores them (Windows-1252).
NO_RUNTIME = b"N\xe3o foi poss\xedvel encontrar uma JRE ou javaw.exe est\xe1 faltando."
JAVAW_MISSING = b"Java encontrado, mas javaw.exe est\xe1 faltando."
VERSION_NOT_FOUND = b"N\xe3o foi poss\xedvel encontrar Java vers\xe3o "
SPLASH_TIMEOUT_MISSING = b"Cannot load splash timeout property."
SPLASH_TIMEOUT_INVALID = b"Invalid splash timeout property."
SPLASH_IMAGE = b"Cannot load splash screen."
SPLASH_CLOSE_TITLE_TOO_LONG = b"Splash close title property is too long."
START_TIMEOUT = b"N\xe3o foi poss\xedvel iniciar a aplica\xe7\xe3o: tempo esgotado de opera\xe7\xe3o."
SPAWN_FAILED = b"Um erro ocorreu ao abrir a aplica\xe7\xe3o...\n"
TOO_LONG = b"Valor longo demais: "

# A message of its own: Russian and Japanese, which no single ANSI code page holds.
MESSAGE_RU_JA = ("\u0421\u0440\u0435\u0434\u0430 Java \u043d\u0435 \u043d\u0430\u0439\u0434\u0435\u043d\u0430. "
                 "Java\u304c\u898b\u3064\u304b\u308a\u307e\u305b\u3093\u3002")
ERRO = b"Erro"
TITLE = "Relat\u00f3rios E2E"          # stored as Windows-1252: the 0xF3 must reach the caption
TITLE_BYTES = TITLE.encode("cp1252")

TOOL = r"C:\Apps\Tool\tool.exe"
# A profile and a folder whose names code page 1252 cannot spell.
POLISH_HOME = "C:\\Users\\\u0141ukasz"
POLISH_DIR = POLISH_HOME + "\\Aplikacja \u0104\u0118"
POLISH_TOOL = POLISH_DIR + "\\Aplikacja.exe"
JRE = r"C:\Apps\Tool\jre"
# Runtime homes as standin.py lays them out: JAVAW, today's shape (javaw.exe
# importing jli.dll), the default; JAVAW_BARE, the same without a release
# file; JAVAW_OLD, a runtime before Java 7 (javaw.exe alone); NOT_EXE, a
# text file as javaw.exe; NO_BIN, no bin\javaw.exe.
from harness.standin import JAVAW, JAVAW_BARE, JAVAW_OLD, NOT_EXE, NO_BIN, OTHER_JLI  # noqa: E402,F401

class Row:
    def __init__(self, name, *, launcher=TOOL, props=None, splash_image=False, homes=None, files=None,
                 tail="", java=(), overlong=None, stored=(), dropped=(), exit, dialogs=(), pages=0, runtime=None,
                 check=None, cwd=r"C:\Start", sign=False, show=None, registry=None, env=None, large_jar=False,
                 elevated=False, console=None, trace=None, misplaced=()):
        self.name = name
        self.launcher = launcher            # where the finished launcher lies
        # packager config keys -> values; the registry search is the legacy
        # one (two JavaSoft keys, byte order) unless the row says otherwise
        self.props = dict({"runtime.search": "legacy"}, **(props or {}))
        self.splash_image = splash_image    # store the test bitmap as the splash
        self.homes = homes or {}            # runtime homes to lay out: path -> a kind of standin.py
        self.files = files or {}            # further files: path -> bytes (None: a directory)
        self.tail = tail                    # command line after the quoted launcher path
        self.java = list(java)              # the stand-in's actions (fake_runtime.c)
        self.overlong = overlong            # (property id, value) stored past the packager's limits
        # Launchers the packager refuses to write (their settings cannot
        # work) are made from a sound one: values stored after the wrap,
        # resources (type id, id) taken out of the tree.
        self.stored = list(stored)          # (property id, value bytes)
        self.dropped = list(dropped)        # (resource type id, resource id)
        # (property id, data address or None, size or None): a damaged data entry
        self.misplaced = list(misplaced)
        self.exit = exit                    # expected exit code
        self.dialogs = list(dialogs)        # expected message boxes: (caption, text)
        self.pages = pages                  # times the download page must open
        self.runtime = runtime              # expected record: dict(path=, cmdline=, cwd=), None: never started
        self.check = check                  # a further check: a function of checks.py
        self.cwd = cwd                      # where the launcher is started
        self.sign = sign                    # sign the launcher with `tovemira sign`
        self.show = show                    # show state in the start-up information, None: none
        self.registry = registry            # None, or this row's own installs (see install())
        self.env = env or {}                # environment of the launcher: name -> value
        self.large_jar = large_jar          # a JAR of over 4 MiB: the image then ends on a 64 KiB boundary
        # started as "Run as administrator" would (an elevated token); by
        # default unelevated, as a standard user's programs run
        self.elevated = elevated
        # The console launcher (its stub, console = true) and its standard
        # handles: a Console of what goes in and what must come out.
        self.console = console
        # TOVEMIRA_TRACE set to trace.txt in the row's directory: the lines
        # that must appear in it, in this order (each the start of a line),
        # or NO_TRACE: the file must not exist; None: no variable
        self.trace = trace
        if console is not None:
            self.props["console"] = True

    def command_line(self):
        line = '"%s"' % self.launcher
        return line + (" " + self.tail if self.tail else "")


class Console:
    """A console launcher's standard handles. `handles`: "file" (output and
    error each to a file), "pipe" (each through a pipe) or "console" (the
    runner's console: the screen's text is read back afterwards). `stdin`:
    bytes fed from a file. `stdout`, `stderr`, `screen`: what must come out
    (bytes; the screen as text), None: not looked at. `ctrl_c`: Ctrl+C is
    sent once the application has made the file "ready"."""

    def __init__(self, handles, stdin=None, stdout=None, stderr=None, screen=None, ctrl_c=False, args=None):
        self.handles = handles
        self.stdin = stdin
        self.stdout = stdout
        self.stderr = stderr
        self.screen = screen
        self.ctrl_c = ctrl_c
        self.args = args                    # the arguments java.exe split and handed to JLI_Launch


def started(path, cmdline, cwd=r"C:\Start"):
    return {"path": path, "cmdline": cmdline, "cwd": cwd}


def too_long(item):
    return TOO_LONG + item.encode("cp1252") + b"."


BESIDE = {JRE: JAVAW}
OLD_BESIDE = {JRE: JAVAW_OLD}
# The runtime beside tool.exe, started with nothing but -jar and the launcher.
PLAIN_PROGRAM = r"C:\Apps\Tool\jre\bin\javaw.exe"
PLAIN_LINE = r'"C:\Apps\Tool/jre\bin\javaw.exe" -jar "C:\Apps\Tool\tool.exe"'
PLAIN_START = started(PLAIN_PROGRAM, PLAIN_LINE)
WORKED_EXAMPLE = {"runtime_dir": "jre", "jvm_options": "-Xmx256m"}

ROWS = []


# ---- the runtime beside the launcher: the command line, the working directory, the caption

ROWS += [
    Row("worked-example", props=WORKED_EXAMPLE, homes=BESIDE, tail="report.txt", exit=0,
        runtime=started(r"C:\Apps\Tool\jre\bin\javaw.exe",
                        r'"C:\Apps\Tool/jre\bin\javaw.exe" -Xmx256m -jar "C:\Apps\Tool\tool.exe" report.txt')),
    Row("order-and-blanks", launcher=r"C:\Program Files\My Tool\My Tool.exe",
        props={"runtime_dir": "java runtime", "jvm_options": "-Xmx256m -Dmode=e2e",
               "app_args": "--profile \"a b\""},
        homes={r"C:\Program Files\My Tool\java runtime": JAVAW},
        tail='"two words"  x\t', exit=0,
        runtime=started(r"C:\Program Files\My Tool\java runtime\bin\javaw.exe",
                        '"C:\\Program Files\\My Tool/java runtime\\bin\\javaw.exe" -Xmx256m -Dmode=e2e -jar '
                        '"C:\\Program Files\\My Tool\\My Tool.exe" --profile "a b" "two words"  x\t')),
    Row("no-options-no-tail", props={"runtime_dir": "jre"}, homes=BESIDE, exit=0, runtime=PLAIN_START),

    # the working directory
    Row("workdir-parent", props={"runtime_dir": "jre", "working_dir": ".."}, homes=BESIDE, exit=0,
        runtime=started(PLAIN_PROGRAM, PLAIN_LINE, cwd=r"C:\Apps")),
    Row("workdir-missing", props={"runtime_dir": "jre", "working_dir": "no such dir"}, homes=BESIDE, exit=0,
        runtime=started(PLAIN_PROGRAM, PLAIN_LINE, cwd=r"C:\Start")),

    # no runtime, and the caption
    Row("no-runtime-no-floor", props={"error_title": TITLE, "runtime_dir": "jre"}, homes={JRE: NO_BIN},
        exit=1, dialogs=[(TITLE_BYTES, NO_RUNTIME)]),
    Row("no-runtime-default-caption", props={"runtime_dir": "jre"}, dropped=[(10, 1)], exit=1,
        dialogs=[(ERRO, NO_RUNTIME)]),

    # A damaged file: a property whose data lie outside the image, one whose
    # size runs past it. Both count as missing, as a dropped one: no crash.
    Row("damaged-resource-addresses", props={"error_title": TITLE, "runtime_dir": "jre"}, homes=BESIDE,
        misplaced=[(1, 0x7FFF0000, None), (10, None, 0x7FFFFFF0)], exit=1, dialogs=[(ERRO, NO_RUNTIME)]),

    # A start failure. Wine's runtime library reports a javaw.exe that is
    # no program as "Invalid argument" (EINVAL); Windows says ENOEXEC.
    Row("spawn-failed", props={"error_title": TITLE, "runtime_dir": "jre"}, homes={JRE: NOT_EXE},
        exit=1, dialogs=[(TITLE_BYTES, SPAWN_FAILED + b"Invalid argument")]),
]


# ---- waiting for the application

ROWS += [
    Row("wait-exit-%d" % code, props={"runtime_dir": "jre", "wait": True}, homes=BESIDE,
        java=["sleep 1500", "exit %d" % code], exit=code, check=checks.ends_with_app,
        runtime=PLAIN_START)
    for code in (0, 3, 255)
]
ROWS += [
    Row("wait-flag-not-exact", props={"runtime_dir": "jre", "wait": "truex"}, homes=BESIDE,
        java=["sleep 1500", "exit 3"], exit=0, runtime=PLAIN_START),
]


# ---- installed runtimes, the legacy search: the two JavaSoft keys, names compared byte by byte

# Installed runtimes, written once for the whole run: (key, version, home).
# Byte order of the names: 1.6.0_10 > 1.6.0_01, and 1.8.0 > 1.7.0.
REGISTRY = [
    ("jre", "1.4.2_05", r"C:\Java\jre142"),
    ("jre", "1.6.0_01", r"C:\Java\jre601"),
    ("jre", "1.7.0", r"C:\Java\jre7"),
    ("jre", "1.8.0", r"C:\Java\broken"),
    ("jdk", "1.6.0_10", r"C:\Java\jdk610"),
]
INSTALLED_HOMES = {
    r"C:\Java\jre142": JAVAW,
    r"C:\Java\jre601": JAVAW,
    r"C:\Java\jre7": JAVAW,
    r"C:\Java\broken": NO_BIN,
    r"C:\Java\jdk610\jre": JAVAW,
}


ROWS += [
    Row("installed-greatest-is-jdk", props={"min_version": "1.5", "max_version": "1.6.9"}, exit=0,
        runtime=started(r"C:\Java\jdk610\jre\bin\javaw.exe",
                        r'"C:\Java\jdk610\jre\bin\javaw.exe" -jar "C:\Apps\Tool\tool.exe"')),
    Row("installed-jre-under-ceiling", props={"runtime_dir": "jre", "min_version": "1.5",
                                              "max_version": "1.6.0_05"},
        homes={JRE: NO_BIN}, exit=0,
        runtime=started(r"C:\Java\jre601\bin\javaw.exe",
                        r'"C:\Java\jre601\bin\javaw.exe" -jar "C:\Apps\Tool\tool.exe"')),
    Row("installed-none-in-window", props={"error_title": TITLE, "min_version": "2.0", "max_version": "2.1"},
        exit=1, pages=1, dialogs=[(TITLE_BYTES, VERSION_NOT_FOUND + b"2.0 - 2.1")]),
    Row("installed-none-no-ceiling", props={"min_version": "1.9"},
        exit=1, pages=1, dialogs=[(ERRO, VERSION_NOT_FOUND + b"1.9")]),
    Row("installed-home-without-javaw", props={"error_title": TITLE, "min_version": "1.8"},
        exit=1, dialogs=[(TITLE_BYTES, JAVAW_MISSING)]),
]

# ---- the wider installed-runtime search (runtime.search = "all")
#
# Each of these rows has a registry layout of its own, written with `reg
# import` in the view it names, after the keys of DISCOVERY_KEYS have been
# deleted in both views and both roots (the legacy REGISTRY above stays).
# JAVA_HOME is set only where a row sets it.

HKLM, HKCU = "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"
DISCOVERY_KEYS = [r"SOFTWARE\JavaSoft\JDK", r"SOFTWARE\JavaSoft\JRE", r"SOFTWARE\Eclipse Adoptium",
                  r"SOFTWARE\AdoptOpenJDK", r"SOFTWARE\Eclipse Foundation", r"SOFTWARE\Microsoft\JDK",
                  r"SOFTWARE\Semeru", r"SOFTWARE\SapMachine", r"SOFTWARE\Azul Systems"]
# Top directories of the rows' runtime homes, removed before each row.
DISCOVERY_DIRS = [r"C:\Program Files\Eclipse Adoptium", r"C:\Program Files\Java", r"C:\Program Files\Microsoft",
                  r"C:\Program Files (x86)\Eclipse Adoptium", r"C:\Users\Tester"]


class Expand(str):
    """A home stored as REG_EXPAND_SZ (the others are REG_SZ)."""


def install(key, name, home, below="", value="JavaHome", root=HKLM, view=64):
    """One registry install: (root, view, key path of the version, value name, home)."""
    return (root, view, key + "\\" + name + below, value, home)


def temurin(name, home, **kw):
    return install(r"SOFTWARE\Eclipse Adoptium\JDK", name, home, below=r"\hotspot\MSI", value="Path", **kw)


def oracle_jdk(name, home, **kw):
    return install(r"SOFTWARE\JavaSoft\JDK", name, home, **kw)


def microsoft(name, home, **kw):
    return install(r"SOFTWARE\Microsoft\JDK", name, home, below=r"\hotspot\MSI", value="Path", **kw)


def release(home, version):
    """A runtime's release file as the OpenJDK builds write it."""
    return {home + r"\release": ('IMPLEMENTOR="Eclipse Adoptium"\r\nJAVA_RUNTIME_VERSION="%s+9"\r\n'
                                 'JAVA_VERSION="%s"\r\nJAVA_VERSION_DATE="2023-10-17"\r\n'
                                 'MODULES="java.base java.desktop"\r\n' % (version, version)).encode()}


def started_from(home):
    javaw = home.rstrip("\\") + r"\bin\javaw.exe"
    return started(javaw, '"%s" -jar "%s"' % (javaw, TOOL))


TEMURIN17 = r"C:\Program Files\Eclipse Adoptium\jdk-17.0.9.9-hotspot"
ORACLE17 = r"C:\Program Files\Java\jdk-17"
MS21 = r"C:\Program Files\Microsoft\jdk-21.0.1.12-hotspot"
TEMURIN11_32 = r"C:\Program Files (x86)\Eclipse Adoptium\jdk-11.0.21.9-hotspot"
USER_TEMURIN17 = r"C:\Users\Tester\AppData\Local\Programs\Eclipse Adoptium\jdk-17.0.9.9-hotspot"
USER_JDK21 = r"C:\Users\Tester\jdk-21"
# A per-user install in a profile whose name code page 1252 cannot spell.
POLISH_JDK17 = POLISH_HOME + r"\AppData\Local\Programs\Eclipse Adoptium\jdk-17.0.9.9-hotspot"
ALL = {"runtime.search": "all"}


def discovery(name, floor, registry, homes, files=None, props=None, **kw):
    return Row("discovery-" + name, props=dict(ALL, min_version=floor, **(props or {})), registry=registry,
               homes=homes, files=files or {}, **kw)


ROWS += [
    discovery("temurin-only", "11", [temurin("17.0.9.9", TEMURIN17 + "\\")], {TEMURIN17: JAVAW},
              release(TEMURIN17, "17.0.9"), exit=0, runtime=started_from(TEMURIN17)),
    # The legacy keys' broken 1.8.0 lies inside this window too, below 17.
    discovery("javasoft-jdk17-floor-1.8", "1.8", [oracle_jdk("17", ORACLE17)], {ORACLE17: JAVAW},
              release(ORACLE17, "17.0.2"), exit=0, runtime=started_from(ORACLE17)),
    discovery("two-vendors-greater-chosen", "11",
              [temurin("17.0.9.9", TEMURIN17), microsoft("21.0.1.12", MS21)], {TEMURIN17: JAVAW, MS21: JAVAW},
              dict(release(TEMURIN17, "17.0.9"), **release(MS21, "21.0.1")), exit=0, runtime=started_from(MS21)),
    # As bytes "9" > "11"; as numbers 11 wins. No release files: the key names decide.
    discovery("numeric-order-9-vs-11", "9",
              [oracle_jdk("9", r"C:\Program Files\Java\jdk-9"), oracle_jdk("11", r"C:\Program Files\Java\jdk-11")],
              {r"C:\Program Files\Java\jdk-9": JAVAW_BARE, r"C:\Program Files\Java\jdk-11": JAVAW_BARE},
              exit=0, runtime=started_from(r"C:\Program Files\Java\jdk-11")),
    discovery("java-home-only", "17", [], {USER_JDK21: JAVAW}, release(USER_JDK21, "21.0.1"),
              env={"JAVA_HOME": USER_JDK21 + "\\"}, exit=0, runtime=started_from(USER_JDK21)),
    discovery("hkcu-only", "11", [temurin("17.0.9.9", USER_TEMURIN17 + "\\", root=HKCU)],
              {USER_TEMURIN17: JAVAW}, release(USER_TEMURIN17, "17.0.9"), exit=0,
              runtime=started_from(USER_TEMURIN17)),
    discovery("32-bit-view-only", "11", [temurin("11.0.21.9", TEMURIN11_32 + "\\", view=32)],
              {TEMURIN11_32: JAVAW}, release(TEMURIN11_32, "11.0.21"), exit=0,
              runtime=started_from(TEMURIN11_32)),
    discovery("broken-higher-skipped", "11",
              [microsoft("21.0.1.12", MS21), temurin("17.0.9.9", TEMURIN17)], {MS21: NO_BIN, TEMURIN17: JAVAW},
              dict(release(TEMURIN17, "17.0.9"), **release(MS21, "21.0.1")), exit=0,
              runtime=started_from(TEMURIN17)),
    discovery("nothing-fits", "21", [temurin("17.0.9.9", TEMURIN17)], {TEMURIN17: JAVAW},
              release(TEMURIN17, "17.0.9"), props={"error_title": TITLE},
              exit=1, pages=1, dialogs=[(TITLE_BYTES, VERSION_NOT_FOUND + b"21")]),
    discovery("only-broken", "11", [temurin("17.0.9.9", TEMURIN17)], {TEMURIN17: NO_BIN},
              release(TEMURIN17, "17.0.9"), exit=1, dialogs=[(ERRO, JAVAW_MISSING)]),
    # Found through HKCU, started through the home's short form.
    discovery("per-user-profile-outside-codepage", "11", [temurin("17.0.9.9", POLISH_JDK17 + "\\", root=HKCU)],
              {POLISH_JDK17: JAVAW}, release(POLISH_JDK17, "17.0.9"), exit=0, check=checks.short_paths,
              runtime=started(None, None)),
    discovery("reg-expand-sz", "11", [oracle_jdk("17", Expand(r"%SystemDrive%\Program Files\Java\jdk-17"))],
              {ORACLE17: JAVAW}, release(ORACLE17, "17.0.2"), exit=0, runtime=started_from(ORACLE17)),
    # A bound that is no version (stored past the packager, which refuses it): nothing fits.
    discovery("floor-not-a-version", "11", [oracle_jdk("17", ORACLE17)], {ORACLE17: JAVAW},
              release(ORACLE17, "17.0.2"), stored=[(2, b"seventeen")], exit=1, pages=1,
              dialogs=[(ERRO, VERSION_NOT_FOUND + b"seventeen")]),
    # Started elevated, the launcher trusts neither HKCU nor JAVA_HOME (the
    # rows hkcu-only and java-home-only show the same starts unelevated)...
    discovery("hkcu-skipped-when-elevated", "11", [temurin("17.0.9.9", USER_TEMURIN17 + "\\", root=HKCU)],
              {USER_TEMURIN17: JAVAW}, release(USER_TEMURIN17, "17.0.9"), elevated=True, exit=1, pages=1,
              dialogs=[(ERRO, VERSION_NOT_FOUND + b"11")]),
    discovery("java-home-skipped-when-elevated", "17", [], {USER_JDK21: JAVAW}, release(USER_JDK21, "21.0.1"),
              env={"JAVA_HOME": USER_JDK21}, elevated=True, exit=1, pages=1,
              dialogs=[(ERRO, VERSION_NOT_FOUND + b"17")]),
    # ...but still finds what HKLM holds.
    discovery("hklm-found-when-elevated", "11", [temurin("17.0.9.9", TEMURIN17 + "\\")], {TEMURIN17: JAVAW},
              release(TEMURIN17, "17.0.9"), elevated=True, exit=0, runtime=started_from(TEMURIN17)),
    # The same layout as temurin-only, in a launcher made with the legacy search.
    discovery("legacy-search-misses-temurin", "11", [temurin("17.0.9.9", TEMURIN17 + "\\")], {TEMURIN17: JAVAW},
              release(TEMURIN17, "17.0.9"), props={"runtime.search": "legacy"},
              exit=1, pages=1, dialogs=[(ERRO, VERSION_NOT_FOUND + b"11")]),
]



# ---- the process alias

ROWS += [
    # The clean-up on a runtime before Java 7: javaw.exe imports nothing from
    # bin, so its copy is the one file written.
    Row("alias-clean-up", props={"runtime_dir": "jre", "process_alias": True}, homes=OLD_BESIDE,
        files={JRE + r"\tovemira-tmp\old.exe": b"old", JRE + r"\tovemira-tmp\Other.EXE": b"other",
               JRE + r"\tovemira-tmp\notes.txt": b"kept"},
        exit=0, check=checks.alias_clean_up,
        runtime=started(JRE + r"\tovemira-tmp\tool.exe",
                        r'"C:\Apps\Tool/jre\tovemira-tmp\tool.exe" -jar "C:\Apps\Tool\tool.exe"')),
    # On today's runtimes the alias holds javaw.exe's DLLs from bin too; the
    # second launch reuses the copy and jli.dll, both still in use.
    Row("alias-second-launch-reuses", props={"runtime_dir": "jre", "process_alias": True}, homes=BESIDE,
        java=["sleep 6000"], exit=0, check=checks.alias_second_launch,
        runtime=started(JRE + r"\tovemira-tmp\tool.exe",
                        r'"C:\Apps\Tool/jre\tovemira-tmp\tool.exe" -jar "C:\Apps\Tool\tool.exe"')),
    # With the wait flag the application's exit code comes back (a copy
    # without jli.dll beside it would die at start with 0xC0000135).
    Row("alias-today-beside-wait", props={"runtime_dir": "jre", "process_alias": True, "wait": True},
        homes=BESIDE, java=["sleep 500", "exit 7"], exit=7, check=checks.alias_today,
        runtime=started(JRE + r"\tovemira-tmp\tool.exe",
                        r'"C:\Apps\Tool/jre\tovemira-tmp\tool.exe" -jar "C:\Apps\Tool\tool.exe"')),
    # Six starts of one launcher at once, eleven times: one start's clean-up or
    # copy must not make another's fail; a copy that cannot start gives way
    # to javaw.exe without a word.
    Row("alias-starts-at-once", props={"runtime_dir": "jre", "process_alias": True}, homes=BESIDE,
        java=["sleep 300", "exit 0"], exit=0, check=checks.alias_starts_at_once, runtime=started(None, None)),
    Row("alias-dir-is-a-file", props={"runtime_dir": "jre", "process_alias": True}, homes=BESIDE,
        files={JRE + r"\tovemira-tmp": b"a plain file"}, exit=0, runtime=PLAIN_START),
    Row("alias-flag-not-exact", props={"runtime_dir": "jre", "process_alias": True}, stored=[(9, b"true ")],
        homes=BESIDE,
        exit=0, check=checks.no_alias_dir, runtime=PLAIN_START),
    # The alias of an installed runtime of today's shape, found by the wider search.
    discovery("alias-installed-wait", "11", [temurin("17.0.9.9", TEMURIN17 + "\\")], {TEMURIN17: JAVAW},
              release(TEMURIN17, "17.0.9"), props={"process_alias": True, "wait": True},
              java=["sleep 500", "exit 9"], exit=9, check=checks.alias_today,
              runtime=started(TEMURIN17 + r"\tovemira-tmp\tool.exe",
                              '"%s\\tovemira-tmp\\tool.exe" -jar "%s"' % (TEMURIN17, TOOL))),
]

# ---- the application in the launcher's own process (in_process = true)
#
# The stand-in jli.dll records in the launcher's process: its path and
# command line are the launcher's. Rows with the check in_process also
# hold the exact argv (INPROC_ARGV, argv[0] and -jar's the launcher) and,
# with in_process_argv, the argv the runtime's own javaw.exe makes of the
# spawned line for the same settings.

INPROC = {"runtime_dir": "jre", "in_process": True}
INPROC_OPTIONS = {"jvm_options": '-Xmx64m "-Dtitle=My App" -Dq=\\"x\\"', "app_args": '--mode "a b"'}
INPROC_TAIL = '"two words"  C:\\dir\\ last'
INPROC_ARGV = [TOOL, "-Xmx64m", "-Dtitle=My App", '-Dq="x"', "-jar", TOOL, "--mode", "a b", "two words",
               "C:\\dir\\", "last"]


def in_process(path=TOOL, tail=""):
    """The record of an in-process start: the launcher's own process."""
    return started(path, '"%s"' % path + (" " + tail if tail else ""))


ROWS += [
    Row("inproc-beside", props=dict(INPROC, **INPROC_OPTIONS), homes=BESIDE, tail=INPROC_TAIL, exit=0,
        check=checks.in_process_argv, runtime=in_process(tail=INPROC_TAIL)),
    # An installed Java 7: its jli.dll would look for the runtime in the registry only: spawned.
    Row("inproc-installed", props={"in_process": True, "min_version": "1.7", "max_version": "1.7.9"}, exit=0,
        runtime=started(r"C:\Java\jre7\bin\javaw.exe", r'"C:\Java\jre7\bin\javaw.exe" -jar "C:\Apps\Tool\tool.exe"')),
    Row("inproc-exit-by-return", props=INPROC, homes=BESIDE, java=["sleep 1500", "exit 3"], exit=3,
        check=checks.ends_with_app, runtime=in_process()),
    Row("inproc-exit-by-system-exit", props=INPROC, homes=BESIDE, java=["sleep 1500", "sysexit 300"], exit=300,
        check=checks.ends_with_app, runtime=in_process()),
    Row("inproc-splash-closed-by-window", splash_image=True,
        props=dict(INPROC, **{"splash.on": True, "splash.timeout": 20, "splash.close_title": "E2E Own Window"}),
        homes=BESIDE, java=["sleep 2500", "window Tool - E2E Own Window", "sleep 4000", "exit 0"], exit=0,
        check=checks.in_process_splash, runtime=in_process()),
    # The application is the launcher's process: after the message it runs on, and its status is the exit code.
    Row("inproc-splash-timeout-error", splash_image=True,
        props=dict(INPROC, **{"error_title": TITLE, "splash.on": True, "splash.timeout": 2,
                              "splash.timeout_fails": True, "splash.close_title": "Never Shown Title"}),
        homes=BESIDE, java=["sleep 6000", "exit 2"], exit=2, dialogs=[(TITLE_BYTES, START_TIMEOUT)],
        check=checks.ends_with_app, runtime=in_process()),
    # Wine 8 accepts the id (S_OK) but cannot read it back: the launch goes on.
    Row("inproc-app-user-model-id", props=dict(INPROC, app_user_model_id="Tovemira.E2E.Tool"), homes=BESIDE,
        exit=0, check=checks.in_process, runtime=in_process()),
    # in-process falls back to javaw.exe exactly as the spawned start
    Row("inproc-fallback-no-jli", props=INPROC, homes=OLD_BESIDE, exit=0, runtime=PLAIN_START),
    Row("inproc-fallback-other-bitness", props=INPROC, homes={JRE: OTHER_JLI}, exit=0, runtime=PLAIN_START),
    Row("inproc-fallback-runtime-above", props=INPROC, homes=BESIDE, files={r"C:\Apps\bin\java.dll": b"x"},
        exit=0, runtime=PLAIN_START),
]

# Before Java 9 jli.dll takes its runtime only from the program's place (in-
# process: the directory above the launcher's) or from the registry's public
# runtime of the version asked for, and ends the process (exit 2) otherwise;
# the stand-in jli.dll does the same when its release file says so.
JAVA8_RELEASE = b'IMPLEMENTOR="Oracle Corporation"\r\nJAVA_VERSION="1.8.0_392"\r\n'
ROWS += [
    Row("inproc-java8-beside-spawned", props=INPROC, homes=BESIDE, files={JRE + r"\release": JAVA8_RELEASE},
        exit=0, runtime=PLAIN_START),
    Row("inproc-java8-above-the-launcher", props={"runtime_dir": "..", "in_process": True},
        homes={r"C:\Apps": JAVAW}, files={r"C:\Apps\release": JAVA8_RELEASE}, exit=0, check=checks.in_process,
        runtime=in_process()),
]



# ---- in-process argv from the runtime's own splitter (JLI_CmdToArgs), every in-process start

def with_attrs(row, **attrs):
    """A row with the further facts its check reads."""
    for k, v in attrs.items():
        setattr(row, k, v)
    return row


ROWS += [
    # JDK_JAVA_OPTIONS after the program, an @argfile among the runtime
    # options, an unquoted wildcard flagged and a quoted one not, exactly
    # as the runtime's javaw.exe makes them of the spawned line.
    with_attrs(Row("inproc-runtime-splitter", props=dict(INPROC, jvm_options=r"@C:\Apps\Tool\opts.txt"),
                   homes=BESIDE, files={r"C:\Apps\Tool\opts.txt": b'-Dy=1 "-Dz=c d" # the options\r\n'},
                   env={"JDK_JAVA_OPTIONS": '-Dx="a b"'}, tail='*.txt "*.log"', exit=0,
                   check=checks.runtime_split, runtime=in_process(tail='*.txt "*.log"')),
               argv=[TOOL, "-Dx=a b", "-Dy=1", "-Dz=c d", "-jar", TOOL, "*.txt", "*.log"], wild=[6]),
]


# ---- every character (unicode = true): a launcher in a folder no ANSI code page spells

UNI_DIR = "C:\\Apps\\\u0141ukasz \u65e5\u672c"
UNI_TOOL = UNI_DIR + "\\app.exe"
UNI_JRE = UNI_DIR + "\\jre"
UNI_ARG = "\u65e5\u672c \u0103.txt"
UNI_TAIL = '"%s"' % UNI_ARG
UNI = {"runtime_dir": "jre", "in_process": True, "unicode": True}
# A runtime of that layout in a profile's folder, found by the wider search.
UNI_USER_JDK21 = POLISH_HOME + r"\jdk-21"


def unicode_row(name, version, check, props=UNI, home=UNI_JRE, **attrs):
    return with_attrs(Row("unicode-" + name, launcher=UNI_TOOL, props=props, homes={home: JAVAW},
                          files=release(home, version), tail=UNI_TAIL, exit=0, check=check,
                          runtime=started(None, None)), home=home, argument=UNI_ARG, **attrs)


ROWS += [
    # A runtime that decodes with GetACP: UTF-8 throughout, full paths.
    unicode_row("inproc-21", "21.0.1", checks.unicode_in_process, argv=[UNI_TOOL, "-jar", UNI_TOOL, UNI_ARG]),
    # An older one decodes with the locale's 1252: '?' for each character
    # it lacks (no look-alike 'a'), the paths in their ASCII short form.
    unicode_row("inproc-17.0.4", "17.0.4", checks.unicode_in_process, ascii_paths=True,
                argv=[None, b"-jar", None, b"?? ?.txt"]),
    # Started: the child's wide command line holds the argument whole.
    unicode_row("spawned", "21.0.1", checks.unicode_spawned, props=dict(UNI, in_process=False)),
    # Found by the wider search under a profile outside the code page.
    with_attrs(Row("unicode-inproc-installed-21", launcher=UNI_TOOL,
                   props={"unicode": True, "in_process": True, "runtime.search": "all", "min_version": "21"},
                   registry=[temurin("21.0.1.12", UNI_USER_JDK21 + "\\")], homes={UNI_USER_JDK21: JAVAW},
                   files=release(UNI_USER_JDK21, "21.0.1"), tail=UNI_TAIL, exit=0,
                   check=checks.unicode_in_process, runtime=started(None, None)),
               home=UNI_USER_JDK21, argument=UNI_ARG, argv=[UNI_TOOL, "-jar", UNI_TOOL, UNI_ARG]),
    # Reports in a UTF-8 process: the catalogue (Windows-1252) and the UTF-8 title shown right.
    Row("unicode-error-in-utf8-process", launcher=UNI_TOOL, props=dict(UNI, error_title=TITLE),
        homes={UNI_JRE: NO_BIN}, exit=1, dialogs=[(TITLE, NO_RUNTIME.decode("cp1252"))]),
    # Windows before 10 1903 ignores the manifest's code page, as if there
    # were none (manifest 1 taken out): the UTF-8 title is read in the ANSI
    # code page.
    Row("unicode-flag-without-utf8-process", props={"runtime_dir": "jre", "unicode": True, "error_title": TITLE},
        homes={JRE: NO_BIN}, dropped=[(24, 1)], exit=1, dialogs=[(TITLE_BYTES, NO_RUNTIME)]),
]


# ---- the console launcher: java.exe, the standard handles, the exit code, errors on standard error

# The console launcher's runtime beside it: bin\java.exe (today's shape holds it).
CONSOLE_BESIDE = {JRE: JAVAW}
CONSOLE_PROGRAM = r"C:\Apps\Tool\jre\bin\java.exe"
CONSOLE_LINE = r'"C:\Apps\Tool/jre\bin\java.exe" -jar "C:\Apps\Tool\tool.exe"'

ROWS += [
    Row("console-output-to-files", props={"runtime_dir": "jre"}, homes=CONSOLE_BESIDE, tail='"two words" x',
        java=["print hello out", "eprint hello err", "exit 0"], exit=0,
        console=Console("file", stdout=b"hello out\r\n", stderr=b"hello err\r\n", 
                        args=[b"-jar", b"C:\\Apps\\Tool\\tool.exe", b"two words", b"x"]),
        runtime=started(CONSOLE_PROGRAM, CONSOLE_LINE + ' "two words" x')),
    Row("console-output-through-pipes", props={"runtime_dir": "jre"}, homes=CONSOLE_BESIDE,
        java=["print to the pipe", "eprint to the other pipe", "exit 3"], exit=3,
        console=Console("pipe", stdout=b"to the pipe\r\n", stderr=b"to the other pipe\r\n"),
        runtime=started(CONSOLE_PROGRAM, CONSOLE_LINE)),
    Row("console-input-from-file", props={"runtime_dir": "jre"}, homes=CONSOLE_BESIDE,
        java=["echo-stdin", "exit 300"], exit=300,
        console=Console("pipe", stdin=b"line one\r\nline two\r\n", stdout=b"line one\r\nline two\r\n", stderr=b""),
        runtime=started(CONSOLE_PROGRAM, CONSOLE_LINE)),
    # The global installs are 1.4.2 to 1.8.0: nothing fits 9 (compared as texts).
    Row("console-no-runtime", props={"error_title": TITLE, "min_version": "9"}, exit=1,
        console=Console("file", stdout=b"", stderr=(TITLE + ": ").encode("utf-8")
                        + VERSION_NOT_FOUND.decode("cp1252").encode("utf-8") + b"9 (%(page)s)\r\n")),
    Row("console-no-runtime-on-the-console", props={"error_title": TITLE, "runtime_dir": "jre",
                                                   "messages.no_runtime": MESSAGE_RU_JA},
        homes={JRE: JAVAW_OLD}, exit=1, console=Console("console", screen=TITLE + ": " + MESSAGE_RU_JA)),
    Row("console-ctrl-c", props={"runtime_dir": "jre"}, homes=CONSOLE_BESIDE,
        java=["ctrl-handler", "mark ready", "wait-ctrl 20000", "exit 42"], exit=42, check=checks.ends_with_app,
        console=Console("console", ctrl_c=True), runtime=started(CONSOLE_PROGRAM, CONSOLE_LINE)),
    # The worked example as a command-line tool (the i686 run takes this row too).
    Row("console-worked-example", props=WORKED_EXAMPLE, homes=CONSOLE_BESIDE, tail="report.txt",
        java=["print report written", "exit 300"], exit=300,
        console=Console("file", stdout=b"report written\r\n", stderr=b""),
        runtime=started(CONSOLE_PROGRAM, r'"C:\Apps\Tool/jre\bin\java.exe" -Xmx256m -jar "C:\Apps\Tool\tool.exe" report.txt')),
]


# ---- splash

ROWS += [
    Row("splash-shown-then-closed-by-window", splash_image=True,
        props={"runtime_dir": "jre", "splash.on": True, "splash.timeout": 20,
               "splash.close_title": "E2E Main Window"}, homes=BESIDE,
        java=["sleep 2500", "window Tool - E2E Main Window", "sleep 3000"], exit=259, check=checks.splash_closed_by_window,
        runtime=PLAIN_START),
    # Behind a large archive the resource section ends in zeros up to a 64 KiB
    # boundary: Windows loads the image, and the launcher reads its settings
    # and the splash from it.
    Row("splash-large-archive", large_jar=True, splash_image=True,
        props={"runtime_dir": "jre", "splash.on": True, "splash.timeout": 20,
               "splash.close_title": "E2E Large Window"}, homes=BESIDE,
        java=["sleep 2500", "window Tool - E2E Large Window", "sleep 3000"], exit=259, check=checks.splash_closed_by_window,
        runtime=PLAIN_START),
    Row("splash-and-wait", splash_image=True,
        props={"runtime_dir": "jre", "splash.on": True, "wait": True, "splash.timeout": 20,
               "splash.close_title": "E2E Waited Window"}, homes=BESIDE,
        java=["sleep 1000", "window E2E Waited Window", "sleep 2000", "exit 7"], exit=7, check=checks.ends_with_app,
        runtime=PLAIN_START),
    Row("splash-timeout-error", splash_image=True,
        props={"error_title": TITLE, "runtime_dir": "jre", "splash.on": True, "splash.timeout": 2,
               "splash.timeout_fails": True, "splash.close_title": "Never Shown Title"}, homes=BESIDE,
        java=["sleep 9000"], exit=259, dialogs=[(TITLE_BYTES, START_TIMEOUT)], check=checks.app_runs_on,
        runtime=PLAIN_START),

    # The show state the launcher was started with reaches the splash: hidden
    # from the start, it counts down unseen.
    Row("splash-start-hidden", splash_image=True, show=0,
        props={"runtime_dir": "jre", "splash.on": True, "splash.timeout": 2,
               "splash.close_title": "Never Shown Title"}, homes=BESIDE,
        java=["sleep 5000"], exit=259, check=checks.splash_never_visible, runtime=PLAIN_START),

    # bad splash properties: reported, exit 1, runtime never started
    Row("splash-without-timeout", splash_image=True, props={"runtime_dir": "jre", "splash.on": True,
        "splash.timeout": 5}, dropped=[(10, 6)], homes=BESIDE, exit=1, dialogs=[(ERRO, SPLASH_TIMEOUT_MISSING)]),
] + [
    Row("splash-timeout-%s" % t, splash_image=True,
        props={"runtime_dir": "jre", "splash.on": True, "splash.timeout": 5}, stored=[(6, t.encode())],
        homes=BESIDE, exit=1, dialogs=[(ERRO, SPLASH_TIMEOUT_INVALID)])
    for t in ("0", "901")
] + [
    Row("splash-bitmap-missing", props={"runtime_dir": "jre", "splash.on": True, "splash.timeout": 5},
        splash_image=True, dropped=[(2, 1)],
        homes=BESIDE, exit=1, dialogs=[(ERRO, SPLASH_IMAGE)]),
]


# ---- values one character past what the launcher holds

ROWS += [
    Row("long-error-title-is-cut", props={"error_title": "t", "runtime_dir": "jre"}, overlong=(10, b"T" * 128),
        dropped=[(10, 1)],
        exit=1, dialogs=[(b"T" * 127, NO_RUNTIME)]),
] + [
    Row("long-" + key.replace("_", "-").replace(".", "-"), props=dict({"runtime_dir": "jre", key: "x"}, **extra),
        homes=BESIDE, splash_image=key.startswith("splash."), overlong=(prop_id, b"v" * length),
        exit=1, dialogs=[(ERRO, text)])
    for key, prop_id, length, extra, text in [
        ("working_dir", 8, 260, {}, too_long("diret\u00f3rio de trabalho")),
        ("runtime_dir", 1, 260, {}, too_long("diret\u00f3rio do Java")),
        ("jvm_options", 12, 2048, {}, too_long("op\u00e7\u00f5es do Java")),
        ("app_args", 13, 1024, {}, too_long("argumentos da aplica\u00e7\u00e3o")),
        ("splash.close_title", 5, 128, {"splash.on": True, "splash.timeout": 5}, SPLASH_CLOSE_TITLE_TOO_LONG),
    ]
] + [
    # The floor and the ceiling are read only when no runtime lies beside the launcher.
    Row("long-min-version", props={"min_version": "1"}, overlong=(2, b"1" * 128),
        exit=1, dialogs=[(ERRO, too_long("vers\u00e3o m\u00ednima do Java"))]),
    Row("long-max-version", props={"min_version": "1", "max_version": "2"}, overlong=(3, b"2" * 128),
        exit=1, dialogs=[(ERRO, too_long("vers\u00e3o m\u00e1xima do Java"))]),
    # Ten digits: cut to nine they would read as a valid 5.
    Row("long-splash-timeout", splash_image=True,
        props={"runtime_dir": "jre", "splash.on": True, "splash.timeout": "5"}, overlong=(6, b"0000000050"),
        homes=BESIDE, exit=1, dialogs=[(ERRO, SPLASH_TIMEOUT_INVALID)]),
    Row("long-command-tail", props={"runtime_dir": "jre"}, homes=BESIDE, tail="y" * 2048,
        exit=1, dialogs=[(ERRO, too_long("argumentos da linha de comando"))]),
]


# ---- a launcher path outside the ANSI code page: the short form throughout

ROWS += [
    Row("path-outside-codepage", launcher=POLISH_TOOL, props={"runtime_dir": "jre"},
        homes={POLISH_DIR + r"\jre": JAVAW}, exit=0, check=checks.short_paths,
        runtime=started(None, None)),
]


# ---- messages in the application's language, shown wide (expected as str)

ROWS += [
    Row("messages-own-text-cyrillic-japanese",
        props={"error_title": TITLE, "runtime_dir": "jre", "messages.no_runtime": MESSAGE_RU_JA},
        homes={JRE: NO_BIN}, exit=1, dialogs=[(TITLE, MESSAGE_RU_JA)]),
    Row("messages-preset-de-composed", props={"messages.language": "de", "min_version": "2.0",
                                              "max_version": "2.1"},
        exit=1, pages=1, dialogs=[("Erro", "Es wurde keine passende Java-Version gefunden: 2.0 - 2.1")]),
    Row("messages-preset-fr-item", props={"messages.language": "fr", "runtime_dir": "jre"}, homes=BESIDE,
        tail="y" * 2048, exit=1,
        dialogs=[("Erro", "Valeur trop longue : arguments de la ligne de commande.")]),
]


# ---- the launcher file itself: its signature and version block

VERSION_PROPS = {
    "version.file_version": "4.3.2.1",
    "version.product_version": "4.3 beta",
    "version.product_name": "Relat\u00f3rios \u2713",
    "version.company": "Example & Co.",
    "version.copyright": "\u00a9 2026 Example",
}

ROWS += [
    # Signed by `tovemira sign`: Windows accepts the signature and the launcher still starts its JAR.
    Row("signed-launcher", props=WORKED_EXAMPLE, homes=BESIDE, tail="report.txt", exit=0, sign=True,
        check=checks.signature,
        runtime=started(r"C:\Apps\Tool\jre\bin\javaw.exe",
                        r'"C:\Apps\Tool/jre\bin\javaw.exe" -Xmx256m -jar "C:\Apps\Tool\tool.exe" report.txt')),
    # A version block and the manifest: the launch is the same, and Windows
    # reads the block back (the check runs version_read.exe on the file).
    Row("version-block", props=dict({"runtime_dir": "jre"}, **VERSION_PROPS), homes=BESIDE, exit=0,
        runtime=PLAIN_START, check=checks.version_block),
]


# ---- the launcher laid out as linkers lay images out

class RelocationsLast(Row):
    """A row whose finished launcher then gets a .reloc section after its
    resource section (tests/harness/fixtures.py relocations_last), as an
    image linked the usual way has: the loader and the resource functions
    do not mind, and the launch is the same."""
    relocations_last = True


ROWS += [
    RelocationsLast("relocations-after-resources", props=WORKED_EXAMPLE, homes=BESIDE, tail="report.txt", exit=0,
                    runtime=started(r"C:\Apps\Tool\jre\bin\javaw.exe",
                                    r'"C:\Apps\Tool/jre\bin\javaw.exe" -Xmx256m -jar "C:\Apps\Tool\tool.exe" '
                                    r'report.txt')),
]


# ---- options files, variables and the trace

NO_TRACE = "no trace"
OPTIONS_BAD_LINE = (b"Uma linha do arquivo de op\xe7\xf5es n\xe3o \xe9 nem uma op\xe7\xe3o do Java (come\xe7a com -) "
                    b"nem um coment\xe1rio (come\xe7a com #):\n")
APPDATA = r"C:\Users\Tester\AppData\Roaming"
BESIDE_OPTIONS = r"C:\Apps\Tool\tool.vmoptions"
USER_OPTIONS = APPDATA + r"\tool\tool.vmoptions"
OPTIONS_FILES = {BESIDE_OPTIONS: b"\xef\xbb\xbf# tuned for this machine\r\n-Da=1\r\n\r\n  -Dtitle=My App  \r\n",
                 USER_OPTIONS: b"-Db=2\n"}
OPTIONS = {"runtime_dir": "jre", "jvm_options": "-Xmx64m", "options_file": True}
PLAIN_JAVAW = r'"C:\Apps\Tool/jre\bin\javaw.exe"'
JDK9 = r"C:\Program Files\Java\jdk-9"


def env_of(**want):
    """The stand-in saw these environment variables (the `env` action)."""
    def check(run, s, row, job, result, records, seen, expect):
        for name, value in want.items():
            got = records[0].get("env." + name, b"(missing)").decode("utf-8") if records else "(no record)"
            if got != value:
                expect("environment %s = %r, expected %r" % (name, got, value))
    return check


ROWS += [
    Row("options-beside-and-user-in-order", props=OPTIONS, homes=BESIDE, files=OPTIONS_FILES,
        env={"APPDATA": APPDATA}, exit=0,
        runtime=started(PLAIN_PROGRAM, PLAIN_JAVAW + ' -Xmx64m -Da=1 "-Dtitle=My App" -Db=2 -jar "%s"' % TOOL),
        trace=["tovemira launcher: ", "property: 18 true", "options file: " + BESIDE_OPTIONS, "options read: 2",
               "options file: " + USER_OPTIONS, "options read: 1",
               "arguments: -Xmx64m -Da=1 \"-Dtitle=My App\" -Db=2 -jar", "exit code: 0"]),
    Row("options-user-skipped-when-elevated", props=OPTIONS, homes=BESIDE, files=OPTIONS_FILES,
        env={"APPDATA": APPDATA}, elevated=True, exit=0,
        runtime=started(PLAIN_PROGRAM, PLAIN_JAVAW + ' -Xmx64m -Da=1 "-Dtitle=My App" -jar "%s"' % TOOL)),
    Row("options-bad-line", props=OPTIONS, homes=BESIDE, files={BESIDE_OPTIONS: b"-Da=1\nXmx1g\n"},
        env={"APPDATA": APPDATA}, exit=1,
        dialogs=[(ERRO, OPTIONS_BAD_LINE + BESIDE_OPTIONS.encode() + b"\nlinha 2: Xmx1g")]),
    Row("variables-expanded",
        props={"runtime_dir": "jre", "expand_variables": True, "working_dir": "%E2E_SUB%",
               "jvm_options": "-Dhome=%TOVEMIRA_EXE_DIR% -Dv=%E2E_VALUE% -Dp=100%%",
               "app_args": "%TOVEMIRA_EXE% %E2E_UNSET%"},
        homes=BESIDE, files={r"C:\Apps\Tool\data\keep.txt": b""}, env={"E2E_VALUE": "v1", "E2E_SUB": "data"},
        java=["env TOVEMIRA_EXE", "env TOVEMIRA_EXE_DIR"], exit=0,
        check=env_of(TOVEMIRA_EXE=TOOL, TOVEMIRA_EXE_DIR=r"C:\Apps\Tool"),
        runtime=started(PLAIN_PROGRAM, PLAIN_JAVAW + r' -Dhome=C:\Apps\Tool -Dv=v1 -Dp=100%% -jar "%s" %s %%E2E_UNSET%%'
                        % (TOOL, TOOL), cwd=r"C:\Apps\Tool\data")),
    Row("variables-left-alone",
        props={"runtime_dir": "jre", "jvm_options": "-Dhome=%TOVEMIRA_EXE_DIR% -Dv=%E2E_VALUE%"},
        homes=BESIDE, env={"E2E_VALUE": "v1"}, java=["env TOVEMIRA_EXE", "env TOVEMIRA_EXE_DIR"], exit=0,
        check=env_of(TOVEMIRA_EXE="(unset)", TOVEMIRA_EXE_DIR="(unset)"),
        runtime=started(PLAIN_PROGRAM, PLAIN_JAVAW + ' -Dhome=%%TOVEMIRA_EXE_DIR%% -Dv=%%E2E_VALUE%% -jar "%s"' % TOOL)),
    discovery("trace-three-candidates", "11",
              [oracle_jdk("9", JDK9), temurin("17.0.9.9", TEMURIN17), microsoft("21.0.1.12", MS21)],
              {JDK9: JAVAW, TEMURIN17: JAVAW, MS21: NO_BIN},
              dict(release(JDK9, "9.0.4"), **dict(release(TEMURIN17, "17.0.9"), **release(MS21, "21.0.1"))),
              exit=0, runtime=started_from(TEMURIN17),
              trace=["property: 14 true", "search HKLM, view: 64",
                     "key: SOFTWARE\\JavaSoft\\JDK\\9", "home: " + JDK9, "skip outside window: 9.0.4",
                     "key: SOFTWARE\\Eclipse Adoptium\\JDK\\17.0.9.9", "home: " + TEMURIN17, "taken: 17.0.9",
                     "key: SOFTWARE\\Microsoft\\JDK\\21.0.1.12", "home: " + MS21, "skip no program: 21.0.1",
                     "program: " + TEMURIN17 + "\\bin\\javaw.exe",
                     'arguments: -jar "%s"' % TOOL, "exit code: 0"]),
    discovery("trace-failing-start", "21", [temurin("17.0.9.9", TEMURIN17)], {TEMURIN17: JAVAW},
              release(TEMURIN17, "17.0.9"), exit=1, pages=1, dialogs=[(ERRO, VERSION_NOT_FOUND + b"21")],
              trace=["property: 2 21", "skip outside window: 17.0.9",
                     "message: N\u00e3o foi poss\u00edvel encontrar Java vers\u00e3o 21", "exit code: 1"]),
    Row("trace-not-written-when-elevated", props={"runtime_dir": "jre"}, homes=BESIDE, elevated=True, exit=0,
        runtime=PLAIN_START, trace=NO_TRACE),
    Row("trace-spawn-failed", props={"runtime_dir": "jre"}, homes={JRE: NOT_EXE}, exit=1,
        dialogs=[(ERRO, SPAWN_FAILED + b"Invalid argument")],
        trace=["program: " + PLAIN_PROGRAM.replace("Tool\\jre", "Tool/jre"), "start failed: error 193",
               "message: Um erro ocorreu ao abrir a aplica\u00e7\u00e3o... Invalid argument", "exit code: 1"]),
]


# ---- the startup cache (property 102): a class-data archive per user in LOCALAPPDATA

CACHE_LOCAL = r"C:\Apps\Local"
CACHE_FOLDER = CACHE_LOCAL + r"\tool\cache"
CACHE = {"runtime_dir": "jre", "startup_cache": True}
CACHE_ENV = {"LOCALAPPDATA": CACHE_LOCAL}
# The runtime's own base archive starts with the static archive's magic.
BASE_ARCHIVE = b"\xa2\xab\x0b\xf0 stand-in base archive\n"


def cache_files(version, base=True, **more):
    """The runtime beside tool.exe of release `version`, with its base
    archive unless told otherwise, and the LOCALAPPDATA folder."""
    from harness.standin import release_text
    files = {JRE + r"\release": release_text(version).encode("ascii"),
             CACHE_LOCAL + r"\desktop.ini": b"[.ShellClassInfo]\r\n"}
    if base:
        files[JRE + r"\bin\server\classes.jsa"] = BASE_ARCHIVE
    files.update(more)
    return files


ROWS += [
    Row("cache-21", props=CACHE, homes=BESIDE, files=cache_files("21.0.1"), env=CACHE_ENV, exit=0,
        runtime=started(PLAIN_PROGRAM, None), check=checks.cache_auto),
    Row("cache-21-in-process", props=dict(CACHE, in_process=True), homes=BESIDE, files=cache_files("21.0.1"),
        env=CACHE_ENV, exit=0, runtime=in_process(), check=checks.cache_auto),
    Row("cache-17-starts", props=CACHE, homes=BESIDE, files=cache_files("17.0.9"), env=CACHE_ENV, exit=0,
        runtime=started(PLAIN_PROGRAM, None), check=checks.cache_17_starts),
    Row("cache-17-starts-in-process", props=dict(CACHE, in_process=True), homes=BESIDE,
        files=cache_files("17.0.9"), env=CACHE_ENV, exit=0, runtime=in_process(), check=checks.cache_17_starts),
    # No cache: the start is exactly the one without property 102, and no folder is made.
    Row("cache-8", props=CACHE, homes=BESIDE, files=cache_files("1.8.0_392"), env=CACHE_ENV, exit=0,
        runtime=PLAIN_START, check=checks.cache_none),
    Row("cache-no-base-archive", props=CACHE, homes=BESIDE, files=cache_files("17.0.9", base=False),
        env=CACHE_ENV, exit=0, runtime=PLAIN_START, check=checks.cache_none),
    Row("cache-elevated", props=CACHE, homes=BESIDE, files=cache_files("21.0.1"), env=CACHE_ENV, elevated=True,
        exit=0, runtime=PLAIN_START, check=checks.cache_none),
    Row("cache-no-folder", props=CACHE, homes=BESIDE,
        files=cache_files("21.0.1", **{CACHE_LOCAL + r"\tool": b"a file"}), env=CACHE_ENV, exit=0,
        runtime=PLAIN_START),
]
