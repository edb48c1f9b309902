#!/usr/bin/env python3
"""The built `tovemira`'s command line: it never harms an input and says what went wrong well.

    PYTHONPATH=tests command_line_dist_test.py TOVEMIRA DIST

An output that is a signing input (by any name) is refused; inputs that are
not regular files are refused at once; a usage error never echoes a word
that may be a secret; an empty value is a usage error; messages name the
true cause (a Windows device name, a FIFO to sign, a full TMPDIR); --set
syntax errors are usage errors; [sign] faults name the config's line; `init`
writes every key with the mode a text file gets, and only what wrap takes.
DIST must hold tovemira-launcher.exe.
"""
import os
import resource
import shutil
import signal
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

    def test_a_usage_error_never_shows_a_word_that_may_be_a_secret(self):
        secret = "S3cret-value"
        d = self.dir
        (d / "signer.p12").write_text("p12")
        p12 = ["--pkcs12", d / "signer.p12"]
        # (what, arguments, exit code, a text the message must hold)
        cases = [
            ("signtool's /p", ["sign", STUB, *p12, "/p", secret], 2, "word 5, word 6"),
            ("signtool's /password", ["sign", STUB, *p12, "/password", secret], 2, "word 5, word 6"),
            ("a short option with the value joined", ["sign", STUB, *p12, f"-p{secret}"], 2, "word 5"),
            ("--passwd:VALUE", ["sign", STUB, *p12, f"--passwd:{secret}"], 2, "word 5"),
            ("a stray word after valid options", ["sign", STUB, *p12, secret], 2, "word 5"),
            ("a stray word after check", ["check", STUB, secret], 2, "word 3"),
            ("a value given to a flag", ["check", f"--json={secret}", STUB], 2, "--json is a flag: it takes no value"),
            ("a misspelt option is named, its value is not", ["sign", STUB, *p12, "--pasword", secret], 2,
             "--pasword, word 6"),
            ("a value for --password-env", ["sign", STUB, *p12, "--password-env", secret], 2,
             "--password-env takes the name of an environment variable"),
            ("a value for --password-file", ["sign", STUB, *p12, "--password-file", secret], 3,
             "the password file given names no file"),
            ("a value for [sign] password_env", ["wrap", "--jar", d / "app.jar", "--stub", STUB, "-o", d / "o.exe",
                                                 "--set", "min_version=1.8", "--set", f"sign.pkcs12={d / 'signer.p12'}",
                                                 "--set", f"sign.password_env={secret}"], 1,
             "password_env takes the name of an environment variable"),
        ]
        for what, args, code, text in cases:
            with self.subTest(what):
                result = tovemira(*args)
                output = (result.stdout + result.stderr).decode()
                self.assertEqual(result.returncode, code, output)
                self.assertNotIn("S3cret", output)
                self.assertIn(text, output)
        # A name is named: the variable that is not set.
        result = tovemira("sign", STUB, *p12, "--password-env", "TOVEMIRA_UNSET_PASSWORD")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("the password variable TOVEMIRA_UNSET_PASSWORD is not set", result.stderr.decode())

    def test_an_empty_value_is_a_usage_error_never_taken_as_left_out(self):
        d = self.dir
        shutil.copy(STUB, d / "app.exe")   # the default output of a wrap of app.jar, and a launcher to sign
        wrap = ["wrap", "--set", "min_version=1.8"]
        cases = [
            [*wrap, "--jar", d / "app.jar", "--stub", STUB, "-o", ""],
            [*wrap, "--jar", "", "--stub", STUB, "-o", d / "out.exe"],
            [*wrap, "--jar", d / "app.jar", "--stub", "", "-o", d / "out.exe"],
            ["wrap", "", "--jar", d / "app.jar", "--stub", STUB, "-o", d / "out.exe", "--set", "min_version=1.8"],
            ["sign", d / "app.exe", "-o", "", "--command", "cp {in} {out}"],
            ["sign", d / "app.exe", "--pkcs12", ""],
            ["sign", d / "app.exe", "--command", ""],
            ["sign", "", "--command", "cp {in} {out}"],
            ["check", ""],
            ["inspect", ""],
            ["init", ""],
            ["init", d / "app.jar", "-o", ""],
        ]
        for args in cases:
            with self.subTest(args=[str(a) for a in args]):
                before = self.contents()
                result = tovemira(*args, cwd=d)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn("an empty value names nothing; give one, or leave the option out", result.stderr.decode())
                self.assertEqual(self.contents(), before)

    def test_messages_name_the_true_cause(self):
        d = self.dir
        os.mkfifo(d / "pipe.exe")
        (d / "bad.jar").write_bytes(b"not a zip at all")
        wrap = ["wrap", "--jar", d / "app.jar", "--stub", STUB, "--set", "min_version=1.8"]
        # (what, arguments, exit code, texts the message holds, texts it must not hold)
        cases = [
            ("a JAR at fault", ["wrap", "--jar", d / "bad.jar", "--stub", STUB, "--set", "min_version=1.8",
                                "-o", d / "o.exe"], 1, ["Give the application's JAR, as a build tool wrote it"],
             ["as jar or"]),
            ("NUL as output", [*wrap, "-o", d / "NUL"], 3, ["NUL: NUL is the name of a Windows device"],
             ["permissions"]),
            ("CON.exe as output", [*wrap, "-o", d / "CON.exe"], 3, ["CON is the name of a Windows device"], []),
            ("com1 as output", [*wrap, "-o", d / "com1"], 3, ["COM1 is the name of a Windows device"], []),
            ("sign's output Aux.exe", ["sign", STUB, "-o", d / "Aux.exe", "--command", "cp {in} {out}"], 3,
             ["AUX is the name of a Windows device"], []),
            ("a FIFO signed in place", ["sign", d / "pipe.exe", "--command", "cp {in} {out}"], 3,
             ["pipe.exe: is a FIFO, not a regular file"], ["output"]),
            ("--timeout 1e3", ["sign", STUB, "--timeout", "1e3", "--command", "cp {in} {out}"], 2,
             ["--timeout: takes whole seconds from 1 to 86400, written in digits"], ["range", "1e3"]),
            ("--timeout 0", ["sign", STUB, "--timeout", "0", "--command", "cp {in} {out}"], 2,
             ["--timeout: takes whole seconds"], []),
        ]
        for what, args, code, texts, absent in cases:
            with self.subTest(what):
                result = tovemira(*args, timeout=20)
                message = result.stderr.decode()
                self.assertEqual(result.returncode, code, message)
                for text in texts:
                    self.assertIn(text, message)
                for text in absent:
                    self.assertNotIn(text, message)
        for name in ("NUL", "CON.exe", "com1", "Aux.exe"):
            self.assertFalse((d / name).exists(), name)

    def test_a_full_temporary_directory_is_named_with_the_fix(self):
        d = self.dir
        result = tovemira("wrap", "--jar", d / "app.jar", "--stub", STUB, "--set", "min_version=1.8",
                          "-o", d / "app.exe")
        self.assertEqual(result.returncode, 0, result.stderr)
        size = (d / "app.exe").stat().st_size
        scratch = d / "tmp"
        scratch.mkdir()

        def small_files():   # a file system that takes no file past 4 KiB
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)

        self.assertGreater(size, 4096)
        result = tovemira("sign", d / "app.exe", "-o", d / "signed.exe", "--command", "cp {in} {out}",
                          env={**os.environ, "TMPDIR": str(scratch)}, preexec_fn=small_files)
        message = result.stderr.decode()
        self.assertEqual(result.returncode, 3, message)
        self.assertIn(f"{scratch}: a temporary copy could not be written there: File too large; nothing was written. "
                      "Make room there, or set TMPDIR (TEMP on Windows) to a directory with room", message)
        self.assertNotIn("unsigned.exe", message)
        self.assertEqual(list(scratch.iterdir()), [])
        self.assertFalse((d / "signed.exe").exists())

    def test_init_writes_only_what_wrap_takes(self):
        apps = self.dir / "my apps"
        apps.mkdir()
        # (Main-Class, the JAR's name, the name init should choose)
        cases = [
            ("com.acme." + "Editor" * 50, "app.jar", ("Editor" * 50)[:64]),
            ("com.acme.CON", "app.jar", "App"),
            ("com.acme.con.Main", "tool-1.2.jar", "Tool"),
            ("com.acme.Com1", "lpt1-2.0.jar", "App"),
            ("com.acme.nul", "Nul.Viewer.jar", "App"),
            ("com.acme.Conference", "app.jar", "Conference"),
        ]
        for i, (main_class, jar_name, name) in enumerate(cases):
            with self.subTest(main_class=main_class[:30]):
                folder = apps / str(i)
                folder.mkdir()
                fixtures.write_jar(folder / jar_name, main_class=main_class)
                config = folder / "launcher config.toml"
                result = tovemira("init", folder / jar_name, "-o", config)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(f"; edit it, then: tovemira wrap '{config}'\n", result.stdout.decode())
                text = config.read_text()
                self.assertIn(f'output = "{name}.exe"', text)
                self.assertIn(f'error_title = "{name}"', text)
                result = tovemira("wrap", config, "--stub", STUB)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue((folder / f"{name}.exe").is_file())

    def test_messages_on_stderr_are_utf8_whatever_the_bytes_of_a_name(self):
        name = os.fsencode(self.dir) + b"/caf\xe9.exe"
        result = tovemira(b"check", name)
        self.assertEqual(result.returncode, 3)
        result.stderr.decode("utf-8")   # raises on a raw byte
        self.assertIn("caf\u00e9.exe: no such file", result.stderr.decode())


if __name__ == "__main__":
    unittest.main(verbosity=2)
