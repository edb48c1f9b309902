#!/usr/bin/env python3
"""`tovemira sign` on the real sample launchers of a distribution.

    PYTHONPATH=tests sign_dist_test.py TOVEMIRA DIST SOURCE

DIST must hold tovemira-launcher.exe, tovemira-launcher-x64.exe, sample.exe
and sample.jar (`make` writes them). openssl, osslsigncode, java and unzip
must be on the PATH. The certificates, keys and the password are made here,
in a temporary directory, for this run only.
"""
import hashlib
import json
import os
import secrets
import shlex
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest
import zipfile
from pathlib import Path

from harness import fixtures
from harness.pe import Pe

TOVEMIRA, DIST, SOURCE = (Path(a).resolve() for a in sys.argv[1:4])
del sys.argv[1:4]

SELFTEST = "sample ok --selftest"


def run(*args, env=None, check=False):
    return fixtures.run_tool(*args, text=True, env=env, check=check)


def tovemira(*args, env=None):
    return run(TOVEMIRA, *args, env=env)


def digest(path):
    return hashlib.sha256(Path(path).read_bytes()).hexdigest()


def inspect_json(path):
    result = tovemira("inspect", "--json", path)
    if result.returncode != 0:
        raise AssertionError(result.stderr)
    return json.loads(result.stdout)


def make_certificate(directory, name, *extensions, key_type=("rsa:2048",)):
    """A self-signed certificate and its unencrypted key, as PEM files."""
    cert, key = directory / f"{name}.pem", directory / f"{name}.key"
    args = ["openssl", "req", "-x509", "-newkey", *key_type, "-nodes", "-days", "3", "-subj", f"/CN=Tovemira {name}",
            "-keyout", key, "-out", cert]
    for extension in extensions:
        args += ["-addext", extension]
    run(*args, check=True)
    return cert, key


