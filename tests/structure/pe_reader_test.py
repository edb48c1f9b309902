#!/usr/bin/env python3
"""The shared PE reader (tests/harness/pe.py) against the packager's own
reader (`tovemira inspect --json`): two readers written apart must agree on
the built stubs, the sample launcher, and an x86_64 launcher carrying a
splash bitmap, a version block and a manifest. A reader that found too few
resources would let the checks that want none pass.

    PYTHONPATH=tests pe_reader_test.py TOVEMIRA DIST SOURCE
"""
import json
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from harness import fixtures
from harness.pe import MACHINE_AMD64, MACHINE_I386, MAGIC_PE32, SUBSYSTEM_CONSOLE, SUBSYSTEM_GUI, Pe

TOVEMIRA, DIST, SOURCE = (Path(a).resolve() for a in sys.argv[1:4])
del sys.argv[1:4]

MACHINES = {MACHINE_I386: "i386", MACHINE_AMD64: "x86-64"}
SUBSYSTEMS = {SUBSYSTEM_GUI: "Windows GUI", SUBSYSTEM_CONSOLE: "Windows console"}
TYPE_NAMES = {2: "bitmap", 3: "icon", 10: "RCDATA", 14: "icon group", 16: "version", 24: "manifest"}


def inspect(path):
    return json.loads(subprocess.run([str(TOVEMIRA), "inspect", "--json", str(path)], capture_output=True,
                                     check=True).stdout)


class PeReader(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="tovemira-pe-reader-")
        work = Path(cls.tmp.name)
        fixtures.write_bitmap(work / "splash.bmp", 40, 20, (10, 20, 30))
        cls.x64_launcher = work / "x64-splash.exe"
        subprocess.run([str(TOVEMIRA), "wrap", str(SOURCE / "examples/sample/tovemira.toml"),
                        "--stub", str(DIST / "tovemira-launcher-x64.exe"), "--jar", str(DIST / "sample.jar"),
                        "-o", str(cls.x64_launcher), "--set", "splash.on=true", "--set", "splash.timeout=5",
                        "--set", "splash.image=%s" % (work / "splash.bmp"), "--set", "version.file_version=1.2.3.4"],
                       check=True, capture_output=True)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_headers_and_resources_agree_with_the_packager(self):
        files = [DIST / name for name in ("tovemira-launcher.exe", "tovemira-launcher-x64.exe",
                                          "tovemira-launcher-console.exe", "tovemira-launcher-console-x64.exe",
                                          "sample.exe")] + [self.x64_launcher]
        for path in files:
            with self.subTest(path.name):
                pe, report = Pe(path.read_bytes()), inspect(path)
                self.assertEqual(MACHINES.get(pe.machine), report["machine"])
                self.assertEqual("PE32" if pe.magic == MAGIC_PE32 else "PE32+", report["format"])
                self.assertEqual(SUBSYSTEMS.get(pe.subsystem), report["subsystem"])
                self.assertEqual(pe.image_end(), report["image_end"])
                ours = sorted((TYPE_NAMES.get(t, t), str(i), lang, len(data)) for t, i, lang, data in pe.resources())
                theirs = sorted((r["type"], r["name"], r["language"], r["size"]) for r in report["resources"])
                self.assertEqual(ours, theirs)
        kinds = {r[0] for r in Pe(self.x64_launcher.read_bytes()).resources()}
        self.assertTrue({2, 3, 10, 14, 16, 24} <= kinds, kinds)


if __name__ == "__main__":
    unittest.main(verbosity=2)
