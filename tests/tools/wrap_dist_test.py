#!/usr/bin/env python3
"""The built `tovemira wrap` refusing what would not work, and never harming a file.

    PYTHONPATH=tests wrap_dist_test.py TOVEMIRA DIST

Each bad input gets its message ("tovemira: error: FILE: CAUSE. FIX."), its
exit code (0 done, 1 problems, 2 usage, 3 file error) and leaves no file
behind; output targets that are not regular files are never replaced; an
interrupted wrap removes its temporary file; a JAR with ZIP64 end records
still runs under a real JVM once wrapped; --json output is always valid
UTF-8 JSON. DIST must hold tovemira-launcher.exe; javac and java must be on
the PATH.
"""
import json
import os
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

from harness import fixtures
from harness.pe import DIR_IMPORT, Pe

TOVEMIRA, DIST = (Path(a).resolve() for a in sys.argv[1:3])
del sys.argv[1:3]
STUB = DIST / "tovemira-launcher.exe"


def tovemira(*args, **kwargs):
    return fixtures.run_tool(TOVEMIRA, *args, **kwargs)


def patched_stub(path, characteristics=0, section_name=None, entry=None, imports=None):
    """The stub with the given fields changed: `entry` the entry point's RVA,
    or the name of the section it is moved to the start of; `imports` the
    import directory entry (rva, size)."""
    data = bytearray(STUB.read_bytes())
    pe = Pe(data)
    struct.pack_into("<H", data, pe.characteristics_at, pe.characteristics | characteristics)
    if section_name:
        data[pe.section_table:pe.section_table + 8] = section_name.ljust(8, b"\0")
    if isinstance(entry, str):
        entry = next(s["va"] for s in pe.sections if s["name"] == entry)
    if entry is not None:
        struct.pack_into("<I", data, pe.size_of_image_at - 56 + 16, entry)   # AddressOfEntryPoint
    if imports is not None:
        struct.pack_into("<II", data, pe.directory_at(DIR_IMPORT), *imports)
    path.write_bytes(bytes(data))


