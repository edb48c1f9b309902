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
from scenarios import Row

HERE = os.path.dirname(os.path.abspath(__file__))

SPLASH_SIZE = (200, 120)
SPLASH_RGB = (255, 0, 255)
LAUNCH_TIMEOUT = 60
# WinVerifyTrust results: no signature, a file changed after signing, and a
# sound signature whose self-made root Windows does not trust.
TRUST_E_NOSIGNATURE = 0x800B0100
TRUST_E_BAD_DIGEST = 0x80096010
CERT_E_UNTRUSTEDROOT = 0x800B0109
WS_VISIBLE = 0x10000000
WS_EX_TOOLWINDOW = 0x80
WS_EX_APPWINDOW = 0x40000
# Top directories the rows lay out; each row starts without them.
ROW_DIRS = [r"C:\Apps", r"C:\Program Files\My Tool", scenarios.POLISH_HOME] + scenarios.DISCOVERY_DIRS


class Failed(Exception):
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
        job = s.start_job(row.name, row.command_line(), control=row.java, cwd=row.cwd,
                          timeout_ms=self.launch_timeout * 1000, show=row.show, env=env, elevated=row.elevated,
                          console=row.console and console_job(row.console))
        during = getattr(self, "during_" + row.check, None) if row.check else None
        seen = during(s, row, job) if during else None
        result = job.wait(timeout=self.launch_timeout + 30)
        records = self.wait_for_runtimes(job, row)
        problems = []
        expect = problems.append

        if not result["created"]:
            raise Failed("the launcher did not start (error %d)" % result["error"])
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
        if row.check:
            getattr(self, "check_" + row.check)(s, row, job, result, records, seen, expect)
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

    # ------------------------------------------------------------ further checks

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

    def check_short_paths(self, s, row, job, result, records, seen, expect):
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

    def check_ends_with_app(self, s, row, job, result, records, seen, expect):
        if records and "end" in records[0]:
            lag = result["end"] - records[0]["end"]
            if not 0 <= lag <= 2.5:
                expect("the launcher ended %.1fs after the application, expected within 2s" % lag)

    def check_app_runs_on(self, s, row, job, result, records, seen, expect):
        if records and records[0].get("end", 0) <= result["end"]:
            expect("the application did not run on after the launcher had ended")

    def check_in_process(self, s, row, job, result, records, seen, expect):
        """JLI_Launch ran in the launcher's own process, on a thread of its
        own, with javaw.exe's flags and the runtime that was resolved."""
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
        argv = jli_argv(rec)
        if argv[:1] != [row.launcher.encode(CODEPAGE)]:
            expect("argv[0] %r, expected the launcher's path" % argv[:1])
        if "jli.error" in rec:
            expect("the stand-in jli.dll failed: %r" % rec["jli.error"])

    def check_in_process_argv(self, s, row, job, result, records, seen, expect):
        """The exact argv, and the same words as the runtime's own javaw.exe
        takes from the spawned start's line: the same launcher wrapped
        without in_process, started again with the same tail."""
        self.check_in_process(s, row, job, result, records, seen, expect)
        if not records:
            return
        argv = [a.decode(CODEPAGE) for a in jli_argv(records[0])]
        if argv != scenarios.INPROC_ARGV:
            expect("in-process argv %r, expected %r" % (argv, scenarios.INPROC_ARGV))
        twin = Row(row.name + "-spawned", props={k: v for k, v in row.props.items() if k != "in_process"},
                   launcher=row.launcher, homes=row.homes, tail=row.tail, exit=0, runtime=row.runtime)
        self.build_launcher(s, twin)
        spawned = s.start_job(twin.name, twin.command_line(), cwd=row.cwd, timeout_ms=self.launch_timeout * 1000)
        spawned.wait(timeout=self.launch_timeout + 30)
        recs = self.wait_for_runtimes(spawned, twin)
        if not recs or recs[0].get("pid") == records[0].get("pid"):
            expect("the spawned twin did not start the runtime's javaw.exe")
            return
        words = [a.decode(CODEPAGE) for a in jli_argv(recs[0])]
        if words[1:] != argv[1:]:
            expect("javaw.exe's argv %r differs from the in-process one %r" % (words[1:], argv[1:]))

    def during_in_process_splash(self, s, row, job):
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

    def check_in_process_splash(self, s, row, job, result, records, shots, expect):
        self.check_in_process(s, row, job, result, records, shots, expect)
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

    def check_no_alias_dir(self, s, row, job, result, records, seen, expect):
        if os.path.exists(s.win_to_unix(scenarios.JRE + r"\tovemira-tmp")):
            expect("an alias directory was made although the flag is not exactly true")

    def check_alias_clean_up(self, s, row, job, result, records, seen, expect):
        alias_dir = s.win_to_unix(scenarios.JRE + r"\tovemira-tmp")
        names = sorted(os.listdir(alias_dir))
        if names != ["notes.txt", "tool.exe"]:
            expect("alias directory holds %s, expected notes.txt and tool.exe" % names)
        javaw = s.win_to_unix(scenarios.JRE + r"\bin\javaw.exe")
        copy = os.path.join(alias_dir, "tool.exe")
        if os.path.exists(copy) and open(copy, "rb").read() != open(javaw, "rb").read():
            expect("the alias file is not a copy of javaw.exe")

    def check_alias_today(self, s, row, job, result, records, seen, expect):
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

    def check_signature(self, s, row, job, result, records, seen, expect):
        """WinVerifyTrust on the launcher unsigned, signed, and signed with
        one byte of its JAR changed."""
        signed = s.win_to_unix(row.launcher)
        data = bytearray(open(signed, "rb").read())
        archive = data.index(b"PK\x03\x04")
        data[archive + 40] ^= 0x01
        files = {"unsigned": open(os.path.join(self.files, row.name, "unsigned.exe"), "rb").read(),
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

    def check_version_block(self, s, row, job, result, records, seen, expect):
        """What GetFileVersionInfo and VerQueryValue give back under Wine."""
        reader = s.win_to_unix(r"C:\e2e\version_read.exe")
        shutil.copy(os.path.join(self.helpers, "version_read.exe"), reader)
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

    def during_alias_second_launch(self, s, row, job):
        """Starts the same launcher again while the first application still
        runs from the alias file."""
        deadline = time.time() + 20
        while not job.runtime_records() and time.time() < deadline:
            time.sleep(0.2)
        second = s.start_job(row.name + "-again", row.command_line(), control=row.java, cwd=row.cwd)
        return second

    def check_alias_second_launch(self, s, row, job, result, records, second, expect):
        r2 = second.wait(timeout=self.launch_timeout)
        again = self.wait_for_runtimes(second, row)
        if r2["exit"] != 0 or not again:
            expect("second launch: exit %d, %d runtime(s) started" % (r2["exit"], len(again)))
            return
        check_record(again[0], row.runtime, lambda m: expect("second launch: " + m))
        if records and not again[0]["start"] < records[0].get("end", 0):
            expect("the second application did not start while the first still ran")
        if row.homes[scenarios.JRE] == standin.JAVAW:
            for rec in records[:1] + again[:1]:
                check_runtime_files(rec, scenarios.JRE, expect)

    def during_splash_closed_by_window(self, s, row, job):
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

    def check_splash_closed_by_window(self, s, row, job, result, records, shot, expect):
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

    def check_splash_never_visible(self, s, row, job, result, records, seen, expect):
        states = [w for w in s.static_windows() if w["pid"] == result["pid"]]
        if not states:
            expect("the watcher never saw the splash window")
        elif any(w["style"] & WS_VISIBLE for w in states):
            expect("the splash showed although the launcher was started hidden")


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


def jli_argv(rec):
    """The argv JLI_Launch was given, as bytes."""
    count = int(rec.get("jli.argc", b"0"))
    return [rec.get("jli.argv.%d" % i, b"") for i in range(count)]


def check_record(rec, want, expect):
    path = rec.get("path", b"").decode(CODEPAGE)
    if want["path"] is not None and path.lower().replace("/", "\\") != want["path"].lower():
        expect("runtime program %r, expected %r" % (path, want["path"]))
    cmdline = rec.get("cmdline", b"")
    if want["cmdline"] is not None and cmdline != want["cmdline"].encode(CODEPAGE):
        expect("runtime command line %r, expected %r" % (cmdline.decode(CODEPAGE), want["cmdline"]))
    cwd = rec.get("cwd", b"").decode(CODEPAGE).rstrip("\\")
    if cwd.lower() != want["cwd"].lower():
        expect("runtime working directory %r, expected %r" % (cwd, want["cwd"]))


def check_runtime_files(rec, home, expect):
    """An alias started on a runtime of today's shape ran on the alias
    directory's jli.dll, which settled on the runtime's own home."""
    want = {"jli.path": home + r"\tovemira-tmp\jli.dll", "jli.jre": home}
    for key, path in want.items():
        got = rec.get(key, b"").decode(CODEPAGE).replace("/", "\\")
        if got.lower() != path.lower():
            expect("%s %r, expected %r" % (key, got, path))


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
