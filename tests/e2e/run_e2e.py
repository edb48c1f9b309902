#!/usr/bin/env python3
"""End-to-end run: the real x86_64 launcher, finished with `tovemira wrap`,
under 64-bit Wine on a private Xvfb display, against the scenarios of
scenarios.py.

    PYTHONPATH=tests run_e2e.py --work DIR --windows-build X64_BUILD --dist DIST [--only NAME ...]

Prints one line a scenario and every failed expectation; exits 1 when any
scenario failed.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

from harness import fixtures, standin
from harness.wine_session import CODEPAGE, WineSession, emulating_i386
import scenarios
from checks import SPLASH_RGB, SPLASH_SIZE, check_record

HERE = os.path.dirname(os.path.abspath(__file__))

LAUNCH_TIMEOUT = 60
# Top directories the rows lay out; each row starts without them.
ROW_DIRS = [r"C:\Apps", r"C:\Program Files\My Tool", scenarios.POLISH_HOME] + scenarios.DISCOVERY_DIRS


class Failed(Exception):
    pass


# The runner's CreateProcess failed with ERROR_INTERNAL_ERROR: Wine itself
# could not set the new process up (seen now and then on a loaded two-core
# machine). The launcher's code never ran, so the row runs once more.
WINE_PROCESS_SETUP_FAILED = 1359


class WineDidNotStart(Failed):
    pass


class Run:
    def __init__(self, args):
        self.args = args
        self.work = os.path.abspath(args.work)
        self.helpers = os.path.join(args.windows_build, "tests", "e2e")
        self.tovemira = self._find(["tovemira"], [args.dist, os.path.join(args.host_build or "", "tools")])
        self.stub = self._find([args.stub_name], [args.dist, args.windows_build])
        self.console_stub = self._find([args.stub_name.replace("tovemira-launcher", "tovemira-launcher-console")],
                                       [args.dist, args.windows_build])
        self.download_url = args.download_url or cached_download_url(args.host_build)
        # The stand-in runtime's files (standin.py): a Windows build's
        # tests/e2e directory; --javaw names a file in it.
        self.runtime_dir = args.runtime_dir or (os.path.dirname(args.javaw) if args.javaw else self.helpers)
        # The Windows build of the other architecture (a jli.dll of the other
        # bitness): the i686 build beside the x86_64 one, or that one itself.
        i686_helpers = os.path.join(os.path.dirname(os.path.abspath(args.windows_build)), "i686", "tests", "e2e")
        same = os.path.realpath(self.runtime_dir) == os.path.realpath(i686_helpers)
        self.other_runtime_dir = self.helpers if same else i686_helpers
        # Under emulation (the i686 launcher through qemu) a process start
        # takes about a minute, several on a busy machine.
        self.launch_timeout = LAUNCH_TIMEOUT * (20 if args.slow else 1)
        self.files = os.path.join(self.work, "files")

    @staticmethod
    def _find(names, dirs):
        for d in dirs:
            for n in names:
                p = os.path.join(d, n)
                if d and os.path.isfile(p):
                    return p
        raise SystemExit("run_e2e: %s not found in %s" % (" or ".join(names), ", ".join(d for d in dirs if d)))

    # ------------------------------------------------------------ set-up

    def prepare_files(self):
        os.makedirs(self.files, exist_ok=True)
        self.jar = os.path.join(self.files, "app.jar")
        fixtures.write_jar(self.jar)
        self.large_jar = os.path.join(self.files, "large.jar")
        fixtures.write_jar(self.large_jar, stored=5 << 20)
        self.bitmap = os.path.join(self.files, "splash.bmp")
        fixtures.write_bitmap(self.bitmap, SPLASH_SIZE[0], SPLASH_SIZE[1], SPLASH_RGB)
        self.signing = None

    def signing_key(self):
        if self.signing is None:
            self.signing = fixtures.make_signing_key(self.files)
        return self.signing

    def install_runtimes(self, s, reg_views):
        for home, kind in scenarios.INSTALLED_HOMES.items():
            # Each home's release file agrees with its registry key.
            version = next(v for _, v, h in scenarios.REGISTRY if (home + "\\").startswith(h + "\\"))
            self.lay_out_home(s, home, kind, version)
        lines = ["REGEDIT4", ""]
        keys = {"jre": r"SOFTWARE\JavaSoft\Java Runtime Environment",
                "jdk": r"SOFTWARE\JavaSoft\Java Development Kit"}
        for key, version, home in scenarios.REGISTRY:
            lines.append(r"[HKEY_LOCAL_MACHINE\%s\%s]" % (keys[key], version))
            lines.append('"JavaHome"="%s"' % home.replace("\\", "\\\\"))
            lines.append("")
        for view in reg_views:
            s.import_reg("\r\n".join(lines) + "\r\n", reg_view=view)

    def install_row_registry(self, s, row):
        """A row's own installs: the keys of DISCOVERY_KEYS deleted in both
        roots and views (the 32-bit view's HKLM keys by their Wow6432Node
        path), then the row's keys written (a REG_EXPAND_SZ for a
        scenarios.Expand home, else a REG_SZ; the file is UTF-16, so a home
        may hold any character), one import for each view named.
        HKCU's software keys are shared by both views, so nothing is deleted
        in the second import."""
        deleted = []
        for key in scenarios.DISCOVERY_KEYS:
            wow = key.replace("SOFTWARE\\", "SOFTWARE\\Wow6432Node\\", 1)
            deleted += [r"[-%s\%s]" % (root, k) for root, k in
                        ((scenarios.HKLM, key), (scenarios.HKLM, wow), (scenarios.HKCU, key))] + [""]
        for view in (64, 32):
            lines = ["Windows Registry Editor Version 5.00", ""] + (deleted if view == 64 else [])
            added = [(root, path, value, home) for root, v, path, value, home in row.registry if v == view]
            for root, path, value, home in added:
                if isinstance(home, scenarios.Expand):
                    data = ",".join("%02x" % b for b in (home + "\0").encode("utf-16-le"))
                    lines += [r"[%s\%s]" % (root, path), '"%s"=hex(2):%s' % (value, data), ""]
                else:
                    lines += [r"[%s\%s]" % (root, path), '"%s"="%s"' % (value, home.replace("\\", "\\\\")), ""]
            if view == 64 or added:
                s.import_reg("\r\n".join(lines) + "\r\n", reg_view=view)

    def lay_out_home(self, s, home, kind, version=standin.RELEASE_VERSION):
        standin.lay_out(s.win_to_unix(home), kind, self.runtime_dir, version, self.other_runtime_dir)

    def build_launcher(self, s, row):
        cfg_dir = os.path.join(self.files, row.name)
        os.makedirs(cfg_dir, exist_ok=True)
        config = os.path.join(cfg_dir, "tovemira.toml")
        jar = self.large_jar if row.large_jar else self.jar
        fixtures.write_config(config, jar, row.props, self.bitmap if row.splash_image else None)
        target = s.win_to_unix(row.launcher)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        fixtures.wrap(self.tovemira, config, self.console_stub if row.console else self.stub, target)
        if row.large_jar and (os.path.getsize(target) - os.path.getsize(jar)) % 65536:
            raise SystemExit("run_e2e: %s: the archive does not start on a 64 KiB boundary" % row.name)
        if row.overlong:
            fixtures.store_property(target, *row.overlong)
        for prop_id, text in row.stored:
            fixtures.store_property(target, prop_id, text)
        for type_id, res_id in row.dropped:
            fixtures.drop_resource(target, type_id, res_id)
        if getattr(row, "relocations_last", False):
            fixtures.relocations_last(target)
        for prop_id, rva, size in row.misplaced:
            fixtures.misplace_resource(target, prop_id, rva, size)
        if row.sign:
            shutil.copy(target, os.path.join(cfg_dir, "unsigned.exe"))
            fixtures.sign(self.tovemira, target, *self.signing_key())

    def lay_out(self, s, row):
        for d in ROW_DIRS:
            shutil.rmtree(s.win_to_unix(d), ignore_errors=True)
        for home, kind in row.homes.items():
            self.lay_out_home(s, home, kind)
        for path, content in row.files.items():
            p = s.win_to_unix(path)
            os.makedirs(os.path.dirname(p), exist_ok=True)
            with open(p, "wb") as f:
                f.write(content)
        if row.registry is not None:
            self.install_row_registry(s, row)
        self.build_launcher(s, row)

    # ------------------------------------------------------------ one row

    def run_row(self, s, row):
        self.lay_out(s, row)
        pages_before = len(s.pages())
        # A row with installs of its own sees JAVA_HOME only when it sets it.
        env = dict({"JAVA_HOME": ""} if row.registry is not None else {}, **row.env)
        if row.trace is not None:
            env["TOVEMIRA_TRACE"] = "C:\\e2e\\%s\\trace.txt" % row.name
        job = s.start_job(row.name, row.command_line(), control=row.java, cwd=row.cwd,
                          timeout_ms=self.launch_timeout * 1000, show=row.show, env=env, elevated=row.elevated,
                          console=row.console and console_job(row.console))
        during = getattr(row.check, "during", None)
        seen = during(self, s, row, job) if during else None
        result = job.wait(timeout=self.launch_timeout + 30)
        records = self.wait_for_runtimes(job, row)
        problems = []
        expect = problems.append

        if not result["created"]:
            raise (WineDidNotStart if result["error"] == WINE_PROCESS_SETUP_FAILED else Failed)(
                "the launcher did not start (error %d)" % result["error"])
        if result["elevated"] != int(row.elevated):
            expect("the launcher ran %s, expected %s" % (("elevated", "unelevated", "with an unknown token")[
                [1, 0, -1].index(result["elevated"])], "elevated" if row.elevated else "unelevated"))
        if result["timedout"]:
            expect("the launcher did not end within %ds" % self.launch_timeout)
        if result["exit"] != row.exit:
            expect("exit code %d, expected %d" % (result["exit"], row.exit))

        # Wine hands out process ids again: a dialog of an earlier row's
        # process may carry this one's id, so only those seen since it began.
        dialogs = [d for d in s.dialogs() if d["pid"] == result["pid"] and d["seen"] >= result["start"] - 1]
        got = [seen_as(d, row.dialogs[i] if i < len(row.dialogs) else None) for i, d in enumerate(dialogs)]
        if got != row.dialogs:
            expect("messages %s, expected %s" % (show_dialogs(got), show_dialogs(row.dialogs)))
        if any(d["icon"] for d in dialogs):
            expect("a message box shows an icon; the launcher's have none")

        pages = self.wait_for_pages(s, pages_before, row.pages)
        if len(pages) != row.pages or any(url != self.download_url for _, url in pages):
            expect("download page opened %s, expected %d time(s) %s" % (pages, row.pages, self.download_url))
        elif pages and dialogs and pages[0][0] < dialogs[-1]["pressed"]:
            expect("the download page opened before its message was closed")

        if row.runtime is None:
            if records:
                expect("the runtime was started: %s" % records[0].get("cmdline", b"").decode(CODEPAGE))
        else:
            if not records:
                expect("the runtime was not started")
            else:
                check_record(records[0], row.runtime, expect)
                if len(records) > 1:
                    expect("the runtime was started %d times" % len(records))

        if row.console:
            self.check_console(row, job, records, expect)
        if row.trace is not None:
            check_trace(row, job, expect)
        if row.check:
            row.check(self, s, row, job, result, records, seen, expect)
        return problems

    def wait_for_runtimes(self, job, row):
        """Records of every stand-in the launch started, once each has ended
        (so that none lingers into the next row). A row that expects no
        runtime still gives a wrongly started one a moment to show."""
        expected = 0 if row.runtime is None else 1
        deadline = time.time() + (self.launch_timeout / 4 if expected else 0.7)
        while True:
            records = job.runtime_records()
            if expected and len(records) >= expected and all("end" in r for r in records):
                return records
            if time.time() > deadline:
                return records
            time.sleep(0.2)

    def wait_for_pages(self, s, before, expected, timeout=10):
        """The pages opened since `before`. The shell hands the address to
        the browser without waiting, so an expected page is waited for; a
        page where none is expected is also caught at the end of the run."""
        deadline = time.time() + (timeout if expected else 0)
        while True:
            pages = s.pages()[before:]
            if len(pages) > expected or time.time() > deadline:
                return pages
            if expected and len(pages) == expected:
                return pages
            time.sleep(0.2)

    # ------------------------------------------------------------ the console's handles

    def check_console(self, row, job, records, expect):
        """What the console launcher's standard handles carried, the text on
        its console, and what the application's C runtime got."""
        c = row.console
        seen = {}
        for name in ("stdout", "stderr", "screen"):
            path = os.path.join(job.dir, name + ".txt")
            seen[name] = open(path, "rb").read() if os.path.exists(path) else None
        for name in ("stdout", "stderr"):
            want = getattr(c, name)
            if want is not None:
                want = want.replace(b"%(page)s", self.download_url.encode("ascii"))
                if seen[name] != want:
                    expect("standard %s %r, expected %r" % (name[3:], seen[name], want))
        if c.screen is not None:
            text = (seen["screen"] or b"").decode("utf-8", "replace")
            if c.screen not in text.splitlines():
                expect("the console shows %r, expected a line %r" % (text, c.screen))
        if c.args is not None and records:
            argc = int(records[0].get("jli.argc", b"0"))
            args = [records[0].get("jli.argv.%d" % i) for i in range(1, argc)]
            if args != c.args:
                expect("the arguments java.exe split %r, expected %r" % (args, c.args))
        if c.ctrl_c and records and records[0].get("ctrl") != b"0":
            expect("the application's handler saw no Ctrl+C (ctrl=%r)" % records[0].get("ctrl"))