class Refusals(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not STUB.is_file():
            raise AssertionError(f"{STUB} is missing: run make first")
        cls.tmp = tempfile.TemporaryDirectory(prefix="tovemira-refusal-")
        cls.dir = Path(cls.tmp.name)
        (cls.dir / "Main.java").write_text(
            'public class Main { public static void main(String[] a) { System.out.println("main ran"); } }\n')
        subprocess.run(["javac", "--release", "8", "-nowarn", "-d", cls.dir, cls.dir / "Main.java"], check=True)
        cls.main_class = (cls.dir / "Main.class").read_bytes()

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def setUp(self):
        self.work = Path(tempfile.mkdtemp(dir=self.dir))
        fixtures.write_stored_jar(self.work / "app.jar", [("Main.class", self.main_class)])
        fixtures.write_bitmap(self.work / "splash.bmp", 8, 8)

    def config(self, text, name=None):
        self.configs = getattr(self, "configs", 0) + 1
        path = self.work / (name or f"app{self.configs}.toml")
        path.write_text('jar = "app.jar"\n' + text, encoding="utf-8")
        return path

    def expect_refusal(self, args, code, *fragments):
        before = sorted(os.listdir(self.work))
        result = tovemira(*args)
        stderr = result.stderr.decode()
        self.assertEqual(result.returncode, code, stderr)
        self.assertTrue(stderr.startswith("tovemira: error: "), stderr)
        for fragment in fragments:
            self.assertIn(fragment, stderr)
        self.assertNotIn("18446744073709551615", stderr)
        self.assertEqual(sorted(os.listdir(self.work)), before, "a file was left behind")
        return stderr

    def test_bad_inputs_are_refused_with_message_and_exit_code(self):
        w = self.work
        patched_stub(w / "dll.exe", characteristics=0x2000)
        patched_stub(w / "unstripped.exe", section_name=b"/4")
        patched_stub(w / "imports-outside.exe", imports=(0x50000000, 40))
        patched_stub(w / "no-imports.exe", imports=(0, 0))
        patched_stub(w / "data-entry.exe", entry=".idata")
        fixtures.write_bitmap(w / "past-end.bmp", 8, 8, offset=10_000)
        fixtures.write_bitmap(w / "into-header.bmp", 8, 8, offset=20)
        fixtures.write_bitmap(w / "rle.bmp", 8, 8, compression=1)
        fixtures.write_stored_jar(w / "no-main.jar", [], manifest=b"Manifest-Version: 1.0\r\n\r\n")
        ok = 'min_version = "1.8"\n'
        splash = '[splash]\non = true\nimage = "splash.bmp"\ntimeout = '
        cases = [
            ("missing config", ["wrap", w / "missing.toml"], 3, ["missing.toml: no such file"]),
            ("missing default stub", ["wrap", self.config(ok)], 3,
             ["tovemira-launcher.exe: the stub does not exist", "--stub"]),
            ("missing jar", ["wrap", self.config(ok), "--jar", w / "gone.jar"], 3,
             ["gone.jar: the jar does not exist", "--jar"]),
            ("a DLL as stub", ["wrap", self.config(ok), "--stub", w / "dll.exe"], 1, ["dll.exe: a DLL, not a program"]),
            ("an unstripped stub", ["wrap", self.config(ok), "--stub", w / "unstripped.exe"], 1,
             ["unstripped.exe: section \"/4\"", "strip"]),
            ("a stub whose imports lie outside it", ["wrap", self.config(ok), "--stub", w / "imports-outside.exe"], 1,
             ["imports-outside.exe: the import directory at 0x50000000 runs outside the mapped image"]),
            ("a stub that imports nothing", ["wrap", self.config(ok), "--stub", w / "no-imports.exe"], 1,
             ["no-imports.exe: it imports no DLL"]),
            ("a stub starting in its data", ["wrap", self.config(ok), "--stub", w / "data-entry.exe"], 1,
             ["data-entry.exe: the entry point 0x", "lies in section \".idata\", which is not executable"]),
            ("pixels past the end", ["wrap", self.config(ok + splash + "5\n")], 1,
             []),  # replaced below: the config names splash.bmp
            ("time-out 0", ["wrap", self.config(ok + splash + "0\n")], 1, ["\"0\" is read as 0, outside 1 to 900"]),
            ("time-out 901", ["wrap", self.config(ok + splash + "901\n")], 1, ["read as 901"]),
            ("time-out -1", ["wrap", self.config(ok + splash + "-1\n")], 1, ["read as -1"]),
            ("time-out abc", ["wrap", self.config(ok + splash + '"abc"\n')], 1, ["\"abc\" is read as 0"]),
            ("no runtime", ["wrap", self.config('error_title = "x"\n')], 1, ["neither runtime_dir nor min_version"]),
            ("window upside down", ["wrap", self.config('min_version = "1.8"\nmax_version = "1.7"\n')], 1,
             ["max_version (3) \"1.7\" is below min_version (2) \"1.8\""]),
            ("flag TRUE", ["wrap", self.config(ok + 'wait = "TRUE"\n')], 1, ["wait (11): the flag is \"TRUE\""]),
            ("flag yes", ["wrap", self.config(ok + 'process_alias = "yes"\n')], 1, ["the flag is \"yes\""]),
            ("runtime_dir of 259", ["wrap", self.config(f'runtime_dir = "{"r" * 259}"\n')], 1,
             ["leaves no room for the directory"]),
            ("NUL in a path", ["wrap", self.config(ok.replace("1.8", "1.8") + 'icon = "a\\u0000b.ico"\n')], 1,
             ["icon: must not contain a NUL character"]),
            ("missing output directory", ["wrap", self.config(ok), "-o", w / "no" / "out.exe"], 3,
             ["the directory", "does not exist. Create it or choose another output with -o"]),
            ("unknown command", ["frob", "x"], 2, ["unknown command \"frob\""]),
            ("no command", [], 2, ["Run tovemira --help"]),
            ("unknown option", ["check", w / "app.jar", "--frob"], 2, ["--frob", "Run tovemira --help"]),
            ("a JAR without Main-Class", ["wrap", self.config(ok), "--jar", w / "no-main.jar"], 1,
             ["no-main.jar: the manifest has no Main-Class", "--jar"]),
            ("inspect of a missing file", ["inspect", w / "gone.exe"], 3, ["gone.exe: no such file"]),
            ("inspect of a JAR", ["inspect", w / "app.jar"], 1, ["app.jar: not a Windows executable"]),
        ]
        bitmaps = [("pixels past the end", "past-end.bmp", "the pixel offset 10000 lies at or past the end"),
                   ("pixels inside the header", "into-header.bmp", "the pixel offset 20 points into the header"),
                   ("RLE at 24 bits", "rle.bmp", "compression 1 with 24 bits per pixel")]
        cases = [c for c in cases if c[0] != "pixels past the end"]
        for what, name, fragment in bitmaps:
            config = self.config(ok + f'[splash]\non = true\nimage = "{name}"\ntimeout = 5\n', name=f"{name}.toml")
            cases.append((what, ["wrap", config, "--stub", STUB], 1, [f"{name}: {fragment}", "[splash]"]))
        for what, args, code, fragments in cases:
            with self.subTest(what):
                if args and args[0] == "wrap" and "--stub" not in args and what != "missing default stub":
                    args = args + ["--stub", STUB]
                if args and args[0] == "wrap" and "-o" not in args:
                    args = args + ["-o", self.work / "out.exe"]
                if what == "missing default stub":
                    # a copy of tovemira alone in a directory: no stub beside it
                    alone = self.dir / "alone"
                    alone.mkdir(exist_ok=True)
                    (alone / "tovemira").write_bytes(TOVEMIRA.read_bytes())
                    (alone / "tovemira").chmod(0o755)
                    before = sorted(os.listdir(self.work))
                    result = fixtures.run_tool(alone / "tovemira", *args)
                    self.assertEqual(result.returncode, code)
                    for fragment in fragments:
                        self.assertIn(fragment, result.stderr.decode())
                    self.assertEqual(sorted(os.listdir(self.work)), before)
                    continue
                self.expect_refusal(args, code, *fragments)

    def test_output_targets_that_are_not_regular_files_are_never_replaced(self):
        w = self.work
        config = self.config('min_version = "1.8"\n')
        (w / "real.exe").write_bytes(b"keep")
        os.symlink(w / "real.exe", w / "link.exe")
        os.mkfifo(w / "fifo.exe")
        (w / "dir.exe").mkdir()
        targets = [("link.exe", "a symbolic link"), ("fifo.exe", "a FIFO"), ("dir.exe", "a directory")]
        if os.geteuid() == 0:
            os.mknod(w / "null.exe", stat.S_IFCHR | 0o666, os.makedev(1, 3))
            targets.append(("null.exe", "a device"))
        for name, kind in targets:
            with self.subTest(name):
                mode = os.lstat(w / name).st_mode
                self.expect_refusal(["wrap", config, "--stub", STUB, "-o", w / name], 3,
                                    f"{name}: the output is {kind}", "Choose another output with -o")
                self.assertEqual(os.lstat(w / name).st_mode, mode)
        self.assertEqual((w / "real.exe").read_bytes(), b"keep")

    def test_new_output_honours_the_umask_and_an_existing_one_keeps_its_mode(self):
        config = self.config('min_version = "1.8"\n')
        for umask, expected in ((0o022, 0o755), (0o077, 0o700)):
            with self.subTest(umask=oct(umask)):
                out = self.work / f"new-{umask:o}.exe"
                old = os.umask(umask)
                try:
                    result = tovemira("wrap", config, "--stub", STUB, "-o", out)
                finally:
                    os.umask(old)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(stat.S_IMODE(out.stat().st_mode), expected)
        out = self.work / "existing.exe"
        out.write_bytes(b"old")
        out.chmod(0o640)
        self.assertEqual(tovemira("wrap", config, "--stub", STUB, "-o", out).returncode, 0)
        self.assertEqual(stat.S_IMODE(out.stat().st_mode), 0o640)
        self.assertNotEqual(out.read_bytes(), b"old")

    def test_an_interrupted_wrap_leaves_no_temporary_file(self):
        # A large JAR (sparse: one stored entry of zeros) keeps the copy busy
        # long enough to stop the process while its temporary file exists.
        big = self.work / "big.jar"
        size = 768 << 20
        name = b"zeros.bin"
        with open(big, "wb") as f:
            f.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, 10, 0, 0, 0, 0, 0, size, size, len(name), 0) + name)
            f.seek(size, os.SEEK_CUR)
            start = f.tell()
            central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 10, 0, 0, 0, 0, 0, size, size,
                                  len(name), 0, 0, 0, 0, 0, 0) + name
            f.write(central + struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), start, 0))
        config = self.config('min_version = "1.8"\n').read_text().replace("app.jar", "big.jar")
        (self.work / "big.toml").write_text(config)
        for sig in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=sig.name):
                before = set(os.listdir(self.work))
                process = subprocess.Popen([str(TOVEMIRA), "wrap", str(self.work / "big.toml"), "--stub", str(STUB),
                                            "-o", str(self.work / "big.exe")], stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)
                caught = False
                deadline = time.monotonic() + 60
                while process.poll() is None and time.monotonic() < deadline:
                    if any(n.startswith(".big.exe.") for n in os.listdir(self.work)):
                        process.send_signal(signal.SIGSTOP)
                        caught = any(n.startswith(".big.exe.") for n in os.listdir(self.work))
                        process.send_signal(sig)
                        process.send_signal(signal.SIGCONT)
                        break
                process.wait(timeout=60)
                if not caught:
                    self.skipTest("the wrap finished before it could be interrupted")
                self.assertEqual(process.returncode, -sig)
                self.assertEqual(set(os.listdir(self.work)), before)

    def test_a_zip64_jar_still_runs_under_java_once_wrapped(self):
        w = self.work
        entries = [("Main.class", self.main_class)] + [(f"d/{i}", b"") for i in range(70_000)]
        fixtures.write_stored_jar(w / "fat.jar", entries, zip64=True)
        self.assertEqual(subprocess.run(["java", "-jar", w / "fat.jar"], capture_output=True, text=True).stdout,
                         "main ran\n")
        config = self.config('min_version = "1.8"\n').read_text().replace("app.jar", "fat.jar")
        (w / "fat.toml").write_text(config)
        out = w / "fat.exe"
        result = tovemira("wrap", w / "fat.toml", "--stub", STUB, "-o", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        run = subprocess.run(["java", "-jar", out], capture_output=True, text=True)
        self.assertEqual((run.returncode, run.stdout), (0, "main ran\n"), run.stderr)
        check = tovemira("check", out)
        self.assertEqual(check.returncode, 0, check.stdout)
        report = json.loads(tovemira("inspect", "--json", out).stdout)
        self.assertEqual(report["archive"]["entries"], 70_002)

        # The archive appended with no change at all: java cannot open it,
        # and check says so.
        image_end = report["image_end"]
        unchanged = w / "unchanged.exe"
        unchanged.write_bytes(out.read_bytes()[:image_end] + (w / "fat.jar").read_bytes())
        self.assertNotEqual(subprocess.run(["java", "-jar", unchanged], capture_output=True).returncode, 0)
        check = tovemira("check", unchanged)
        self.assertEqual(check.returncode, 1)
        self.assertIn("the ZIP64 end record is not where its locator says", check.stdout.decode())

    def test_unicode_stores_utf8_declares_the_code_page_and_check_holds_both_together(self):
        w = self.work
        title = "Relat\u00f3rios \u65e5\u672c"
        out = w / "uni.exe"
        result = tovemira("wrap", self.config(f'min_version = "1.8"\nerror_title = "{title}"\n'), "--stub", STUB,
                          "-o", out, "--set", "unicode=true")
        self.assertEqual(result.returncode, 0, result.stderr)
        report = json.loads(tovemira("inspect", "--json", out).stdout)
        self.assertEqual(report["properties"]["error_title"], title)
        self.assertEqual(report["properties"]["unicode"], "true")
        self.assertEqual(report["manifest"]["active_code_page"], "UTF-8")
        self.assertTrue(report["manifest"]["packager_default"])
        self.assertIn(title.encode("utf-8") + b"\0", out.read_bytes())
        self.assertIn("activeCodePage UTF-8", tovemira("inspect", out).stdout.decode())
        check = tovemira("check", out)
        self.assertEqual(check.returncode, 0, check.stdout)

        # The flag taken out again: the manifest's code page is left alone, and check says so.
        bare = w / "bare.exe"
        data = out.read_bytes()
        bare.write_bytes(data)
        fixtures.store_property(str(bare), 17, b"false")
        check = tovemira("check", bare)
        self.assertEqual(check.returncode, 1, check.stdout)
        self.assertIn("Windows-1252 texts would be read as UTF-8", check.stdout.decode())

    def test_json_is_valid_utf8_for_every_input(self):
        w = self.work
        fixtures.write_stored_jar(w / "odd.jar", [("Main.class", self.main_class)],
                  manifest=b"Manifest-Version: 1.0\r\nMain-Class: M\xffain\xc3\r\n\r\n")
        config = self.config('min_version = "1.8"\n').read_text().replace("app.jar", "odd.jar")
        (w / "odd.toml").write_text(config)
        odd_name = os.fsencode(str(w)) + b"/odd-\xfe.exe"
        self.assertEqual(tovemira("wrap", w / "odd.toml", "--stub", STUB, "-o", os.fsdecode(odd_name)).returncode, 0)
        data = bytearray(Path(os.fsdecode(odd_name)).read_bytes())
        table = Pe(data).section_table
        data[table:table + 8] = b".t\x80\xff\"\\\n\x01"
        (w / "section.exe").write_bytes(bytes(data))
        (w / "text.exe").write_bytes(b"not a launcher")
        for name, args, code in [
            ("odd bytes in the Main-Class and the file name", [os.fsdecode(odd_name)], 0),
            ("odd bytes in a section name", [w / "section.exe"], None),
            ("no such file", [w / "gone.exe"], 3),
            ("not a PE image", [w / "text.exe"], 1),
        ]:
            for command in ("inspect", "check"):
                with self.subTest(name, command=command):
                    result = tovemira(command, "--json", *args)
                    report = json.loads(result.stdout.decode("utf-8", errors="strict"))
                    if code is not None:
                        self.assertEqual(result.returncode, code)
                    if code == 3 or code == 1 and "text" in str(args[0]):
                        self.assertIn("error", report)
                        self.assertEqual(report["exit_code"], result.returncode)
        report = json.loads(tovemira("inspect", "--json", os.fsdecode(odd_name)).stdout.decode())
        self.assertEqual(report["archive"]["main_class"], "M\u00ffain\u00c3")


if __name__ == "__main__":
    unittest.main(verbosity=2)
