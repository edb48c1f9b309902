"""The further checks a row of scenarios.py names (its `check`): each is
called once the launcher has ended,

    check(run, s, row, job, result, records, seen, expect)

with the Run of run_e2e.py, the Wine session, the row, its job, the
runner's result, the stand-in's records, what the check's `during` part
returned (None without one) and the function that records a failed
expectation. A check that must look while the launcher still runs carries
that part, attached with @watching(during): during(run, s, row, job).

scenarios.py names these functions in its rows and so imports this module
first; the checks that need the scenarios' own names import it when they run.
"""

import os
import shutil
import time

from harness import standin
from harness.wine_session import CODEPAGE

SPLASH_SIZE = (200, 120)
SPLASH_RGB = (255, 0, 255)
# WinVerifyTrust results: no signature, a file changed after signing, and a
# sound signature whose self-made root Windows does not trust.
TRUST_E_NOSIGNATURE = 0x800B0100
TRUST_E_BAD_DIGEST = 0x80096010
CERT_E_UNTRUSTEDROOT = 0x800B0109
WS_VISIBLE = 0x10000000
WS_EX_TOOLWINDOW = 0x80
WS_EX_APPWINDOW = 0x40000


def watching(during):
    """Attaches `during`, which runs while the launcher runs, to a check."""
    def attach(check):
        check.during = during
        return check
    return attach


# ------------------------------------------------------------ what the stand-in recorded

def check_record(rec, want, expect):
    path = rec.get("path", b"").decode(CODEPAGE, "replace")
    if want["path"] is not None and path.lower().replace("/", "\\") != want["path"].lower():
        expect("runtime program %r, expected %r" % (path, want["path"]))
    cmdline = rec.get("cmdline", b"")
    if want["cmdline"] is not None and cmdline != want["cmdline"].encode(CODEPAGE):
        expect("runtime command line %r, expected %r" % (cmdline.decode(CODEPAGE), want["cmdline"]))
    cwd = rec.get("cwd", b"").decode(CODEPAGE).rstrip("\\")
    if cwd.lower() != want["cwd"].lower():
        expect("runtime working directory %r, expected %r" % (cwd, want["cwd"]))


def jli_argv(rec):
    """The argv JLI_Launch was given, as bytes."""
    count = int(rec.get("jli.argc", b"0"))
    return [rec.get("jli.argv.%d" % i, b"") for i in range(count)]


def check_runtime_files(rec, home, expect):
    """An alias started on a runtime of today's shape ran on the alias
    directory's jli.dll, which settled on the runtime's own home."""
    want = {"jli.path": home + r"\tovemira-tmp\jli.dll", "jli.jre": home}
    for key, path in want.items():
        got = rec.get(key, b"").decode(CODEPAGE).replace("/", "\\")
        if got.lower() != path.lower():
            expect("%s %r, expected %r" % (key, got, path))


# ------------------------------------------------------------ a launcher path outside the ANSI code page

def short_paths(run, s, row, job, result, records, seen, expect):
    """The launcher in a folder the ANSI code page cannot spell: the
    runtime is started on the short form of the path beside it, and -jar
    names the launcher's real file (the stand-in reads both back in their
    long form)."""
    if not records:
        return
    rec = records[0]
    home = row.homes and next(iter(row.homes))
    want = {"longpath": home + r"\bin\javaw.exe", "longjar": row.launcher}
    for key, path in want.items():
        got = rec.get(key, b"").decode("utf-8").replace("/", "\\")
        if got.lower() != path.lower():
            expect("%s %r, expected %r" % (key, got, path))
    cmdline = rec.get("cmdline", b"")
    if not cmdline.isascii() or b" -jar \"" not in cmdline:
        expect("runtime command line %r is not the ASCII short form with -jar" % cmdline)


# ------------------------------------------------------------ waiting for the application

def ends_with_app(run, s, row, job, result, records, seen, expect):
    if records and "end" in records[0]:
        lag = result["end"] - records[0]["end"]
        if not 0 <= lag <= 2.5:
            expect("the launcher ended %.1fs after the application, expected within 2s" % lag)


def app_runs_on(run, s, row, job, result, records, seen, expect):
    if records and records[0].get("end", 0) <= result["end"]:
        expect("the application did not run on after the launcher had ended")


# ------------------------------------------------------------ the process alias

def no_alias_dir(run, s, row, job, result, records, seen, expect):
    import scenarios
    if os.path.exists(s.win_to_unix(scenarios.JRE + r"\tovemira-tmp")):
        expect("an alias directory was made although the flag is not exactly true")