def check_trace(row, job, expect):
    """The trace file of the row: absent for NO_TRACE, else holding lines
    that start with row.trace's, in that order."""
    path = os.path.join(job.dir, "trace.txt")
    if row.trace == scenarios.NO_TRACE:
        if os.path.exists(path):
            expect("a trace was written")
        return
    if not os.path.exists(path):
        expect("no trace was written")
        return
    with open(path, "rb") as f:
        lines = f.read().decode("utf-8").split("\r\n")
    at = 0
    for want in row.trace:
        while at < len(lines) and not lines[at].startswith(want):
            at += 1
        if at == len(lines):
            expect("the trace lacks (in order) %r; it holds:\n    %s" % (want, "\n    ".join(lines)))
            return
        at += 1


def console_job(console):
    """The runner's job lines for a console row's standard handles (see
    runner.c), file names relative to the scenario directory."""
    lines = {}
    if console.handles in ("file", "pipe"):
        lines.update(stdout="stdout.txt", stderr="stderr.txt", pipe="1" if console.handles == "pipe" else "0")
    else:
        lines.update(console="1", screen="screen.txt")
    if console.stdin is not None:
        lines["stdin"] = ("stdin.txt", console.stdin)
    if console.ctrl_c:
        lines["ctrlc"] = "ready"
    return lines


