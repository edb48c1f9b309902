#!/usr/bin/env python3
"""The built `tovemira`'s command line: it never harms an input and says what went wrong well.

    PYTHONPATH=tests command_line_dist_test.py TOVEMIRA DIST

An output that is a signing input (by any name) is refused; inputs that are
not regular files are refused at once; a mistyped option never echoes the
value after it; --set syntax errors are usage errors; [sign] faults name the
config's line; `init` writes every key with the mode a text file gets. DIST
must hold tovemira-launcher.exe.
"""
import os
import stat
import sys
import tempfile
import unittest
from pathlib import Path

from harness import fixtures

TOVEMIRA, DIST = (Path(a).resolve() for a in sys.argv[1:3])
del sys.argv[1:3]
STUB = DIST / "tovemira-launcher.exe"


def tovemira(*args, timeout=60, **kwargs):
    return fixtures.run_tool(TOVEMIRA, *args, timeout=timeout, **kwargs)


class Safety(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="tovemira-safety-")
        self.dir = Path(self.tmp.name)
        fixtures.write_jar(self.dir / "app.jar", main_class="com.acme.Editor")

    def tearDown(self):
        self.tmp.cleanup()

    def contents(self):
        return {p.name: p.read_bytes() for p in self.dir.iterdir() if p.is_file()}

    def test_no_signing_input_is_ever_the_output(self):
        d = self.dir
        for name, text in (("cert.pem", "certificate"), ("key.pem", "private key"), ("signer.p12", "p12"),
                           ("password.txt", "secret\n")):
            (d / name).write_text(text)
        (d / "app.exe").write_bytes(STUB.read_bytes())
        os.link(d / "key.pem", d / "key-link.exe")
        (d / "sign.toml").write_text('jar = "app.jar"\nmin_version = "1.8"\n[sign]\ncert = "cert.pem"\n'
                                     'key = "key.pem"\npassword_file = "password.txt"\n')
        osslsigncode = ["--cert", d / "cert.pem", "--key", d / "key.pem", "--password-file", d / "password.txt"]
        cases = [
            ("sign over the key", ["sign", d / "app.exe", "-o", d / "key.pem", *osslsigncode], "private key"),
            ("sign over the key by another name", ["sign", d / "app.exe", "-o", d / "key-link.exe", *osslsigncode],
             "private key"),
            ("sign over the certificate", ["sign", d / "app.exe", "-o", d / "cert.pem", *osslsigncode], "certificate"),
            ("sign over the password file", ["sign", d / "app.exe", "-o", d / "password.txt", *osslsigncode],
             "password file"),
            ("sign over the PKCS#12 file", ["sign", d / "app.exe", "-o", d / "signer.p12", "--pkcs12", d / "signer.p12"],
             "PKCS#12 file"),
            ("wrap and sign over the key", ["wrap", d / "sign.toml", "--stub", STUB, "-o", d / "key.pem"], "private key"),
            ("wrap and sign over the password file",
             ["wrap", d / "sign.toml", "--stub", STUB, "-o", d / "password.txt"], "password file"),
        ]
        for what, args, role in cases:
            with self.subTest(what):
                before = self.contents()
                result = tovemira(*args)
                self.assertEqual(result.returncode, 3, result.stderr)
                self.assertIn(f"the output would overwrite the {role}. Choose another output with -o",
                              result.stderr.decode())
                self.assertEqual(self.contents(), before)

    def test_inputs_that_are_not_regular_files_are_refused_at_once(self):
        d = self.dir
        os.mkfifo(d / "pipe")
        (d / "folder").mkdir()
        (d / "fifo-jar.toml").write_text('jar = "pipe"\nmin_version = "1.8"\n')
        (d / "fifo-icon.toml").write_text('jar = "app.jar"\nicon = "pipe"\nmin_version = "1.8"\n')
        cases = [
            (["wrap", d / "pipe"], "pipe: is a FIFO, not a regular file"),
            (["wrap", d / "fifo-jar.toml", "--stub", STUB, "-o", d / "out.exe"], "pipe: is a FIFO"),
            (["wrap", d / "fifo-icon.toml", "--stub", STUB, "-o", d / "out.exe"], "pipe: is a FIFO"),
            (["wrap", "--jar", "/dev/zero", "--stub", STUB, "-o", d / "out.exe", "--set", "min_version=1.8"],
             "/dev/zero: is a device"),
            (["wrap", "--jar", d / "app.jar", "--stub", d / "pipe", "-o", d / "out.exe", "--set", "min_version=1.8"],
             "pipe: is a FIFO"),
            (["inspect", d / "pipe"], "pipe: is a FIFO"),
            (["check", "/dev/zero"], "/dev/zero: is a device"),
            (["check", d / "folder"], "folder: is a directory"),
            (["init", d / "pipe", "-o", d / "new.toml"], "pipe: is a FIFO"),
            (["sign", STUB, "-o", d / "out.exe", "--cert", d / "app.jar", "--key", d / "app.jar", "--password-file",
              d / "pipe"], "pipe: is a FIFO"),
        ]
        for args, message in cases:
            with self.subTest(args=args[:2]):
                result = tovemira(*args, timeout=20)
                self.assertEqual(result.returncode, 3, result.stderr)
                self.assertIn(message, result.stderr.decode())
                self.assertFalse((d / "out.exe").exists())

    def test_a_mistyped_option_never_shows_the_value_after_it(self):
        secret = "S3cret-value"
        cases = [
            (["sign", STUB, "--pasword", secret], "sign"),
            (["sign", STUB, "--password", secret], "sign"),
            (["sign", STUB, f"--password={secret}"], "sign"),
            (["wrap", "--password-file", secret], "wrap"),
            (["--password", secret], None),
            (["check", STUB, "--token", secret], "check"),
        ]
        for args, command in cases:
            with self.subTest(args=args):
                result = tovemira(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                output = (result.stdout + result.stderr).decode()
                self.assertNotIn(secret, output)
                self.assertIn("tovemira: error: ", output)
                if command:
                    self.assertIn(f"tovemira {command} --help", output)

    def test_set_syntax_errors_are_usage_errors_and_wrong_values_are_not(self):
        base = ["wrap", "--jar", self.dir / "app.jar", "--stub", STUB, "-o", self.dir / "out.exe"]
        for setting, code in (("min_version", 2), ("=11", 2), ("splash.=3", 2), ("jvm_options=[1,", 2),
                              ("splash.timeout=[1]", 1), ("nonsense=1", 1)):
            with self.subTest(setting=setting):
                result = tovemira(*base, "--set", setting)
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertIn("tovemira wrap --help", result.stderr.decode())

    def test_sign_section_faults_name_the_config_line(self):
        (self.dir / "cert.pem").write_text("c")
        (self.dir / "key.pem").write_text("k")
        config = self.dir / "app.toml"
        config.write_text('jar = "app.jar"\nmin_version = "1.8"\n\n[sign]\ncommand = "signer {in}"\n'
                          'cert = "cert.pem"\n')
        result = tovemira("wrap", config, "--stub", STUB, "-o", self.dir / "out.exe")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(f"tovemira: error: {config}: line 4: [sign]: command takes", result.stderr.decode())
        self.assertNotIn("built the launcher", result.stdout.decode())
        self.assertFalse((self.dir / "out.exe").exists())
        result = tovemira("sign", STUB, "--command", "signer {in}", "--name", "App")
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn("--name, --url", result.stderr.decode())

    def test_init_writes_every_table_as_a_text_file_less_the_umask(self):
        for umask, mode in ((0o022, 0o644), (0o077, 0o600), (0o002, 0o644)):
            with self.subTest(umask=oct(umask)):
                out = self.dir / f"init-{umask:o}.toml"
                result = tovemira("init", self.dir / "app.jar", "-o", out, preexec_fn=lambda: os.umask(umask))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(stat.S_IMODE(out.stat().st_mode), mode)
        text = out.read_text()
        for table in ("runtime", "splash", "version", "messages", "sign"):
            self.assertIn(f"# [{table}]\n", text)
        for key in ("# manifest = ", "# background = ", "# image = \"splash.png\"", "# password_env = ", "# timeout = 300"):
            self.assertIn(key, text)
        self.assertIn("PNG", text)
        help_text = tovemira("wrap", "--help").stdout.decode()
        for table in ("runtime", "splash", "version", "messages", "sign"):
            self.assertIn(f"  [{table}]\n", help_text)

    def test_messages_on_stderr_are_utf8_whatever_the_bytes_of_a_name(self):
        name = os.fsencode(self.dir) + b"/caf\xe9.exe"
        result = tovemira(b"check", name)
        self.assertEqual(result.returncode, 3)
        result.stderr.decode("utf-8")   # raises on a raw byte
        self.assertIn("caf\u00e9.exe: no such file", result.stderr.decode())


if __name__ == "__main__":
    unittest.main(verbosity=2)