def alias_clean_up(run, s, row, job, result, records, seen, expect):
    import scenarios
    alias_dir = s.win_to_unix(scenarios.JRE + r"\tovemira-tmp")
    names = sorted(os.listdir(alias_dir))
    if names != ["notes.txt", "tool.exe"]:
        expect("alias directory holds %s, expected notes.txt and tool.exe" % names)
    javaw = s.win_to_unix(scenarios.JRE + r"\bin\javaw.exe")
    copy = os.path.join(alias_dir, "tool.exe")
    if os.path.exists(copy) and open(copy, "rb").read() != open(javaw, "rb").read():
        expect("the alias file is not a copy of javaw.exe")


def alias_today(run, s, row, job, result, records, seen, expect):
    """The alias of a runtime of today's shape: the copy and the DLL it
    imports from bin (jli.dll) in the alias directory, nothing else;
    the application ran on that jli.dll and on the runtime's home."""
    home = next(iter(row.homes))
    alias_dir = s.win_to_unix(home + r"\tovemira-tmp")
    names = sorted(os.listdir(alias_dir))
    if names != ["jli.dll", "tool.exe"]:
        expect("alias directory holds %s, expected jli.dll and tool.exe" % names)
    for name, source in (("tool.exe", "javaw.exe"), ("jli.dll", "jli.dll")):
        copy = os.path.join(alias_dir, name)
        if os.path.exists(copy) and open(copy, "rb").read() != open(s.win_to_unix(home + "\\bin\\" + source),
                                                                     "rb").read():
            expect("the alias's %s is not a copy of bin\\%s" % (name, source))
    if records:
        check_runtime_files(records[0], home, expect)


def while_second_launch(run, s, row, job):
    """Starts the same launcher again while the first application still
    runs from the alias file."""
    deadline = time.time() + 20
    while not job.runtime_records() and time.time() < deadline:
        time.sleep(0.2)
    second = s.start_job(row.name + "-again", row.command_line(), control=row.java, cwd=row.cwd)
    return second


@watching(while_second_launch)
def alias_second_launch(run, s, row, job, result, records, second, expect):
    import scenarios
    r2 = second.wait(timeout=run.launch_timeout)
    again = run.wait_for_runtimes(second, row)
    if r2["exit"] != 0 or not again:
        expect("second launch: exit %d, %d runtime(s) started" % (r2["exit"], len(again)))
        return
    check_record(again[0], row.runtime, lambda m: expect("second launch: " + m))
    if records and not again[0]["start"] < records[0].get("end", 0):
        expect("the second application did not start while the first still ran")
    if row.homes[scenarios.JRE] == standin.JAVAW:
        for rec in records[:1] + again[:1]:
            check_runtime_files(rec, scenarios.JRE, expect)


# Starts of one launcher at the same moment: each round starts this many
# together, the row's own start and its companions the first.
ALIAS_STARTS_AT_ONCE = 6
ALIAS_ROUNDS = 11


def start_together(run, s, row, names):
    return [s.start_job(name, row.command_line(), control=row.java, cwd=row.cwd,
                        timeout_ms=run.launch_timeout * 1000) for name in names]


def with_companions(run, s, row, job):
    """Starts the same launcher five more times at once with the row's own."""
    return time.time() - 1, start_together(run, s, row, ["%s-0-%d" % (row.name, i)
                                                         for i in range(1, ALIAS_STARTS_AT_ONCE)])


@watching(with_companions)
def alias_starts_at_once(run, s, row, job, result, records, seen, expect):
    """Every start of rounds of starts at once of one launcher with the
    alias ends with 0, shows no message and starts the application once,
    from the alias or (when another start was rewriting it) from
    bin\\javaw.exe. The row's own start is checked as any row's."""
    import scenarios
    since, jobs = seen
    programs = {(scenarios.JRE + r"\tovemira-tmp\tool.exe").lower(), scenarios.PLAIN_PROGRAM.lower()}
    for r in range(ALIAS_ROUNDS):
        if r:
            jobs = start_together(run, s, row, ["%s-%d-%d" % (row.name, r, i) for i in range(ALIAS_STARTS_AT_ONCE)])
        for j in jobs:
            got = j.wait(timeout=run.launch_timeout + 30)
            recs = run.wait_for_runtimes(j, row)
            if got["exit"] != 0 or len(recs) != 1:
                expect("%s: exit %d, %d start(s) of the application" % (j.name, got["exit"], len(recs)))
            for rec in recs:
                path = rec.get("path", b"").decode(CODEPAGE).lower().replace("/", "\\")
                if path not in programs:
                    expect("%s: the application ran from %r" % (j.name, path))
    shown = [d for d in s.dialogs() if d["seen"] >= since]
    if shown:
        expect("messages while starting at once: %s" % [d["text"] for d in shown])


