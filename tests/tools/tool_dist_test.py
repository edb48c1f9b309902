#!/usr/bin/env python3
"""The built `tovemira` on the real stubs and sample of a distribution.

    tool_dist_test.py TOVEMIRA DIST SOURCE

DIST must hold tovemira-launcher.exe, tovemira-launcher-x64.exe, sample.exe
and sample.jar (`make` writes them). The application JAR is built here from
SOURCE/examples/sample with javac and jar; objdump, file and java must be on
the PATH.
"""
import json
import os
import sys
import tempfile
import unittest
from pathlib import Path

from harness import fixtures

TOVEMIRA, DIST, SOURCE = (Path(a).resolve() for a in sys.argv[1:4])
del sys.argv[1:4]

EMPTY_AND_FULL = {
    "runtime_dir": "jre",
    "min_version": "",
    "max_version": "1.9",
    "splash.on": "true",
    "splash.close_title": "Tovemira Sample",
    "splash.timeout": "30",
    "splash.timeout_fails": "true",
    "working_dir": "",
    "process_alias": "true",
    "error_title": "Amostra – Olá",
    "wait": "true",
    "jvm_options": "-Xmx64m -Dsample.name=\"a b\"",
    "app_args": "",
}
# What a launcher wrapped from them stores: the packager adds the flag of the
# wider installed-runtime search unless the config asks for the legacy one.
WRAPPED = dict(EMPTY_AND_FULL, **{"runtime.search": "true"})


def run(*args, check=False):
    return fixtures.run_tool(*args, text=True, check=check)


def tovemira(*args):
    return run(TOVEMIRA, *args)


def inspect_json(path):
    result = tovemira("inspect", "--json", path)
    if result.returncode != 0:
        raise AssertionError(result.stderr)
    return json.loads(result.stdout)


def toml_text(value):
    return json.dumps(value, ensure_ascii=False)


