#!/usr/bin/env python3
"""The Windows build of the packager, dist/tovemira.exe, under 64-bit Wine:
it wraps the sample into a launcher byte-identical to the Linux build's,
from the sample's config and with no config at all, replaces an existing
output, inspects a launcher as the Linux build does, and names a Windows
device given as a file as the device it is.

    PYTHONPATH=tests packager_wine.py --work DIR --windows-build X64_BUILD --dist DIST --source SOURCE
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from harness.wine_session import WineSession, emulating_i386

ARGS = None
PKG = r"C:\pkg"
SRC = r"C:\src"
NO_CONFIG = ["--set", r"icon=resources\sample.ico", "--set", "min_version=1.4.2",
             "--set", "error_title=Tovemira Sample", "--set", "runtime.search=legacy"]


class WindowsPackager(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for name in ("tovemira.exe", "tovemira", "tovemira-launcher.exe", "sample.jar"):
            if not os.path.isfile(os.path.join(ARGS.dist, name)):
                raise AssertionError("%s is missing from %s: run make first" % (name, ARGS.dist))
        cls.tmp = tempfile.TemporaryDirectory(prefix="tovemira-wine-packager-")
        # With 32-bit programs emulated, a new prefix sets up its 32-bit half slowly.
        cls.session = WineSession(ARGS.work, os.path.join(ARGS.windows_build, "tests", "e2e"),
                                  boot_timeout=3600 if emulating_i386() else 300)
        cls.session.__enter__()
        try:
            cls.lay_out()
        except BaseException:
            cls.session.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.session.close()
        cls.tmp.cleanup()

    @classmethod
    def lay_out(cls):
        s = cls.session
        pkg, src = s.win_to_unix(PKG), s.win_to_unix(SRC)
        os.makedirs(os.path.join(pkg, "out"), exist_ok=True)
        for name in ("tovemira.exe", "tovemira-launcher.exe", "sample.jar"):
            shutil.copy(os.path.join(ARGS.dist, name), pkg)
        for rel in ("examples/sample/tovemira.toml", "resources/sample.ico"):
            os.makedirs(os.path.dirname(os.path.join(src, rel)), exist_ok=True)
            shutil.copy(os.path.join(ARGS.source, rel), os.path.join(src, rel))

    def windows(self, *args, cwd=PKG):
        """Runs tovemira.exe to its end: (exit code, stdout, stderr), the
        output through files, never a pipe Wine's services could inherit."""
        out, err = (os.path.join(self.tmp.name, n) for n in ("stdout", "stderr"))
        with open(out, "wb") as o, open(err, "wb") as e:
            code = subprocess.run([self.session.wine, PKG + r"\tovemira.exe", *args], env=self.session.env,
                                  cwd=self.session.win_to_unix(cwd), stdin=subprocess.DEVNULL, stdout=o, stderr=e,
                                  timeout=120).returncode
        with open(out, "rb") as o, open(err, "rb") as e:
            return code, o.read().decode("utf-8", "replace"), e.read().decode("utf-8", "replace")

    def linux(self, *args, cwd=None):
        result = subprocess.run([os.path.join(ARGS.dist, "tovemira"), *args], capture_output=True, text=True, cwd=cwd)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def windows_ok(self, *args, cwd=PKG):
        code, out, err = self.windows(*args, cwd=cwd)
        self.assertEqual(code, 0, out + err)
        return out

    def pkg_file(self, name):
        with open(os.path.join(self.session.win_to_unix(PKG), name), "rb") as f:
            return f.read()

    def linux_wrap_of_the_sample(self):
        out = os.path.join(self.tmp.name, "linux.exe")
        self.linux("wrap", os.path.join(ARGS.source, "examples/sample/tovemira.toml"),
                   "--stub", os.path.join(ARGS.dist, "tovemira-launcher.exe"),
                   "--jar", os.path.join(ARGS.dist, "sample.jar"), "-o", out)
        with open(out, "rb") as f:
            return f.read()

    def test_wrap_of_the_sample_is_byte_identical_and_replaces_its_output(self):
        expected = self.linux_wrap_of_the_sample()
        args = ["wrap", SRC + r"\examples\sample\tovemira.toml", "--stub", PKG + r"\tovemira-launcher.exe",
                "--jar", PKG + r"\sample.jar", "-o", PKG + r"\out\sample.exe"]
        self.assertIn("tovemira: wrote", self.windows_ok(*args))
        self.assertEqual(self.pkg_file(r"out/sample.exe"), expected)
        self.windows_ok(*args)   # over the existing file
        self.assertEqual(self.pkg_file(r"out/sample.exe"), expected)
        self.assertEqual([n for n in os.listdir(os.path.join(self.session.win_to_unix(PKG), "out")) if n.endswith(".tmp")], [],
                         "no temporary file is left")

    def test_no_config_wrap_takes_the_stub_beside_the_tool(self):
        expected = self.linux_wrap_of_the_sample()
        self.windows_ok("wrap", "--jar", PKG + r"\sample.jar", "-o", PKG + r"\out\no-config.exe", *NO_CONFIG, cwd=SRC)
        self.assertEqual(self.pkg_file(r"out/no-config.exe"), expected)

    def test_inspect_agrees_with_the_linux_build(self):
        path = os.path.join(self.session.win_to_unix(PKG), "sample.exe")
        shutil.copy(os.path.join(ARGS.dist, "sample.exe"), path)
        ours = json.loads(self.windows_ok("inspect", "--json", PKG + r"\sample.exe"))
        theirs = json.loads(self.linux("inspect", "--json", path))
        del ours["file"], theirs["file"]
        self.assertEqual(ours, theirs)

    def test_version_and_a_bad_input(self):
        out = self.windows_ok("--version")
        self.assertRegex(out, r"^tovemira \d+\.\d+\.\d+")
        self.assertIn(r"stub: C:\pkg\tovemira-launcher.exe (i386, ", out)
        code, _, err = self.windows("wrap", "--jar", PKG + r"\sample.jar", "-o", PKG + r"\out\bad.exe",
                                    "--set", "bogus=1")
        self.assertEqual(code, 1)
        self.assertIn("tovemira: error: --set bogus: unknown key", err)

    def test_windows_device_names_are_named_as_devices(self):
        for name in ("NUL", "CON.exe", "com1"):
            with self.subTest(output=name):
                code, _, err = self.windows("wrap", "--jar", PKG + r"\sample.jar", "-o", PKG + "\\out\\" + name,
                                            *NO_CONFIG, cwd=SRC)
                self.assertEqual(code, 3, err)
                self.assertIn("is the name of a Windows device", err)
                self.assertNotIn("permissions", err)
        code, _, err = self.windows("wrap", "--jar", "NUL", "-o", PKG + r"\out\device.exe", *NO_CONFIG, cwd=SRC)
        self.assertEqual(code, 3, err)
        self.assertIn("NUL: is the Windows device NUL, not a regular file", err)
        self.assertFalse(os.path.exists(os.path.join(self.session.win_to_unix(PKG), "out", "device.exe")))

    # Names and texts in three scripts: Latin-1, Cyrillic and Japanese.
    NON_ASCII_DIR = "Pr\u00fcfung \u0416\u0443\u0440\u043d\u0430\u043b \u65e5\u672c"
    NON_ASCII_SETTINGS = ["--set", "error_title=Caf\u00e9 \u00c4rger", "--set", "version.product_name=\u0416\u0443\u0440\u043d\u0430\u043b",
                          "--set", "version.description=\u65e5\u672c\u8a9e\u306e\u30a2\u30d7\u30ea",
                          "--set", "messages.no_runtime=Java \u304c\u898b\u3064\u304b\u308a\u307e\u305b\u3093"]

    def test_non_ascii_arguments_and_paths_arrive_as_typed(self):
        d = self.NON_ASCII_DIR
        unix_dir = os.path.join(self.session.win_to_unix(PKG), d)
        os.makedirs(unix_dir, exist_ok=True)
        jar = "\u00e4pp-\u0436-\u65e5.jar"
        shutil.copy(os.path.join(ARGS.dist, "sample.jar"), os.path.join(unix_dir, jar))
        win_dir = PKG + "\\" + d
        # The Linux tool, from the same inputs.
        linux_out = os.path.join(self.tmp.name, "\u00e4pp-linux.exe")
        self.linux("wrap", "--jar", os.path.join(unix_dir, jar), "--stub", os.path.join(ARGS.dist, "tovemira-launcher.exe"),
                   "-o", linux_out, *[a.replace("\\", "/") for a in NO_CONFIG], *self.NON_ASCII_SETTINGS,
                   cwd=self.session.win_to_unix(SRC))
        out = self.windows_ok("wrap", "--jar", win_dir + "\\" + jar, "--stub", PKG + r"\tovemira-launcher.exe",
                              "-o", win_dir + "\\\u00e4pp \u65e5.exe", *NO_CONFIG, *self.NON_ASCII_SETTINGS, cwd=SRC)
        self.assertIn("\u00e4pp \u65e5.exe", out)
        with open(os.path.join(unix_dir, "\u00e4pp \u65e5.exe"), "rb") as f, open(linux_out, "rb") as g:
            self.assertEqual(f.read(), g.read(), "byte-identical to the Linux tool's")
        # inspect and check name the file as typed, in valid JSON.
        report = json.loads(self.windows_ok("inspect", "--json", win_dir + "\\\u00e4pp \u65e5.exe"))
        self.assertEqual(report["file"], win_dir + "\\\u00e4pp \u65e5.exe")
        self.assertEqual(report["properties"]["error_title"], "Caf\u00e9 \u00c4rger")
        check = json.loads(self.windows_ok("check", "--json", win_dir + "\\\u00e4pp \u65e5.exe"))
        self.assertEqual(check["file"], win_dir + "\\\u00e4pp \u65e5.exe")
        # A text the launcher's code page cannot hold is refused, as on Linux.
        code, _, err = self.windows("wrap", "--jar", win_dir + "\\" + jar, "-o", win_dir + "\\x.exe",
                                    "--set", "error_title=\u65e5\u672c", "--set", "min_version=1.8")
        self.assertEqual(code, 1, err)
        self.assertIn("error_title", err)
        self.assertNotIn("??", err)
        self.assertFalse(os.path.exists(os.path.join(unix_dir, "x.exe")))
        # A missing input is named as typed.
        code, _, err = self.windows("check", win_dir + "\\gone-\u0436.exe")
        self.assertEqual(code, 3, err)
        self.assertIn("gone-\u0436.exe: no such file", err)


def main():
    global ARGS
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--work", required=True)
    ap.add_argument("--windows-build", required=True)
    ap.add_argument("--dist", required=True)
    ap.add_argument("--source", required=True)
    ARGS, rest = ap.parse_known_args()
    for name in ("work", "windows_build", "dist", "source"):
        setattr(ARGS, name, os.path.abspath(getattr(ARGS, name)))
    t0 = time.time()
    result = unittest.main(argv=[sys.argv[0], "-v"] + rest, exit=False).result
    print("packager under Wine: %.0fs" % (time.time() - t0))
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