class Sign(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for name in ("tovemira-launcher.exe", "tovemira-launcher-x64.exe", "sample.exe", "sample.jar"):
            if not (DIST / name).is_file():
                raise AssertionError(f"{DIST / name} is missing: run make first")
        cls.tmp = tempfile.TemporaryDirectory(prefix="tovemira-sign-")
        d = cls.dir = Path(cls.tmp.name)
        cls.cert, cls.key = make_certificate(d, "signer", "extendedKeyUsage=codeSigning")
        cls.tsa_cert, cls.tsa_key = make_certificate(d, "tsa", "extendedKeyUsage=critical,timeStamping",
                                                     key_type=("ec", "-pkeyopt", "ec_paramgen_curve:P-256"))
        cls.password = secrets.token_hex(12)
        cls.password_file = d / "password.txt"
        cls.password_file.write_text(cls.password + "\n")
        cls.p12 = d / "signer.p12"
        run("openssl", "pkcs12", "-export", "-inkey", cls.key, "-in", cls.cert, "-out", cls.p12,
            "-passout", f"file:{cls.password_file}", check=True)
        cls.env = dict(os.environ, TOVEMIRA_TEST_PASSWORD=cls.password)
        cls.launchers = {"i686": d / "sample.exe", "x86_64": d / "sample-x64.exe"}
        cls.launchers["i686"].write_bytes((DIST / "sample.exe").read_bytes())
        result = tovemira("wrap", SOURCE / "examples/sample/tovemira.toml", "--stub", DIST / "tovemira-launcher-x64.exe",
                          "--jar", DIST / "sample.jar", "-o", cls.launchers["x86_64"])
        if result.returncode != 0:
            raise AssertionError(result.stderr)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def sign(self, *args, env=None):
        result = tovemira("sign", *args, env=env or self.env)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return result

    def assert_signed_and_working(self, path, signatures=1):
        verify = run("osslsigncode", "verify", "-CAfile", self.cert, "-TSA-CAfile", self.tsa_cert, "-in", path)
        self.assertEqual(verify.returncode, 0, verify.stdout + verify.stderr)
        self.assertIn(f"Number of verified signatures: {signatures}\n", verify.stdout)
        java = run("java", "-jar", path, "--selftest")
        self.assertEqual((java.returncode, java.stdout.strip()), (0, SELFTEST), java.stderr)
        with zipfile.ZipFile(path) as archive:
            self.assertIsNone(archive.testzip())
        # unzip warns (status 1) about the image before the archive, as for any launcher.
        unzip = run("unzip", "-t", path)
        self.assertIn(unzip.returncode, (0, 1), unzip.stdout + unzip.stderr)
        self.assertIn("No errors detected in compressed data", unzip.stdout)
        check = tovemira("check", path)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        report = inspect_json(path)
        self.assertTrue(report["archive_reaches_end"])
        self.assertEqual(report["signature"]["offset"] + report["signature"]["size"], report["file_size"])
        self.assertEqual(report["checksum_covers"], "whole file")

    def test_signs_both_stubs_so_the_signature_verifies_and_the_archive_opens(self):
        for arch, launcher in self.launchers.items():
            with self.subTest(arch=arch):
                before = digest(launcher)
                out = self.dir / f"signed-{arch}.exe"
                result = self.sign(launcher, "-o", out, "--pkcs12", self.p12, "--password-env", "TOVEMIRA_TEST_PASSWORD",
                                   "--name", "Tovemira Sample", "--url", "https://example.org/")
                self.assertIn("2 signer runs", result.stdout)
                self.assertEqual(digest(launcher), before, "the input stays as it was")
                self.assert_signed_and_working(out)
                text = tovemira("inspect", out).stdout
                self.assertIn("signature:    Authenticode (PKCS#7)", text)
                self.assertIn("the archive reaches the end of the file", text)

    def test_signs_in_place_with_cert_and_key_and_signs_a_signed_launcher_again(self):
        out = self.dir / "again.exe"
        out.write_bytes(self.launchers["x86_64"].read_bytes())
        self.sign(out, "--cert", self.cert, "--key", self.key)
        first = out.read_bytes()
        result = self.sign(out, "--pkcs12", self.p12, "--password-file", self.password_file)
        self.assertIn("removed the existing signature", result.stdout)
        self.assertEqual(len(out.read_bytes()), len(first))
        self.assert_signed_and_working(out)

    def test_a_nested_second_signature_keeps_both_and_the_archive(self):
        # One command makes the signature and nests a second one in it: the
        # whole certificate table is what the comment must cover.
        script = self.dir / "nest.sh"
        script.write_text(textwrap.dedent(f"""\
            #!/bin/sh
            set -e
            osslsigncode sign -certs {self.cert} -key {self.key} -h sha1 -in "$1" -out "$2.first"
            osslsigncode sign -nest -certs {self.cert} -key {self.key} -h sha256 -in "$2.first" -out "$2"
            rm -f "$2.first"
            """))
        script.chmod(0o755)
        out = self.dir / "nested.exe"
        self.sign(self.launchers["i686"], "-o", out, "--command", f"{script} {{in}} {{out}}")
        self.assert_signed_and_working(out, signatures=2)

    def test_offline_time_stamps_verify_and_keep_the_archive(self):
        out = self.dir / "stamped.exe"
        command = (f"osslsigncode sign -certs {self.cert} -key {self.key} -TSA-certs {self.tsa_cert} "
                   f"-TSA-key {self.tsa_key} -in {{in}} -out {{out}}")
        for arch, launcher in self.launchers.items():
            with self.subTest(arch=arch):
                self.sign(launcher, "-o", out, "--command", command)
                self.assert_signed_and_working(out)
                verify = run("osslsigncode", "verify", "-CAfile", self.cert, "-TSA-CAfile", self.tsa_cert, "-in", out)
                self.assertIn("Timestamp Server Signature verification: ok", verify.stdout)

    def signer_with_sizes(self, name, description_lengths):
        """A signer whose n-th run signs with a description of the n-th
        length (the last one repeated), so the signature's size changes
        between runs the way a time stamp's can."""
        counter = self.dir / f"{name}.count"
        script = self.dir / f"{name}.py"
        script.write_text(textwrap.dedent(f"""\
            import subprocess, sys
            from pathlib import Path
            counter = Path({str(counter)!r})
            n = int(counter.read_text()) if counter.exists() else 0
            counter.write_text(str(n + 1))
            lengths = {description_lengths!r}
            length = lengths[min(n, len(lengths) - 1)]
            sys.exit(subprocess.call(["osslsigncode", "sign", "-certs", {str(self.cert)!r}, "-key", {str(self.key)!r},
                                      "-n", "d" * length, "-in", sys.argv[1], "-out", sys.argv[2]]))
            """))
        return f"{shlex.quote(sys.executable)} {shlex.quote(str(script))} {{in}} {{out}}"

    def test_a_signature_that_changes_size_is_aimed_at_again(self):
        out = self.dir / "resized.exe"
        result = self.sign(self.launchers["x86_64"], "-o", out, "--command", self.signer_with_sizes("resize", [1, 40]))
        self.assertIn("3 signer runs", result.stdout)
        self.assert_signed_and_working(out)

    def test_a_signature_that_never_settles_is_given_up_leaving_nothing(self):
        lengths = [8 * n for n in range(1, 20)]
        out = self.dir / "never" / "out.exe"
        out.parent.mkdir()
        result = tovemira("sign", self.launchers["x86_64"], "-o", out, "--command",
                          self.signer_with_sizes("never", lengths))
        self.assertEqual(result.returncode, 1)
        self.assertIn("the signature's size changed from run to run", result.stderr)
        self.assertIn("11 signer runs", result.stderr)
        self.assertEqual(os.listdir(out.parent), [])

    def test_bad_input_is_named_and_leaves_everything_as_it_was(self):
        d = self.dir / "bad"
        d.mkdir()
        launcher = d / "app.exe"
        launcher.write_bytes(self.launchers["i686"].read_bytes())
        (d / "notes.txt").write_text("not a launcher\n")
        (d / "wrong.txt").write_text("not-the-password\n")
        missing = d / "missing.p12"
        cases = [
            ("wrong password", [launcher, "--pkcs12", self.p12, "--password-file", d / "wrong.txt"],
             launcher, 1, "the signer osslsigncode failed"),
            ("missing certificate", [launcher, "--pkcs12", missing, "--password-env", "TOVEMIRA_TEST_PASSWORD"],
             missing, 3, "no such file (the PKCS#12 file)"),
            ("signer not installed", [launcher, "--command", "tovemira-no-such-signer {in} {out}"],
             launcher, 1, "the signer tovemira-no-such-signer not found"),
            ("signer fails", [launcher, "--command", "sh -c 'echo token not present >&2; exit 3' sh {in} {out}"],
             launcher, 1, "the signer sh failed (exit status 3):\ntoken not present"),
            ("signer writes nothing", [launcher, "--command", "true {in} {out}"],
             launcher, 1, "the signer true exited 0 but wrote no signed file"),
            ("not a launcher", [d / "notes.txt", "--cert", self.cert, "--key", self.key],
             d / "notes.txt", 1, "not a launcher: not a Windows executable"),
            ("a stub without archive", [DIST / "tovemira-launcher.exe", "-o", d / "out.exe", "--cert", self.cert,
                                        "--key", self.key],
             DIST / "tovemira-launcher.exe", 1, "not a launcher: no archive is appended behind the image"),
        ]
        scratch = self.dir / "bad-tmp"   # where the signer's files go: left empty
        scratch.mkdir()
        env = dict(self.env, TMPDIR=str(scratch))
        for name, args, named, code, message in cases:
            with self.subTest(name):
                before = {p.name: digest(p) for p in d.iterdir()}
                result = tovemira("sign", *args, env=env)
                self.assertEqual(result.returncode, code, result.stdout + result.stderr)
                self.assertIn(f"tovemira: error: {named}: ", result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual({p.name: digest(p) for p in d.iterdir()}, before, "nothing changed, nothing left")
                self.assertEqual(os.listdir(scratch), [])
                self.assertNotIn(self.password, result.stdout + result.stderr)

    def test_a_signer_chosen_wrongly_is_a_usage_error(self):
        for args in (["--cert", self.cert], ["--pkcs12", self.p12, "--key", self.key], [],
                     ["--command", "signer 'unterminated {in}"], ["--command", "signer {out}"]):
            with self.subTest(args=args):
                result = tovemira("sign", self.launchers["i686"], *args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn("tovemira: error: ", result.stderr)

    def test_the_password_reaches_osslsigncode_only_through_a_pipe(self):
        # A stand-in osslsigncode records its arguments and input, then signs.
        bin_dir = self.dir / "spy-bin"
        bin_dir.mkdir()
        log = self.dir / "spy.log"
        spy = bin_dir / "osslsigncode"
        spy.write_text(textwrap.dedent(f"""\
            #!/bin/sh
            printf '%s\\n' "$@" > {log}.args
            exec /usr/bin/osslsigncode "$@"
            """))
        spy.chmod(0o755)
        env = dict(self.env, PATH=f"{bin_dir}:{os.environ['PATH']}")
        out = self.dir / "spied.exe"
        result = self.sign(self.launchers["i686"], "-o", out, "--pkcs12", self.p12, "--password-env",
                           "TOVEMIRA_TEST_PASSWORD", env=env)
        arguments = Path(f"{log}.args").read_text()
        self.assertIn("-readpass\n-\n", arguments)
        self.assertNotIn(self.password, arguments)
        self.assertNotIn(self.password, result.stdout + result.stderr)
        self.assert_signed_and_working(out)

    def test_check_reports_a_launcher_signed_without_room_and_sign_mends_it(self):
        naive = self.dir / "naive.exe"
        run("osslsigncode", "sign", "-certs", self.cert, "-key", self.key, "-in", self.launchers["i686"],
            "-out", naive, check=True)
        self.assertIn("Invalid or corrupt jarfile", run("java", "-jar", naive, "--selftest").stderr)
        check = tovemira("check", naive)
        self.assertEqual(check.returncode, 1)
        self.assertIn(f"{naive}: problem: the launcher was signed without room for the signature", check.stdout)
        self.assertIn("java and the launcher refuse the archive", check.stdout)
        self.assertIn("`tovemira sign`", check.stdout)
        self.assertIn("the archive does NOT reach the end of the file", tovemira("inspect", naive).stdout)
        self.sign(naive, "--cert", self.cert, "--key", self.key)
        self.assert_signed_and_working(naive)

    def test_check_accepts_either_checksum_and_reports_one_matching_neither(self):
        signed = self.dir / "checksum.exe"
        self.sign(self.launchers["x86_64"], "-o", signed, "--cert", self.cert, "--key", self.key)
        for name, launcher in (("image", self.launchers["x86_64"]), ("whole file", signed)):
            with self.subTest(name):
                self.assertEqual(inspect_json(launcher)["checksum_covers"], name)
                self.assertNotIn("header checksum", tovemira("check", launcher).stdout)
        data = bytearray(signed.read_bytes())
        offset = Pe(data).checksum_at
        data[offset] ^= 0x55
        broken = self.dir / "checksum-broken.exe"
        broken.write_bytes(bytes(data))
        self.assertIn("warning: the header checksum does not match: neither the image", tovemira("check", broken).stdout)

    def test_an_interrupted_sign_leaves_no_temporary_files(self):
        # A signer that has begun writing its output when the run is stopped,
        # as Ctrl+C stops a terminal's foreground group or a service manager
        # sends SIGTERM to one.
        begun = self.dir / "signer-begun"
        script = self.dir / "slow.sh"
        script.write_text(f'#!/bin/sh\nhead -c 4096 "$1" > "$2"\ntouch {begun}\nsleep 60\n')
        script.chmod(0o755)
        d = self.dir / "interrupted"
        d.mkdir()
        config = d / "app.toml"
        config.write_text(f'jar = {json.dumps(str(DIST / "sample.jar"))}\nmin_version = "1.4.2"\n'
                          f'[sign]\ncommand = "{script} {{in}} {{out}}"\n')
        runs = {
            "sign": ["sign", self.launchers["x86_64"], "-o", d / "signed.exe", "--command", f"{script} {{in}} {{out}}"],
            "wrap, then sign": ["wrap", config, "--stub", DIST / "tovemira-launcher-x64.exe", "-o", d / "app.exe"],
        }
        for what, args in runs.items():
            for sig in (signal.SIGINT, signal.SIGTERM):
                with self.subTest(run=what, signal=sig.name):
                    tmp = d / "tmp"
                    tmp.mkdir()
                    process = subprocess.Popen([str(TOVEMIRA), *map(str, args)], env=dict(os.environ, TMPDIR=str(tmp)),
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                               start_new_session=True)
                    deadline = time.monotonic() + 30
                    while not begun.exists() and time.monotonic() < deadline:
                        time.sleep(0.05)
                    self.assertTrue(begun.exists(), "the signer ran")
                    self.assertEqual(len(list(tmp.glob("tovemira-sign-*/*"))), 2 if what == "sign" else 3)
                    os.killpg(process.pid, sig)
                    process.wait(timeout=30)
                    begun.unlink()
                    self.assertEqual(process.returncode, -sig)
                    self.assertEqual(os.listdir(tmp), [])
                    self.assertEqual(sorted(os.listdir(d)), ["app.toml", "tmp"])
                    tmp.rmdir()

    def test_wrap_signs_in_the_same_run_from_the_config(self):
        d = self.dir / "wrap"
        d.mkdir()
        config = d / "app.toml"
        config.write_text(textwrap.dedent(f"""\
            jar = {json.dumps(str(DIST / 'sample.jar'))}
            min_version = "1.4.2"
            [sign]
            pkcs12 = {json.dumps(str(self.p12))}
            password_env = "TOVEMIRA_TEST_PASSWORD"
            name = "Tovemira Sample"
            """))
        out = d / "app.exe"
        result = tovemira("wrap", config, "--stub", DIST / "tovemira-launcher-x64.exe", "-o", out, env=self.env)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assert_signed_and_working(out)
        self.assertEqual(sorted(os.listdir(d)), ["app.exe", "app.toml"])

        config.write_text(config.read_text().replace('password_env = "TOVEMIRA_TEST_PASSWORD"', 'password = "x"'))
        result = tovemira("wrap", config, "--stub", DIST / "tovemira-launcher-x64.exe", "-o", d / "other.exe")
        self.assertEqual(result.returncode, 1)
        self.assertIn("sign.password: a password does not belong in the config", result.stderr)
        self.assertEqual(sorted(os.listdir(d)), ["app.exe", "app.toml"])


    def test_a_zip64_archive_is_signed_by_sign_and_by_wrap(self):
        d = self.dir / "zip64"
        d.mkdir()
        with zipfile.ZipFile(DIST / "sample.jar") as sample:
            entries = [(i.filename, sample.read(i)) for i in sample.infolist() if not i.is_dir()]
        manifest = dict(entries).pop("META-INF/MANIFEST.MF")
        jar = d / "app.jar"
        fixtures.write_stored_jar(jar, [e for e in entries if e[0] != "META-INF/MANIFEST.MF"], manifest=manifest,
                                  zip64=True)
        config = d / "app.toml"
        config.write_text(f'jar = {json.dumps(str(jar))}\nmin_version = "1.4.2"\n')
        launcher = d / "app.exe"
        result = tovemira("wrap", config, "--stub", DIST / "tovemira-launcher-x64.exe", "-o", launcher)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.sign(launcher, "-o", d / "signed.exe", "--cert", self.cert, "--key", self.key)
        self.assert_signed_and_working(d / "signed.exe")
        data, table = (d / "signed.exe").read_bytes(), inspect_json(d / "signed.exe")["signature"]["offset"]
        self.assertLess(data.rindex(b"PK\x06\x07", 0, table), data.rindex(b"PK\x05\x06", 0, table),
                        "the plain end record stays last, behind the ZIP64 locator, its comment over the signature")

        config.write_text(config.read_text() + f'[sign]\ncert = {json.dumps(str(self.cert))}\n'
                          f'key = {json.dumps(str(self.key))}\n')
        result = tovemira("wrap", config, "--stub", DIST / "tovemira-launcher-x64.exe", "-o", d / "wrapped.exe")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assert_signed_and_working(d / "wrapped.exe")

    def test_a_signal_to_tovemira_alone_ends_the_signer_and_all_it_started(self):
        # A service manager or `kill` signals tovemira's process, not its
        # group: the signer and its child must not go on writing into the
        # removed scratch directory.
        begun, late = self.dir / "group-begun", self.dir / "group-late"
        script = self.dir / "lingering.sh"
        script.write_text(f'#!/bin/sh\nhead -c 4096 "$1" > "$2"\n(sleep 3; touch {late}) &\n'
                          f'echo $$ $! > {begun}\nsleep 60\n')
        script.chmod(0o755)
        d = self.dir / "group"
        d.mkdir()
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig.name):
                tmp = d / "tmp"
                tmp.mkdir()
                process = subprocess.Popen([str(TOVEMIRA), "sign", str(self.launchers["x86_64"]), "-o", str(d / "out.exe"),
                                            "--command", f"{script} {{in}} {{out}}"],
                                           env=dict(os.environ, TMPDIR=str(tmp)), stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL, start_new_session=True)
                deadline = time.monotonic() + 30
                while not (begun.exists() and begun.read_text().strip()) and time.monotonic() < deadline:
                    time.sleep(0.05)
                pids = [int(p) for p in begun.read_text().split()]
                os.kill(process.pid, sig)
                process.wait(timeout=30)
                self.assertEqual(process.returncode, -sig)
                time.sleep(4)   # past the moment the child would write
                self.assertFalse(late.exists(), "the signer's child went on after tovemira ended")
                for pid in pids:
                    state = Path(f"/proc/{pid}/stat")
                    self.assertTrue(not state.exists() or state.read_text().split()[2] == "Z", f"process {pid} lives")
                self.assertEqual(os.listdir(tmp), [])
                self.assertEqual(os.listdir(d), ["tmp"])
                tmp.rmdir()
                begun.unlink()

    def test_a_signer_that_never_finishes_is_stopped_at_its_time_out(self):
        d = self.dir / "timeout"
        d.mkdir()
        config = d / "app.toml"
        config.write_text(f'jar = {json.dumps(str(DIST / "sample.jar"))}\nmin_version = "1.4.2"\n'
                          f'[sign]\ncommand = "sh -c \'sleep 60\' sh {{in}} {{out}}"\ntimeout = 1\n')
        runs = {
            "sign --timeout": ["sign", self.launchers["x86_64"], "-o", d / "out.exe", "--command",
                               "sh -c 'sleep 60' sh {in} {out}", "--timeout", "1"],
            "wrap with [sign] timeout": ["wrap", config, "--stub", DIST / "tovemira-launcher-x64.exe", "-o",
                                         d / "out.exe"],
        }
        for what, args in runs.items():
            with self.subTest(what):
                started = time.monotonic()
                result = tovemira(*args)
                self.assertLess(time.monotonic() - started, 30)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("the signer sh did not finish within 1 seconds and was stopped", result.stderr)
                self.assertNotIn("built the launcher", result.stdout)
                self.assertEqual(sorted(os.listdir(d)), ["app.toml"])
        result = tovemira("sign", self.launchers["x86_64"], "--command", "sh -c 'sleep 60' sh {in} {out}", "--timeout", "0")
        self.assertEqual(result.returncode, 2, result.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
