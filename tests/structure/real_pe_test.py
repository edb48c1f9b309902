#!/usr/bin/env python3
"""`tovemira check` over real, loadable PE files: Wine's own programs and
DLLs, which Wine loads every day (unstripped mingw builds, .reloc after
.rsrc, debug sections, resource-only DLLs). None is a launcher, so check
fails each of them; but it must name no fault of the loader's ("the image:
...") and no fault of the resource functions' on any: those would be false
problems that also fail a working launcher linked the same way. And a
launcher of the x86_64 stub given a .reloc section after its resources, as
linkers place it, passes check with wrap's note alone and opens in Java.

    PYTHONPATH=tests real_pe_test.py TOVEMIRA DIST SOURCE [JAVA]

Wine's usual directories are searched; when none holds a PE file that test
is skipped, saying so.
"""
import json
import shutil
import subprocess
import sys
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from harness import fixtures

TOVEMIRA, DIST, SOURCE = (Path(a).resolve() for a in sys.argv[1:4])
JAVA = sys.argv[4] if len(sys.argv) > 4 else shutil.which("java")
del sys.argv[1:]

WINE_DIRECTORIES = ["/usr/lib/x86_64-linux-gnu/wine/x86_64-windows", "/usr/lib/x86_64-linux-gnu/wine/i386-windows",
                    "/usr/lib/i386-linux-gnu/wine/i386-windows", "/usr/lib/wine/x86_64-windows",
                    "/usr/lib/wine/i386-windows", "/usr/lib64/wine/x86_64-windows"]
SUFFIXES = {".exe", ".dll", ".sys", ".drv", ".ocx", ".cpl", ".acm", ".ds"}

# Problems that say a consumer other than the launcher's own needs would
# refuse the file: the loader (every line of the image's faults) and the
# resource functions.
CONSUMER_PROBLEMS = ("the image: ", "resources: ", "the resource tree cannot be read",
                     "the resource directory lies in no section")


def real_pe_files():
    directories = [Path(d) for d in WINE_DIRECTORIES]
    files = []
    for directory in directories:
        if directory.is_dir():
            files += [p for p in sorted(directory.iterdir())
                      if p.suffix.lower() in SUFFIXES and p.is_file() and p.read_bytes()[:2] == b"MZ"]
    return files


def consumer_problems(path):
    run = subprocess.run([str(TOVEMIRA), "check", "--json", str(path)], capture_output=True, timeout=60)
    if run.returncode not in (0, 1):
        return ["exit code %d: %s" % (run.returncode, run.stderr.decode(errors="replace").strip())]
    report = json.loads(run.stdout)
    return [p for p in report["problems"] if p.startswith(CONSUMER_PROBLEMS) or "Windows's search" in p
            or "past the section's loaded size" in p]


class RealPeFiles(unittest.TestCase):
    def test_check_names_no_loader_fault_in_a_loadable_file(self):
        files = real_pe_files()
        if not files:
            self.skipTest("no real PE files here (Wine's programs and DLLs are not installed)")
        with ThreadPoolExecutor(max_workers=4) as pool:
            found = dict(zip(files, pool.map(consumer_problems, files)))
        false_problems = {str(path): problems for path, problems in found.items() if problems}
        self.assertEqual(false_problems, {}, "%d of %d loadable files" % (len(false_problems), len(files)))
        print("%d real PE files checked" % len(files), file=sys.stderr)

    def test_a_launcher_with_relocations_after_its_resources_passes(self):
        with tempfile.TemporaryDirectory(prefix="tovemira-real-pe-") as work:
            launcher = Path(work) / "sample.exe"
            subprocess.run([str(TOVEMIRA), "wrap", str(SOURCE / "examples/sample/tovemira.toml"), "--stub",
                            str(DIST / "tovemira-launcher-x64.exe"), "--jar", str(DIST / "sample.jar"), "-o",
                            str(launcher)], check=True, capture_output=True)
            fixtures.relocations_last(str(launcher))
            run = subprocess.run([str(TOVEMIRA), "check", "--json", str(launcher)], capture_output=True)
            report = json.loads(run.stdout)
            self.assertEqual((run.returncode, report["problems"]), (0, []), report)
            self.assertTrue(any(w.startswith("the resource section (.rsrc) is not the image's last section "
                                             "(.reloc follows it): wrap can only rewrite an image whose resource "
                                             "section comes last") for w in report["warnings"]), report)
            if JAVA:
                out = subprocess.run([JAVA, "-jar", str(launcher), "--selftest"], capture_output=True, timeout=120)
                self.assertEqual(out.stdout.strip(), b"sample ok --selftest", out.stderr)


if __name__ == "__main__":
    unittest.main()