# ------------------------------------------------------------ the application in the launcher's own process

def in_process(run, s, row, job, result, records, seen, expect):
    """JLI_Launch ran in the launcher's own process, on a thread of its
    own, with javaw.exe's flags and the runtime that was resolved."""
    in_process_core(row, result, records, expect)
    if records and jli_argv(records[0])[:1] != [row.launcher.encode(CODEPAGE)]:
        expect("argv[0] %r, expected the launcher's path" % jli_argv(records[0])[:1])


def in_process_core(row, result, records, expect):
    """in_process without argv[0]."""
    if not records:
        return
    rec = records[0]
    if rec.get("pid") != str(result["pid"]).encode():
        expect("JLI_Launch ran in process %r, not the launcher's %d" % (rec.get("pid"), result["pid"]))
    if rec.get("jli.mainthread") != b"0":
        expect("JLI_Launch ran on the launcher's first thread (mainthread=%r)" % rec.get("jli.mainthread"))
    flags = {"jli.jargc": b"0", "jli.appclassc": b"0", "jli.fullversion": b"", "jli.dotversion": b"",
             "jli.pname": b"java", "jli.lname": b"java", "jli.javaargs": b"0", "jli.cpwildcard": b"1",
             "jli.javaw": b"1", "jli.ergo": b"0"}
    got = {k: rec.get(k) for k in flags}
    if got != flags:
        expect("JLI_Launch arguments %r, expected %r" % (got, flags))
    if "jli.error" in rec:
        expect("the stand-in jli.dll failed: %r" % rec["jli.error"])


def in_process_argv(run, s, row, job, result, records, seen, expect):
    """The exact argv, and the same words as the runtime's own javaw.exe
    takes from the spawned start's line: the same launcher wrapped
    without in_process, started again with the same tail."""
    import scenarios
    in_process(run, s, row, job, result, records, seen, expect)
    if not records:
        return
    argv = [a.decode(CODEPAGE) for a in jli_argv(records[0])]
    if argv != scenarios.INPROC_ARGV:
        expect("in-process argv %r, expected %r" % (argv, scenarios.INPROC_ARGV))
    spawned_twin_argv(run, s, row, records, argv, expect)


def spawned_twin_argv(run, s, row, records, argv, expect):
    """The runtime's own javaw.exe makes the same words (but the program)
    of the spawned start's line as the in-process start made: the same
    launcher wrapped without in_process, started again with the same tail
    and environment."""
    import scenarios
    twin = scenarios.Row(row.name + "-spawned", props={k: v for k, v in row.props.items() if k != "in_process"},
                         launcher=row.launcher, homes=row.homes, tail=row.tail, exit=0, runtime=row.runtime)
    run.build_launcher(s, twin)
    spawned = s.start_job(twin.name, twin.command_line(), cwd=row.cwd, timeout_ms=run.launch_timeout * 1000,
                          env=row.env)
    spawned.wait(timeout=run.launch_timeout + 30)
    recs = run.wait_for_runtimes(spawned, twin)
    if not recs or recs[0].get("pid") == records[0].get("pid"):
        expect("the spawned twin did not start the runtime's javaw.exe")
        return
    words = [a.decode(CODEPAGE) for a in jli_argv(recs[0])]
    if words[1:] != argv[1:]:
        expect("javaw.exe's argv %r differs from the in-process one %r" % (words[1:], argv[1:]))


def while_in_process_splash(run, s, row, job):
    """Screenshots while the splash shows and while the application,
    whose window has opened, still runs."""
    shots = {}
    deadline = time.time() + 30
    while time.time() < deadline and "window" not in shots:
        recs = job.runtime_records()
        if recs and "start" in recs[0] and "splash" not in shots:
            time.sleep(0.5)
            shots["splash"] = s.screenshot()
        if recs and "window" in recs[0]:
            # the tick comes within a second; Wine's hide can take 2 more
            time.sleep(max(0.0, recs[0]["window"] + 3.2 - time.time()))
            shots["window"] = s.screenshot()
        time.sleep(0.1)
    return shots


