#!/usr/bin/env python3
"""What reading and signing a large launcher costs: bounded, whatever its size.

    PYTHONPATH=tests archive_cost_dist_test.py TOVEMIRA DIST

`check` of a launcher whose gigabytes behind the image are not a ZIP
archive reads only the image and the tail where an end record can lie
(the comment is at most 65,535 bytes), counted in the page faults of its
mapping. `sign` of a launcher of 200 MB runs under a data limit of 96 MB:
the launcher is copied file to file, never held in memory. DIST must hold
tovemira-launcher-x64.exe and sample.jar; openssl and osslsigncode must be
on the PATH.
"""
import os
import resource
import subprocess
import sys
import tempfile
import unittest
import zipfile
from pathlib import Path

from harness import fixtures

TOVEMIRA, DIST = (Path(a).resolve() for a in sys.argv[1:3])
del sys.argv[1:3]
STUB = DIST / "tovemira-launcher-x64.exe"


def run_limited(args, data_limit):
    """Runs `args` with its data segment (the heap) limited to `data_limit`
    bytes; the soft limit only, so a child may lift it."""
    def limit():
        resource.setrlimit(resource.RLIMIT_DATA, (data_limit, resource.RLIM_INFINITY))
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, preexec_fn=limit, timeout=240)


class ArchiveCosts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="tovemira-costs-")
        cls.dir = Path(cls.tmp.name)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def wrap(self, jar, out):
        config = self.dir / (out.stem + ".toml")
        config.write_text(f'jar = "{jar.name}"\nmin_version = "1.8"\n', encoding="utf-8")
        fixtures.wrap(TOVEMIRA, config, STUB, out)

    def test_check_reads_the_tail_only_where_an_end_record_can_lie(self):
        launcher = self.dir / "small.exe"
        jar = self.dir / "small.jar"
        jar.write_bytes((DIST / "sample.jar").read_bytes())
        self.wrap(jar, launcher)
        large = self.dir / "large.exe"
        size = 4 << 30
        with open(large, "wb") as f:
            f.write(launcher.read_bytes())
            f.truncate(size)                 # sparse: gigabytes of zeros that are no ZIP archive
        before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_minflt
        process = subprocess.run([TOVEMIRA, "check", large], capture_output=True, text=True, timeout=120)
        faults = resource.getrusage(resource.RUSAGE_CHILDREN).ru_minflt - before
        self.assertEqual(process.returncode, 1, process.stdout + process.stderr)
        self.assertIn("not a ZIP archive", process.stdout)
        # Reading all of it takes a fault per 64 KiB mapped (thousands even
        # in pages of 2 MiB); the image and the tail take about 150.
        self.assertLess(faults, 1000, "check read far more than the image and the tail")

    def test_sign_holds_a_large_launcher_in_no_memory_of_its_own(self):
        jar = self.dir / "large.jar"
        with zipfile.ZipFile(DIST / "sample.jar") as sample, zipfile.ZipFile(jar, "w") as out:
            for info in sample.infolist():
                out.writestr(info, sample.read(info))
            out.writestr(zipfile.ZipInfo("data/large.bin"), os.urandom(1 << 20) * 200)
        launcher = self.dir / "large-launcher.exe"
        self.wrap(jar, launcher)
        cert, key = self.dir / "signer.pem", self.dir / "signer.key"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "3", "-subj",
                        "/CN=Tovemira costs", "-keyout", key, "-out", cert], check=True, capture_output=True)
        # osslsigncode holds the file itself: the limit is lifted for it alone.
        signer = (f"sh -c 'ulimit -S -d unlimited && exec osslsigncode sign -certs {cert} -key {key} "
                  "-in \"$0\" -out \"$1\"' {in} {out}")
        signed = self.dir / "signed.exe"
        result = run_limited([TOVEMIRA, "sign", launcher, "-o", signed, "--command", signer], 96 << 20)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(subprocess.run([TOVEMIRA, "check", signed], capture_output=True).returncode, 0)
        self.assertGreater(signed.stat().st_size, launcher.stat().st_size)


if __name__ == "__main__":
    unittest.main(verbosity=2)