class Dist(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for name in ("tovemira-launcher.exe", "tovemira-launcher-x64.exe", "sample.exe", "sample.jar"):
            if not (DIST / name).is_file():
                raise AssertionError(f"{DIST / name} is missing: run make first")
        cls.tmp = tempfile.TemporaryDirectory(prefix="tovemira-dist-")
        cls.dir = Path(cls.tmp.name)
        classes = cls.dir / "classes"
        sources = sorted((SOURCE / "examples/sample/src").rglob("*.java"))
        run("javac", "--release", "8", "-nowarn", "-d", classes, *sources, check=True)
        cls.jar = cls.dir / "app.jar"
        run("jar", "cfm", cls.jar, SOURCE / "examples/sample/MANIFEST.MF", "-C", classes, ".", check=True)
        fixtures.write_bitmap(cls.dir / "splash.bmp", 64, 48)

        lines = ['jar = "app.jar"', f'icon = {toml_text(str(SOURCE / "resources/sample.ico"))}']
        splash = ['[splash]', 'image = "splash.bmp"']
        for key, value in EMPTY_AND_FULL.items():
            target = splash if key.startswith("splash.") else lines
            target.append(f"{key.split('.')[-1]} = {toml_text(value)}")
        (cls.dir / "full.toml").write_text("\n".join(lines + splash) + "\n", encoding="utf-8")
        cls.full = cls.dir / "full.exe"
        result = tovemira("wrap", cls.dir / "full.toml", "--stub", DIST / "tovemira-launcher.exe", "-o", cls.full)
        if result.returncode != 0:
            raise AssertionError(result.stderr)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_inspect_gives_back_every_property_icon_and_bitmap(self):
        report = inspect_json(self.full)
        self.assertEqual(report["properties"], WRAPPED)
        self.assertEqual(report["icons"], [{"id": 1, "width": 32, "height": 32, "bits": 8, "bytes": 2216}])
        self.assertEqual(report["bitmap"], {"width": 64, "height": 48, "bits": 24})
        self.assertEqual((report["architecture"], report["format"], report["subsystem"]), ("i386", "PE32", "Windows GUI"))
        self.assertEqual(report["image_end"] % 512, 0)
        self.assertEqual(report["archive"]["size"], self.jar.stat().st_size)
        self.assertTrue(report["archive"]["sound"])
        self.assertEqual(report["archive"]["main_class"], "org.tovemira.sample.Main")
        self.assertEqual(self.full.read_bytes()[report["image_end"]:], self.jar.read_bytes())

    def test_resource_tree_is_exactly_the_listed_one(self):
        tree = [(r["type"], r["name"], r["language"]) for r in inspect_json(self.full)["resources"]]
        expected = [("bitmap", "1", 1024), ("icon", "1", 1024)]
        expected += [("RCDATA", str(i), 1024) for i in range(1, 15)]
        expected += [("icon group", "1", 1024), ("manifest", "1", 1024)]
        self.assertEqual(tree, expected)

    def test_check_passes_and_exits_zero(self):
        result = tovemira("check", self.full)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("no problems", result.stdout)

    def test_objdump_and_file_accept_the_launcher(self):
        dump = run("i686-w64-mingw32-objdump", "-p", self.full)
        self.assertEqual(dump.returncode, 0, dump.stderr)
        self.assertIn("Resource Directory [.rsrc]", dump.stdout)
        self.assertIn("Magic\t\t\t010b\t(PE32)", dump.stdout)
        image = self.dir / "image-only.exe"
        image.write_bytes(self.full.read_bytes()[: inspect_json(self.full)["image_end"]])
        self.assertIn("PE32 executable (GUI) Intel 80386", run("file", "-b", image).stdout)
        self.assertIn("Zip archive", run("file", "-b", self.full).stdout)

    def test_a_real_jvm_runs_the_launcher_as_a_jar(self):
        result = run("java", "-jar", self.full, "--selftest")
        self.assertEqual((result.returncode, result.stdout.strip()), (0, "sample ok --selftest"), result.stderr)

    def test_x64_stub_gives_a_pe32_plus_launcher(self):
        out = self.dir / "full-x64.exe"
        result = tovemira("wrap", self.dir / "full.toml", "--stub", DIST / "tovemira-launcher-x64.exe", "-o", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        report = inspect_json(out)
        self.assertEqual((report["architecture"], report["format"]), ("x86-64", "PE32+"))
        self.assertEqual(report["properties"], WRAPPED)
        self.assertEqual(run("x86_64-w64-mingw32-objdump", "-p", out).returncode, 0)
        self.assertEqual(run("java", "-jar", out, "--selftest").stdout.strip(), "sample ok --selftest")

    def test_packager_and_resource_script_builds_of_the_sample_agree(self):
        # The sample's config with the manifest left out (a top-level key,
        # before its tables), at the same depth
        # below a tree that has the sample's resources.
        (self.dir / "resources").symlink_to(SOURCE / "resources")
        plain = self.dir / "examples/sample/tovemira.toml"
        plain.parent.mkdir(parents=True)
        plain.write_text("manifest = false\n" + (SOURCE / "examples/sample/tovemira.toml").read_text())
        wrapped = {}
        for name, config in (("plain", plain), ("default", SOURCE / "examples/sample/tovemira.toml")):
            out = self.dir / f"sample-{name}.exe"
            result = tovemira("wrap", config, "--stub", DIST / "tovemira-launcher.exe", "--jar", DIST / "sample.jar",
                              "-o", out)
            self.assertEqual(result.returncode, 0, result.stderr)
            wrapped[name] = inspect_json(out)
            del wrapped[name]["file"]
        theirs = inspect_json(DIST / "sample.exe")
        del theirs["file"]
        self.assertEqual(wrapped["plain"], theirs)
        self.assertEqual(theirs["checksum"], "valid", "the linker's checksum and ours agree")
        self.assertEqual(theirs["properties"], {"min_version": "1.4.2", "error_title": "Tovemira Sample"})
        # By default the same resources and the manifest.
        ours = wrapped["default"]
        self.assertEqual(ours["resources"][:-1], theirs["resources"])
        self.assertEqual({k: v for k, v in ours["resources"][-1].items() if k != "size"},
                         {"type": "manifest", "name": "1", "language": 1024})
        self.assertEqual(ours["manifest"], {"size": ours["resources"][-1]["size"], "execution_level": "asInvoker",
                                            "active_code_page": None, "packager_default": True,
                                            "common_controls_6": True, "dpi_aware": None, "dpi_awareness": None})
        self.assertEqual((ours["properties"], ours["icons"], ours["version"]),
                         (theirs["properties"], theirs["icons"], None))

    def test_options_file_and_variables_keys_are_written_shown_and_checked(self):
        work = self.dir / "tuned"
        work.mkdir()
        out = work / "tuned.exe"
        result = tovemira("wrap", "--jar", self.jar, "--stub", DIST / "tovemira-launcher.exe", "-o", out,
                          "--set", "min_version=1.8", "--set", "options_file=true", "--set", "expand_variables=true",
                          "--set", "working_dir=%LOCALAPPDATA%\\App")
        self.assertEqual(result.returncode, 0, result.stderr)
        properties = inspect_json(out)["properties"]
        self.assertEqual((properties["options_file"], properties["expand_variables"], properties["working_dir"]),
                         ("true", "true", "%LOCALAPPDATA%\\App"))
        text = tovemira("inspect", out).stdout
        self.assertRegex(text, r"18 options_file +\"true\"")
        self.assertRegex(text, r"19 expand_variables +\"true\"")
        result = tovemira("check", out)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        result = fixtures.run_tool(TOVEMIRA, "init", self.jar, text=True, cwd=work)
        self.assertEqual(result.returncode, 0, result.stderr)
        config = (work / "tovemira.toml").read_text(encoding="utf-8")
        self.assertIn("# options_file = false", config)
        self.assertIn("# expand_variables = false", config)

    def test_bad_input_is_named_and_leaves_no_file(self):
        bad_dir = self.dir / "bad"
        bad_dir.mkdir()
        (bad_dir / "not-a-stub.exe").write_text("hello")
        (bad_dir / "unknown-key.toml").write_text(f'jar = {toml_text(str(self.jar))}\nbogus = 1\n')
        (bad_dir / "good.toml").write_text(f'jar = {toml_text(str(self.jar))}\nmin_version = "1.4.2"\n')
        cases = [
            (["wrap", bad_dir / "unknown-key.toml", "--stub", DIST / "tovemira-launcher.exe"],
             f"{bad_dir / 'unknown-key.toml'}: line 2: bogus: unknown key", 1),
            (["wrap", bad_dir / "good.toml", "--stub", bad_dir / "not-a-stub.exe"],
             f"{bad_dir / 'not-a-stub.exe'}: not a Windows executable", 1),
            (["wrap", bad_dir / "missing.toml"], f"{bad_dir / 'missing.toml'}: no such file", 3),
            (["inspect", bad_dir / "not-a-stub.exe"], f"{bad_dir / 'not-a-stub.exe'}: not a Windows executable", 1),
        ]
        before = sorted(os.listdir(bad_dir))
        for args, message, code in cases:
            with self.subTest(args=args[:2]):
                result = tovemira(*args, "-o", bad_dir / "out.exe") if args[0] == "wrap" else tovemira(*args)
                self.assertEqual(result.returncode, code)
                self.assertIn("tovemira: error: " + message, result.stderr)
                self.assertEqual(sorted(os.listdir(bad_dir)), before)

    def test_check_lists_the_stubs_problems_and_fails(self):
        result = tovemira("check", DIST / "tovemira-launcher.exe")
        self.assertEqual(result.returncode, 1)
        for problem in ("no resource section", "neither runtime_dir nor min_version", "no archive is appended"):
            self.assertIn(problem, result.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