@watching(while_in_process_splash)
def in_process_splash(run, s, row, job, result, records, shots, expect):
    in_process(run, s, row, job, result, records, shots, expect)
    if set(shots) != {"splash", "window"}:
        expect("screenshots taken: %s" % sorted(shots))
        return
    for name, shown in (("splash", True), ("window", False)):
        shot = shots[name]
        centre = shot.pixel(shot.width // 2, shot.height // 2) == SPLASH_RGB
        if centre != shown:
            expect("the splash %s %s" % ("does not show" if shown else "still shows",
                                         "before the window" if shown else "3 s after the window opened"))
    if records and records[0].get("end", 0) > result["end"]:
        expect("the launcher ended before the application")


# ------------------------------------------------------------ splash

def while_splash_shows(run, s, row, job):
    """A screenshot while the splash shows: the stand-in has started but
    not yet opened its window."""
    deadline = time.time() + 20
    while time.time() < deadline:
        recs = job.runtime_records()
        if recs and "start" in recs[0]:
            break
        time.sleep(0.1)
    time.sleep(0.5)
    return s.screenshot()


@watching(while_splash_shows)
def splash_closed_by_window(run, s, row, job, result, records, shot, expect):
    w, h = SPLASH_SIZE
    x0 = (shot.width - w) // 2
    y0 = (shot.height - h) // 2
    inside = [(x0, y0), (x0 + w - 1, y0 + h - 1), (x0 + w // 2, y0 + h // 2)]
    outside = [(x0 - 2, y0 + h // 2), (x0 + w + 1, y0 + h // 2), (x0 + w // 2, y0 - 2),
               (x0 + w // 2, y0 + h + 1)]
    for p in inside:
        if shot.pixel(*p) != SPLASH_RGB:
            expect("splash pixel %s is %s, expected %s" % (p, shot.pixel(*p), SPLASH_RGB))
    for p in outside:
        if shot.pixel(*p) == SPLASH_RGB:
            expect("pixel %s outside the centred splash has the splash colour" % (p,))
    if records and "window" in records[0]:
        lag = result["end"] - records[0]["window"]
        if not 0 <= lag <= 2.5:
            expect("the splash ended %.1fs after the application's window opened" % lag)
    after = s.screenshot()
    if after.pixel(shot.width // 2, shot.height // 2) == SPLASH_RGB:
        expect("the splash still shows after the launcher ended")
    states = [w for w in s.static_windows() if w["pid"] == result["pid"]]
    if not any(w["style"] & WS_VISIBLE for w in states):
        expect("the watcher never saw the splash window visible")
    for w in states:
        if not w["exstyle"] & WS_EX_TOOLWINDOW or w["exstyle"] & WS_EX_APPWINDOW:
            expect("the splash is no tool window (extended style %08x): it would get a taskbar button"
                   % w["exstyle"])
            break


def splash_never_visible(run, s, row, job, result, records, seen, expect):
    states = [w for w in s.static_windows() if w["pid"] == result["pid"]]
    if not states:
        expect("the watcher never saw the splash window")
    elif any(w["style"] & WS_VISIBLE for w in states):
        expect("the splash showed although the launcher was started hidden")


# ------------------------------------------------------------ the launcher file: signature and version block

def signature(run, s, row, job, result, records, seen, expect):
    """WinVerifyTrust on the launcher unsigned, signed, and signed with
    one byte of its JAR changed."""
    signed = s.win_to_unix(row.launcher)
    data = bytearray(open(signed, "rb").read())
    archive = data.index(b"PK\x03\x04")
    data[archive + 40] ^= 0x01
    files = {"unsigned": open(os.path.join(run.files, row.name, "unsigned.exe"), "rb").read(),
             "signed": open(signed, "rb").read(), "changed": bytes(data)}
    expected = {"unsigned": [TRUST_E_NOSIGNATURE], "signed": [0, CERT_E_UNTRUSTEDROOT],
                "changed": [TRUST_E_BAD_DIGEST]}
    for name, content in files.items():
        path = os.path.join(job.dir, name + ".exe")
        with open(path, "wb") as f:
            f.write(content)
        out = os.path.join(job.dir, name + ".trust")
        s._run([s.wine, os.path.join(s.helpers, "verify_trust.exe"), job.dir_win + "\\" + name + ".exe",
                job.dir_win + "\\" + name + ".trust"])
        status = int(open(out).read().strip().split("=", 1)[1], 16)
        print("e2e: %s: WinVerifyTrust on the %s launcher: 0x%08x" % (row.name, name, status), flush=True)
        if status not in expected[name]:
            expect("WinVerifyTrust on the %s launcher gave 0x%08x, expected %s"
                   % (name, status, " or ".join("0x%08x" % e for e in expected[name])))


def version_block(run, s, row, job, result, records, seen, expect):
    """What GetFileVersionInfo and VerQueryValue give back under Wine."""
    reader = s.win_to_unix(r"C:\e2e\version_read.exe")
    shutil.copy(os.path.join(run.helpers, "version_read.exe"), reader)
    read = s.start_job("version-read", r'"C:\e2e\version_read.exe" "%s" C:\e2e\version-read\version.txt'
                       % row.launcher)
    if read.wait(timeout=60)["exit"] != 0:
        expect("version_read found no version block in %s" % row.launcher)
        return
    with open(os.path.join(read.dir, "version.txt"), encoding="ascii") as f:
        got = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    strings = {k[len("string."):]: bytes.fromhex(v).decode("utf-8") for k, v in got.items()
               if k.startswith("string.")}
    props = {k[len("version."):]: v for k, v in row.props.items() if k.startswith("version.")}
    want = {"file": "4.3.2.1", "product": "4.3.0.0", "translation": "000004b0", "os": "40004", "type": "1"}
    for key, value in want.items():
        if got.get(key) != value:
            expect("version block %s: %r, expected %r" % (key, got.get(key), value))
    want_strings = {"CompanyName": props["company"], "FileDescription": props["product_name"],
                    "FileVersion": props["file_version"], "LegalCopyright": props["copyright"],
                    "ProductName": props["product_name"], "ProductVersion": props["product_version"]}
    if strings != want_strings:
        expect("version strings %r, expected %r" % (strings, want_strings))


# ------------------------------------------------------------ every character (unicode = true)

def utf8_path(rec, key):
    return rec.get(key, b"").decode("utf-8", "replace").replace("/", "\\").lower()


def unicode_in_process(run, s, row, job, result, records, seen, expect):
    """In-process in a UTF-8 process: JLI_Launch got row.argv (str words)
    encoded in row.encoding, byte for byte; the runtime files the stand-in
    was given name, in their long form, the launcher and row.home."""
    in_process_core(row, result, records, expect)
    if not records:
        return
    rec = records[0]
    if rec.get("jli.acp") != b"65001":
        expect("GetACP() in the launcher's process is %r, expected 65001" % rec.get("jli.acp"))
    argv = jli_argv(rec)
    want = [w if isinstance(w, bytes) or w is None else w.encode("utf-8") for w in row.argv]
    if len(argv) != len(want) or any(w is not None and a != w for a, w in zip(argv, want)):
        expect("argv %r, expected %r (None: any)" % (argv, want))
    if argv[2:3] != argv[:1]:
        expect("the path after -jar %r is not argv[0] %r" % (argv[2:3], argv[:1]))
    for key, path in (("jli.longjar", row.launcher), ("jli.longjre", row.home)):
        if utf8_path(rec, key) != path.lower():
            expect("%s %r, expected %r" % (key, utf8_path(rec, key), path))
    if getattr(row, "ascii_paths", False) and not (rec.get("jli.jre", b"").isascii() and all(
            a.isascii() for a in argv[:3])):
        expect("the runtime's home or the launcher path is not in ASCII: %r, %r" % (rec.get("jli.jre"), argv[:3]))


def unicode_spawned(run, s, row, job, result, records, seen, expect):
    """Started: the child's wide command line holds the argument whole,
    and the path after -jar (ASCII) is the launcher's file."""
    if not records:
        return
    rec = records[0]
    wide = rec.get("wcmdline", b"").decode("utf-8", "replace")
    if row.argument not in wide:
        expect("the child's GetCommandLineW %r lacks %r" % (wide, row.argument))
    if utf8_path(rec, "longjar") != row.launcher.lower():
        expect("longjar %r, expected %r" % (utf8_path(rec, "longjar"), row.launcher))
    if not rec.get("cmdline", b"").split(b" -jar ")[-1].isascii():
        expect("the -jar path %r is not in ASCII" % rec.get("cmdline"))


def runtime_split(run, s, row, job, result, records, seen, expect):
    """In-process, argv is the runtime splitter's (row.argv, str words;
    row.wild the indexes it flagged), and the spawned twin's javaw.exe
    makes the same words."""
    in_process_core(row, result, records, expect)
    if not records:
        return
    rec = records[0]
    argv = [a.decode(CODEPAGE) for a in jli_argv(rec)]
    if argv != row.argv:
        expect("in-process argv %r, expected %r" % (argv, row.argv))
    wild = [i for i in range(len(argv)) if rec.get("jli.wild.%d" % i) == b"1"]
    if wild != row.wild:
        expect("wildcard words %r, expected %r" % (wild, row.wild))
    spawned_twin_argv(run, s, row, records, argv, expect)
# ------------------------------------------------------------ the startup cache

CACHE_LOG_OFF = "-Xlog:cds=off,cds+dynamic=off"


def cache_words(rec):
    """The runtime options JLI_Launch was given (before -jar), as text."""
    argv = [w.decode(CODEPAGE) for w in jli_argv(rec)]
    return argv[1:argv.index("-jar")] if "-jar" in argv else argv[1:]


def cache_archive(words, expect, option, tag=""):
    """The archive path of the cache's option `option` in `words` (the log
    switch first), which must lie in the launcher's cache folder."""
    import re
    import scenarios
    prefix = option + "=" + scenarios.CACHE_FOLDER + "\\"
    if len(words) < 2 or words[0] != CACHE_LOG_OFF or not words[-1].startswith(prefix) \
            or not re.fullmatch(r"[0-9a-f]{8}-[0-9a-f]{8}\.jsa", words[-1][len(prefix):]):
        expect("%sruntime options %r, expected %s and %s<8 hex>-<8 hex>.jsa" % (tag, words, CACHE_LOG_OFF, prefix))
        return None
    return words[-1].split("=", 1)[1]


def cache_auto(run, s, row, job, result, records, seen, expect):
    """A runtime of 19 and later: it is asked to create the archive itself,
    and writes it at its exit."""
    if not records:
        return
    words = cache_words(records[0])
    if "-XX:+AutoCreateSharedArchive" not in words[1:2]:
        expect("runtime options %r lack -XX:+AutoCreateSharedArchive after the log switch" % words)
    path = cache_archive(words, expect, "-XX:SharedArchiveFile")
    if path and (records[0].get("cds.write") != path.encode(CODEPAGE) or not os.path.isfile(s.win_to_unix(path))):
        expect("the archive %s was not written (record: %r)" % (path, records[0].get("cds.write")))


def cache_17_starts(run, s, row, job, result, records, seen, expect):
    """Java 13 to 18: the first start asks to write the archive, the next one
    of the same launcher file uses it and writes nothing; once the launcher
    file has a new time stamp a new archive is written under a new name and
    the old, read-only one is deleted."""
    if not records:
        return
    first = cache_archive(cache_words(records[0]), expect, "-XX:ArchiveClassesAtExit", "start 1: ")
    if not first or records[0].get("cds.write") != first.encode(CODEPAGE):
        expect("start 1: the archive was not written")
        return

    def again(tag):
        job = s.start_job(row.name + "-" + tag, row.command_line(), control=row.java, cwd=row.cwd, env=row.env)
        r = job.wait(timeout=run.launch_timeout)
        recs = run.wait_for_runtimes(job, row)
        if r["exit"] != 0 or len(recs) != 1:
            expect("start %s: exit %d, %d runtime(s) started" % (tag, r["exit"], len(recs)))
            return None
        return recs[0]

    second = again("2")
    if second is not None:
        used = cache_archive(cache_words(second), expect, "-XX:SharedArchiveFile", "start 2: ")
        if used != first or second.get("cds.use") != first.encode(CODEPAGE) or "cds.write" in second:
            expect("start 2: the archive was not used as it was (use %r, write %r)"
                   % (second.get("cds.use"), second.get("cds.write")))
    launcher = s.win_to_unix(row.launcher)
    stamp = os.path.getmtime(launcher) + 120
    os.utime(launcher, (stamp, stamp))
    third = again("3")
    if third is not None:
        new = cache_archive(cache_words(third), expect, "-XX:ArchiveClassesAtExit", "start 3: ")
        if not new or new == first or third.get("cds.write") != new.encode(CODEPAGE):
            expect("start 3: no new archive was written (%r after %r)" % (new, first))
        if os.path.exists(s.win_to_unix(first)):
            expect("start 3: the older, read-only archive %s is still there" % first)


def cache_none(run, s, row, job, result, records, seen, expect):
    """No cache: the launcher made no folder in LOCALAPPDATA."""
    import scenarios
    folder = s.win_to_unix(scenarios.CACHE_LOCAL + r"\tool")
    if os.path.exists(folder):
        expect("the launcher made %s" % folder)
