#!/usr/bin/env python3
"""The packager as a release pipeline uses it: wrap with no config (--jar,
--set), --set over a config, `init`, --version, the installed tree
(cmake --install) and the Debian package (CPack, unpacked into a throwaway
root), each used to wrap the sample.

    release_test.py TOVEMIRA HOST_BUILD DIST SOURCE

DIST must hold the stubs and sample.jar (`make` writes them).
"""
import json
import os
import pty
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile
from pathlib import Path

TOVEMIRA, BUILD, DIST, SOURCE = (Path(a).resolve() for a in sys.argv[1:5])
del sys.argv[1:5]
STUB = DIST / "tovemira-launcher.exe"
STUB_X64 = DIST / "tovemira-launcher-x64.exe"
JAR = DIST / "sample.jar"
SAMPLE_CONFIG = SOURCE / "examples/sample/tovemira.toml"


def run(*args, cwd=None):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, cwd=cwd)


def ok(result):
    if result.returncode != 0:
        raise AssertionError(f"{result.args} failed ({result.returncode}):\n{result.stdout}{result.stderr}")
    return result


def properties(tool, launcher):
    return json.loads(ok(run(tool, "inspect", "--json", launcher)).stdout)["properties"]


class Release(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for path in (STUB, STUB_X64, JAR):
            if not path.is_file():
                raise AssertionError(f"{path} is missing: run make first")
        cls.tmp = tempfile.TemporaryDirectory(prefix="tovemira-release-")
        cls.dir = Path(cls.tmp.name)
        # The sample wrapped from its own config: what every other way must give.
        cls.reference = cls.dir / "reference.exe"
        ok(run(TOVEMIRA, "wrap", SAMPLE_CONFIG, "--stub", STUB, "--jar", JAR, "-o", cls.reference))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def wrap_without_config(self, tool, out, *extra):
        return run(tool, "wrap", "--jar", JAR, "-o", out, "--set", "icon=resources/sample.ico",
                   "--set", "min_version=1.4.2", "--set", "error_title=Tovemira Sample", "--set", "runtime.search=legacy",
                   *extra, cwd=SOURCE)

    def test_wrapping_is_reproducible(self):
        again = self.dir / "again.exe"
        ok(run(TOVEMIRA, "wrap", SAMPLE_CONFIG, "--stub", STUB, "--jar", JAR, "-o", again))
        self.assertEqual(again.read_bytes(), self.reference.read_bytes())

    def test_no_config_gives_the_same_launcher_as_the_config(self):
        out = self.dir / "no-config.exe"
        ok(self.wrap_without_config(TOVEMIRA, out, "--stub", STUB))
        self.assertEqual(out.read_bytes(), self.reference.read_bytes())

    def test_set_overrides_the_config_file(self):
        out = self.dir / "overridden.exe"
        ok(run(TOVEMIRA, "wrap", SAMPLE_CONFIG, "--stub", STUB, "--jar", JAR, "-o", out,
               "--set", "min_version=11", "--set", "error_title=My App", "--set", "splash.timeout=30"))
        self.assertEqual(properties(TOVEMIRA, out),
                         {"min_version": "11", "error_title": "My App", "splash.timeout": "30"})

    def test_bad_set_is_named_and_writes_nothing(self):
        out = self.dir / "never.exe"
        # A wrong key is a fault of the config (1); a --set not written
        # KEY=VALUE, of the command line (2).
        for settings, message, code in ((["bogus=1"], "--set bogus: unknown key", 1),
                                        (["min_version"], "--set min_version: must be key=value", 2)):
            with self.subTest(settings=settings):
                result = self.wrap_without_config(TOVEMIRA, out, "--stub", STUB, *sum((["--set", s] for s in settings), []))
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertIn("tovemira: error: " + message, result.stderr)
                self.assertFalse(out.exists())
        result = run(TOVEMIRA, "wrap", "--set", "min_version=11", "-o", out)
        self.assertEqual(result.returncode, 1)
        self.assertIn("no jar given", result.stderr)

    def test_init_writes_a_starter_config_that_wraps(self):
        work = self.dir / "init"
        work.mkdir()
        shutil.copy(JAR, work / "sample-1.0.jar")
        result = ok(run(TOVEMIRA, "init", "sample-1.0.jar", cwd=work))
        self.assertIn("for Sample (Main-Class org.tovemira.sample.Main)", result.stdout)
        text = (work / "tovemira.toml").read_text()
        self.assertIn('jar = "sample-1.0.jar"', text)
        self.assertIn('output = "Sample.exe"', text)
        ok(run(TOVEMIRA, "wrap", "tovemira.toml", "--stub", STUB, cwd=work))
        self.assertEqual(properties(TOVEMIRA, work / "Sample.exe"), {"min_version": "1.8", "error_title": "Sample", "runtime.search": "true"})
        self.assertEqual(run("java", "-jar", work / "Sample.exe", "--selftest").stdout.strip(), "sample ok --selftest")

        again = run(TOVEMIRA, "init", "sample-1.0.jar", cwd=work)
        self.assertEqual(again.returncode, 3, "an output target refused")
        self.assertIn("tovemira.toml: already exists", again.stderr)
        self.assertEqual((work / "tovemira.toml").read_text(), text, "an existing config is never overwritten")
        (work / "notes.txt").write_text("not a jar")
        bad = run(TOVEMIRA, "init", "notes.txt", "-o", "other.toml", cwd=work)
        self.assertEqual(bad.returncode, 1)
        self.assertIn("notes.txt: not a JAR", bad.stderr)
        self.assertFalse((work / "other.toml").exists())

    def test_a_large_wrap_shows_progress_on_a_terminal_only(self):
        big = self.dir / "big.jar"
        with zipfile.ZipFile(big, "w", zipfile.ZIP_STORED) as z:
            z.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nMain-Class: app.Main\r\n\r\n")
            z.writestr("data.bin", os.urandom(40 << 20))
        args = [TOVEMIRA, "wrap", "--jar", big, "--stub", STUB, "-o", self.dir / "big.exe", "--set", "min_version=1.8"]
        self.assertNotIn("writing", ok(run(*args)).stdout)
        main, secondary = pty.openpty()
        code = subprocess.run([str(a) for a in args], stdout=secondary, stderr=subprocess.DEVNULL).returncode
        os.close(secondary)
        shown = b""
        while True:
            try:
                chunk = os.read(main, 65536)
            except OSError:
                break
            if not chunk:
                break
            shown += chunk
        os.close(main)
        self.assertEqual(code, 0)
        lines = shown.decode().split("\r")
        self.assertIn("tovemira: writing big.exe: 100% (40 of 40 MB)", lines)
        self.assertTrue(any(re.fullmatch(r"tovemira: writing big.exe: [1-9]\d?% \(\d+ of 40 MB\)", l) for l in lines), lines)
        self.assertTrue(shown.decode().rstrip().split("\r")[-1].startswith("tovemira: wrote "),
                        "the line is wiped before the result")

    def test_version_names_the_build_and_the_stub(self):
        text = ok(run(TOVEMIRA, "--version")).stdout
        self.assertRegex(text, r"^tovemira \d+\.\d+\.\d+")
        self.assertIn(f"stub: {STUB} (i386, {STUB.stat().st_size} bytes, CRC-32 ", text)

    def check_installed_tool(self, root, tool):
        """The tool in `root` finds its own stubs: the sample wrapped with no
        --stub equals the reference."""
        for name in ("tovemira-launcher.exe", "tovemira-launcher-x64.exe", "tovemira-launcher-console.exe",
                     "tovemira-launcher-console-x64.exe"):
            self.assertEqual((root / "share/tovemira" / name).read_bytes(), (DIST / name).read_bytes())
        out = self.dir / (root.name + "-wrapped.exe")
        ok(self.wrap_without_config(tool, out))
        self.assertEqual(out.read_bytes(), self.reference.read_bytes())
        self.assertIn(f"stub: {root / 'share/tovemira/tovemira-launcher.exe'} (i386",
                      ok(run(tool, "--version")).stdout)
        out64 = self.dir / (root.name + "-x64.exe")
        ok(run(tool, "wrap", "--jar", JAR, "-o", out64, "--set", "min_version=1.8",
               "--set", "stub=tovemira-launcher-x64.exe", cwd=self.dir))
        self.assertEqual(json.loads(ok(run(tool, "inspect", "--json", out64)).stdout)["architecture"], "x86-64")
        # console = true takes the console stub installed beside the others.
        for stub, machine in (("tovemira-launcher.exe", "i386"), ("tovemira-launcher-x64.exe", "x86-64")):
            out_console = self.dir / (root.name + "-console-" + machine + ".exe")
            ok(run(tool, "wrap", "--jar", JAR, "-o", out_console, "--set", "min_version=1.8",
                   "--set", "console=true", "--set", "stub=" + stub, cwd=self.dir))
            shown = json.loads(ok(run(tool, "inspect", "--json", out_console)).stdout)
            self.assertEqual((shown["architecture"], shown["subsystem"]), (machine, "Windows console"))

    def test_cmake_install_places_the_tool_and_its_stubs(self):
        root = self.dir / "prefix"
        ok(run("cmake", "--install", BUILD, "--prefix", root))
        self.assertEqual(sorted(str(p.relative_to(root)) for p in root.rglob("*") if p.is_file()),
                         ["bin/tovemira", "share/tovemira/tovemira-launcher-console-x64.exe",
                          "share/tovemira/tovemira-launcher-console.exe",
                          "share/tovemira/tovemira-launcher-x64.exe", "share/tovemira/tovemira-launcher.exe"])
        self.assertTrue(os.access(root / "bin/tovemira", os.X_OK))
        self.check_installed_tool(root, root / "bin/tovemira")

    def test_the_debian_package_installs_and_wraps(self):
        out = self.dir / "deb-out"
        ok(run("cpack", "-G", "DEB", "-B", out, cwd=BUILD))
        debs = list(out.glob("tovemira_*.deb"))
        self.assertEqual(len(debs), 1, list(out.iterdir()))
        fields = ok(run("dpkg-deb", "--field", debs[0])).stdout
        self.assertIn("Package: tovemira", fields)
        self.assertRegex(fields, r"Depends: .*libc6")
        self.assertRegex(fields, r"Depends: .*zlib1g")
        listing = ok(run("dpkg-deb", "--contents", debs[0])).stdout
        for path in ("./usr/bin/tovemira", "./usr/share/tovemira/tovemira-launcher.exe",
                     "./usr/share/tovemira/tovemira-launcher-x64.exe",
                     "./usr/share/tovemira/tovemira-launcher-console.exe",
                     "./usr/share/tovemira/tovemira-launcher-console-x64.exe"):
            self.assertIn(path, listing)
        root = self.dir / "debroot"
        ok(run("dpkg-deb", "-x", debs[0], root))
        self.check_installed_tool(root / "usr", root / "usr/bin/tovemira")


if __name__ == "__main__":
    unittest.main(verbosity=2)