def seen_as(dialog, want):
    """A dialog's (caption, text) as the expectation is written: read wide
    when the expected text is a str, else its ANSI bytes."""
    if want is not None and isinstance(want[1], str):
        return dialog["wcaption"], dialog["wtext"]
    return dialog["caption"], dialog["text"]


def show_dialogs(dialogs):
    def text(t):
        return t if isinstance(t, str) else t.decode(CODEPAGE)
    return "[%s]" % ", ".join("%r: %r" % (text(c), text(t)) for c, t in dialogs)


def cached_download_url(host_build):
    """The address the build gave the launcher, from the host build's cache."""
    try:
        with open(os.path.join(host_build or "", "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith("TOVEMIRA_JAVA_DOWNLOAD_URL:"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    raise SystemExit("run_e2e: give --download-url (no host build cache to read it from)")


def ensure_packages(repo):
    missing = [t for t in ("Xvfb", "xauth", "xwd") if shutil.which(t) is None]
    if missing or not os.path.exists("/usr/lib/wine/wine64"):
        subprocess.run([os.path.join(repo, "scripts", "install-deps.sh"), "--e2e"], check=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--work", required=True, help="scratch directory (prefix, logs)")
    ap.add_argument("--windows-build", required=True, help="the x86_64 build directory")
    ap.add_argument("--host-build", help="the host build directory (for tools/tovemira)")
    ap.add_argument("--dist", default="", help="the dist directory (tovemira, the stub)")
    ap.add_argument("--stub-name", default="tovemira-launcher-x64.exe")
    ap.add_argument("--download-url", help="the address the launcher was built with (default: the host build's)")
    ap.add_argument("--runtime-dir", help="a Windows build's tests/e2e directory with the stand-in runtime's "
                    "files (default: the x86_64 build's)")
    ap.add_argument("--javaw", help="a file in that directory (its fake_javaw.exe): the same as --runtime-dir")
    ap.add_argument("--slow", action="store_true", help="allow for emulated processes (i686 under qemu)")
    ap.add_argument("--only", action="append", help="run only rows whose name starts with this")
    ap.add_argument("--list", action="store_true")
    args = ap.parse_args()
    args.dist = os.environ.get("TOVEMIRA_DIST_DIR") or args.dist

    rows = [r for r in scenarios.ROWS if not args.only or any(r.name.startswith(o) for o in args.only)]
    if args.list:
        print("\n".join(r.name for r in rows))
        return 0
    ensure_packages(os.path.dirname(os.path.dirname(HERE)))
    run = Run(args)
    run.prepare_files()
    t0 = time.time()
    failed = []
    boot_timeout = 300
    if args.slow or emulating_i386():
        # A new 64-bit prefix also sets up its 32-bit half, under emulation.
        print("e2e: 32-bit programs run under qemu here: the prefix takes minutes to set up")
        boot_timeout = 3600
    with WineSession(os.path.join(run.work, "wine"), run.helpers, log=print, boot_timeout=boot_timeout) as s:
        # An i686 launcher reads the registry's 32-bit view.
        run.install_runtimes(s, reg_views=[32] if fixtures.is_i386(run.stub) else [64])
        print("e2e: Wine ready on display %s in %.1fs" % (s.display, time.time() - t0), flush=True)
        for row in rows:
            t = time.time()
            try:
                try:
                    problems = run.run_row(s, row)
                except WineDidNotStart as e:
                    print("e2e: %s: %s, once more" % (row.name, e), flush=True)
                    problems = run.run_row(s, row)
            except Failed as e:
                problems = [str(e)]
            status = "ok" if not problems else "FAILED"
            print("e2e: %-40s %-6s %5.1fs" % (row.name, status, time.time() - t), flush=True)
            for p in problems:
                print("      - " + p, flush=True)
            if problems:
                failed.append(row.name)
        time.sleep(2)
        expected_pages = sum(r.pages for r in rows)
        if len(s.pages()) != expected_pages:
            print("e2e: the download page opened %d times in all, expected %d" % (len(s.pages()), expected_pages))
            failed.append("download-page-count")
    print("e2e: %d of %d scenarios passed in %.0fs" % (len(rows) - len(failed), len(rows), time.time() - t0))
    if failed:
        print("e2e: failed: " + ", ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
