#!/usr/bin/env python3
"""`tovemira check` and `wrap` against the real JVM on a table of damaged archives.

    java_archive_dist_test.py TOVEMIRA DIST

Each row is a JAR written by hand with one fault (a name that is not UTF-8,
a compression method Java does not read, an encrypted entry, a broken extra
field, local headers that disagree with the central directory, a manifest
Java's reader refuses, a signed JAR changed after signing, a prefix whose
offsets were never adjusted, an end record that miscounts, ...). The
JAR is appended to a good launcher image as `wrap` appends it, and
`java -jar` runs that launcher file: check must report a problem exactly
when the JVM refuses it, and `wrap` must refuse the JAR exactly then. The
one exception is a Main-Class naming no class in the archive, which check
only warns about (an archive on the manifest's Class-Path may hold it).
The JVM's verdict is also compared with the one recorded in the table, so a
runtime that reads archives differently shows. DIST must hold
tovemira-launcher.exe; javac and java must be on the PATH.
"""
import base64
import hashlib
import json
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile
import zlib
from pathlib import Path

TOVEMIRA, DIST = (Path(a).resolve() for a in sys.argv[1:3])
del sys.argv[1:3]
STUB = DIST / "tovemira-launcher.exe"
MANIFEST = b"Manifest-Version: 1.0\r\nMain-Class: app.Main\r\n\r\n"
TEXT = b"hello"


def entry(name, data, **changes):
    """One entry: its central header's fields, and what its local header
    says differently (lname, lextra, lsizes, lmethod)."""
    e = dict(name=name, data=data, method=0, flags=0, cextra=b"", csizes=None,
             lname=None, lextra=b"", lsizes=None, lmethod=None)
    e.update(changes)
    return e


def zip_bytes(entries, count=None, zip64_count=None, base=0, shift=0):
    """The archive of `entries`, every offset moved by `shift`; `count`
    overrides the end record's entry count. With `zip64_count` the end goes through a ZIP64 end record that
    counts so many entries, its locator holding the record's position in a
    file where the archive starts at `base`."""
    local, central = bytearray(), bytearray()
    for e in entries:
        data = e["data"]
        crc = zlib.crc32(data)
        if e["method"] == 8:
            packer = zlib.compressobj(9, zlib.DEFLATED, -15)
            packed = packer.compress(data) + packer.flush()
        else:
            packed = data
        sizes = (len(packed), len(data))
        lname = e["name"] if e["lname"] is None else e["lname"]
        lsizes = e["lsizes"] or sizes
        lmethod = e["method"] if e["lmethod"] is None else e["lmethod"]
        csizes = e["csizes"] or sizes
        offset = len(local) + shift
        local += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, e["flags"], lmethod, 0, 0x21, crc, *lsizes,
                             len(lname), len(e["lextra"])) + lname + e["lextra"] + packed
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, e["flags"], e["method"], 0, 0x21, crc,
                               *csizes, len(e["name"]), len(e["cextra"]), 0, 0, 0, 0, offset)
        central += e["name"] + e["cextra"]
    count = len(entries) if count is None else count
    if zip64_count is None:
        end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, len(central), len(local) + shift, 0)
        return bytes(local + central + end)
    record = struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, zip64_count, zip64_count, len(central),
                         len(local))
    locator = struct.pack("<IIQI", 0x07064B50, 0, base + len(local) + len(central), 1)
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, 0xFFFFFFFF, 0xFFFFFFFF, 0)
    return bytes(local + central + record + locator + end)


def block(tag, length, body):
    return struct.pack("<HH", tag, length) + body


class JavaArchiveAgreement(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not STUB.is_file():
            raise AssertionError(f"{STUB} is missing: run make first")
        cls.tmp = tempfile.TemporaryDirectory(prefix="tovemira-java-archives-")
        cls.dir = Path(cls.tmp.name)
        source = cls.dir / "app" / "Main.java"
        source.parent.mkdir()
        source.write_text('package app; public class Main { public static void main(String[] a) '
                          '{ System.out.println("main ran"); } }\n')
        subprocess.run(["javac", "--release", "8", "-nowarn", "-d", cls.dir, source], check=True)
        cls.main = (cls.dir / "app" / "Main.class").read_bytes()
        other = cls.dir / "other" / "app" / "Main.java"
        other.parent.mkdir(parents=True)
        other.write_text('package app; public class Main { public static void main(String[] a) '
                         '{ System.out.println("main ran, the other class"); } }\n')
        subprocess.run(["javac", "--release", "8", "-nowarn", "-d", cls.dir / "other", other], check=True)
        cls.other = (cls.dir / "other" / "app" / "Main.class").read_bytes()
        # A JAR signed by jarsigner, as its entries.
        (cls.dir / "to-sign.jar").write_bytes(zip_bytes(cls.entries(cls)))
        subprocess.run(["keytool", "-genkeypair", "-keystore", cls.dir / "keys.p12", "-storepass", "changeit",
                        "-alias", "signer", "-keyalg", "RSA", "-keysize", "2048", "-dname", "CN=Tovemira test",
                        "-validity", "2"], check=True, capture_output=True)
        subprocess.run(["jarsigner", "-keystore", cls.dir / "keys.p12", "-storepass", "changeit",
                        "-signedjar", cls.dir / "signed.jar", cls.dir / "to-sign.jar", "signer"], check=True,
                       capture_output=True)
        with zipfile.ZipFile(cls.dir / "signed.jar") as signed:
            cls.signed = [entry(i.filename.encode(), signed.read(i), method=8) for i in signed.infolist()]
        # A good launcher; its image is reused for every row.
        (cls.dir / "good.jar").write_bytes(zip_bytes(cls.entries(cls)))
        config = cls.dir / "good.toml"
        config.write_text('jar = "good.jar"\nmin_version = "1.8"\n', encoding="utf-8")
        subprocess.run([TOVEMIRA, "wrap", config, "--stub", STUB, "-o", cls.dir / "good.exe"], check=True,
                       capture_output=True)
        report = json.loads(subprocess.run([TOVEMIRA, "inspect", "--json", cls.dir / "good.exe"], check=True,
                                           capture_output=True).stdout)
        cls.image = (cls.dir / "good.exe").read_bytes()[:report["image_end"]]

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def entries(self, extra=None, main=None, manifest=MANIFEST):
        listed = [entry(b"META-INF/MANIFEST.MF", manifest, method=8),
                  main or entry(b"app/Main.class", self.main, method=8)]
        return listed + ([extra] if extra else [])

    def rows(self):
        """(what, entries (or a function of where the archive starts in the
        file, giving its bytes), does the JVM start it, what check says:
        "clean", "warning" or "problem")"""
        main = self.main
        x = b"data/x.txt"
        return [
            ("a good archive", self.entries(), True, "clean"),
            ("a UTF-8 name without the UTF-8 flag", self.entries(entry("data/ü.txt".encode(), TEXT)), True, "clean"),
            ("a UTF-8 name with the UTF-8 flag", self.entries(entry("data/ü.txt".encode(), TEXT, flags=0x800)), True,
             "clean"),
            ("a Latin-1 name", self.entries(entry(b"data/\xfc.txt", TEXT)), False, "problem"),
            ("a Latin-1 name flagged UTF-8", self.entries(entry(b"data/\xfc.txt", TEXT, flags=0x800)), False,
             "problem"),
            ("an overlong UTF-8 name", self.entries(entry(b"data/\xc0\xaf.txt", TEXT)), False, "problem"),
            ("an encoded surrogate in a name", self.entries(entry(b"data/\xed\xa0\x80.txt", TEXT)), False, "problem"),
            ("compression method 1 (shrunk)", self.entries(entry(x, TEXT, method=1)), False, "problem"),
            ("compression method 12 (bzip2)", self.entries(entry(x, TEXT, method=12)), False, "problem"),
            ("compression method 99 (AES)", self.entries(entry(x, TEXT, method=99)), False, "problem"),
            ("an encrypted resource", self.entries(entry(x, TEXT, flags=1)), False, "problem"),
            ("an encrypted main class", self.entries(main=entry(b"app/Main.class", main, method=8, flags=1)), False,
             "problem"),
            ("a central extra block past the field", self.entries(entry(x, TEXT, cextra=block(0xCAFE, 10, b"abcd"))),
             False, "problem"),
            ("a second central extra block past the field",
             self.entries(entry(x, TEXT, cextra=block(0xCAFE, 0, b"") + block(0xBEEF, 3, b"ab"))), False, "problem"),
            ("three stray bytes after the central extra blocks", self.entries(entry(x, TEXT, cextra=b"abc")), True,
             "clean"),
            ("a ZIP64 extra block of 4 bytes", self.entries(entry(x, TEXT, cextra=block(1, 4, b"abcd"))), False,
             "problem"),
            ("a ZIP64 extra block of 28 bytes", self.entries(entry(x, TEXT, cextra=block(1, 28, bytes(28)))), True,
             "clean"),
            ("an empty ZIP64 extra block where a size needs it",
             self.entries(entry(x, TEXT, csizes=(5, 0xFFFFFFFF), cextra=block(1, 0, b""))), False, "problem"),
            ("a central extra block only", self.entries(entry(x, TEXT, cextra=block(0xCAFE, 4, b"abcd"))), True,
             "clean"),
            ("a local extra block only", self.entries(entry(x, TEXT, lextra=block(0xCAFE, 4, b"abcd"))), True, "clean"),
            ("a local extra block past the field", self.entries(entry(x, TEXT, lextra=block(0xCAFE, 10, b"abcd"))),
             True, "warning"),
            ("local sizes unlike the central ones", self.entries(entry(x, TEXT, lsizes=(99, 99))), True, "warning"),
            ("the main class's local sizes unlike the central ones",
             self.entries(main=entry(b"app/Main.class", main, method=8, lsizes=(5, 5))), True, "warning"),
            ("a local name unlike the central one", self.entries(entry(x, TEXT, lname=b"data/y.txt")), True, "warning"),
            ("the main class's local method unlike the central one",
             self.entries(main=entry(b"app/Main.class", main, method=8, lmethod=0)), True, "warning"),
            ("a data descriptor with zero local sizes",
             self.entries(main=entry(b"app/Main.class", main, method=8, flags=8, lsizes=(0, 0))), True, "clean"),
            ("the main class shorter in the central directory",
             self.entries(main=entry(b"app/Main.class", main, method=8, csizes=(5, len(main)))), False, "problem"),
            ("a manifest compressed with bzip2",
             [entry(b"META-INF/MANIFEST.MF", MANIFEST, method=12), entry(b"app/Main.class", main, method=8)], False,
             "problem"),
            # The one disagreement, on purpose: an archive on the manifest's
            # Class-Path may hold the class.
            ("a Main-Class naming no class",
             self.entries(manifest=b"Manifest-Version: 1.0\r\nMain-Class: app.Other\r\n\r\n"), False, "warning"),
        ] + self.manifest_rows() + self.layout_rows()

    def manifest_rows(self):
        """The manifest as the JVM reads it, and a signed JAR's digests."""
        def manifest(text):
            return self.entries(manifest=text)
        good = MANIFEST
        long_line = b"X-Long: " + b"a" * 502 + b"\r\n"   # 512 bytes with its line end
        def signed_with(name, change):
            return [dict(e, data=change(e["data"])) if e["name"] == name else e for e in self.signed]
        def sha256(data):
            return base64.b64encode(hashlib.sha256(data).digest())
        changed = signed_with(b"app/Main.class", lambda data: self.other)
        redigested = [dict(e, data=e["data"].replace(sha256(self.main), sha256(self.other)))
                      if e["name"] == b"META-INF/MANIFEST.MF" else e for e in changed]
        return [
            ("no line end after the main class", manifest(b"Manifest-Version: 1.0\r\nMain-Class: app.Main"), False,
             "problem"),
            ("no line end after another attribute", manifest(b"Main-Class: app.Main\r\nX-Y: 1"), True, "clean"),
            ("a UTF-8 byte-order mark", manifest(b"\xef\xbb\xbf" + good), False, "problem"),
            ("a line of 512 bytes", manifest(long_line + good), True, "clean"),
            ("a line of 513 bytes", manifest(b"X" + long_line + good), False, "problem"),
            # Java's buffer of 512 bytes ends at the CR; the LF after it
            # reads as an empty line, which ends the section.
            ("a line of 513 bytes ending a later section", manifest(good + b"Name: x\r\nX" + long_line), True,
             "clean"),
            ("a line of 513 bytes inside a later section", manifest(good + b"Name: x\r\nX" + long_line + b"Y: 1\r\n"),
             False, "problem"),
            ("a line of 513 bytes ending in LF", manifest(b"X" + long_line.replace(b"\r\n", b"a\n") + good), False,
             "problem"),
            ("no blank after the colon", manifest(b"Manifest-Version: 1.0\r\nMain-Class:app.Main\r\n\r\n"), False,
             "problem"),
            ("an attribute name with a blank", manifest(b"X Y: 1\r\n" + good), False, "problem"),
            ("a section without Name", manifest(good + b"Foo: x\r\n\r\n"), False, "problem"),
            ("blanks around the class name", manifest(b"main-class:   app.Main  \r\n"), True, "clean"),
            ("two main class lines, the last one right",
             manifest(b"Main-Class: app.Other\r\nMain-Class: app.Main\r\n\r\n"), True, "clean"),
            ("the manifest named in lower case",
             [entry(b"meta-inf/manifest.mf", good, method=8), entry(b"app/Main.class", self.main, method=8)], False,
             "problem"),
            ("two manifests, the last without main class",
             self.entries(entry(b"META-INF/MANIFEST.MF", b"Manifest-Version: 1.0\r\n\r\n")), False, "problem"),
            ("two manifests, the last with the main class",
             [entry(b"META-INF/MANIFEST.MF", b"Manifest-Version: 1.0\r\n\r\n"), *self.entries()], True, "clean"),
            ("a signed JAR", self.signed, True, "clean"),
            ("a signed JAR whose class changed after signing", changed, False, "problem"),
            ("a signed JAR whose class and its manifest digest changed", redigested, False, "problem"),
            ("a signed JAR whose manifest main section changed",
             signed_with(b"META-INF/MANIFEST.MF", lambda data: data.replace(b"\r\n", b"\r\nX-Added: 1\r\n", 1)),
             False, "problem"),
            ("a signed JAR with a section added to its manifest",
             signed_with(b"META-INF/MANIFEST.MF", lambda data: data + b"Name: extra\r\nX: 1\r\n\r\n"), True, "clean"),
        ]

    def layout_rows(self):
        """Where Java finds the directory and what it counts, and ZIP64 ends."""
        good = self.entries()
        prefix = b"#!/bin/sh\nexec java -jar \"$0\" \"$@\"\n"
        def zip64(count, zip64_count):
            return lambda base: zip_bytes(good, count=count, zip64_count=zip64_count, base=base)
        return [
            ("a prefix whose offsets were not adjusted", lambda base: prefix + zip_bytes(good), True, "clean"),
            ("a launcher as the JAR", lambda base: self.image + zip_bytes(good), True, "clean"),
            ("offsets relative to the launcher's first byte", lambda base: zip_bytes(good, shift=base), True, "clean"),
            ("an end record counting fewer entries", lambda base: zip_bytes(good, count=1), True, "warning"),
            ("an end record counting more entries", lambda base: zip_bytes(good, count=9), True, "warning"),
            ("two entries of the main class, the last one runs",
             self.entries(entry(b"app/Main.class", self.other, method=8)), True, "clean"),
            ("two entries of the main class, the last one broken",
             self.entries(entry(b"app/Main.class", b"broken", method=0)), False, "problem"),
            ("a resource's compressed size past its data",
             self.entries(entry(b"data/x.txt", TEXT, csizes=(500, len(TEXT)))), True, "warning"),
            ("the main class's compressed size past its data",
             self.entries(main=entry(b"app/Main.class", self.main, method=8, csizes=(len(self.main) + 300,
                                                                                    len(self.main)))), True, "warning"),
            ("a ZIP64 end", zip64(0xFFFF, 2), True, "clean"),
            ("a ZIP64 end whose end record gives the same count", zip64(2, 2), True, "clean"),
            ("a ZIP64 end whose end record gives another count", zip64(3, 2), False, "problem"),
        ]

    def test_check_and_wrap_agree_with_java(self):
        for index, (what, entries, recorded, says) in enumerate(self.rows()):
            with self.subTest(what):
                build = entries if callable(entries) else lambda base, listed=entries: zip_bytes(listed)
                jar = self.dir / f"row{index}.jar"
                jar.write_bytes(build(0))
                launcher = self.dir / f"row{index}.exe"
                launcher.write_bytes(self.image + build(len(self.image)))
                java = subprocess.run(["java", "-jar", launcher], capture_output=True, timeout=120)
                starts = java.returncode == 0 and b"main ran" in java.stdout
                self.assertEqual(starts, recorded, f"the JVM's verdict changed: {java.stderr.decode(errors='replace')}")

                check = subprocess.run([TOVEMIRA, "check", "--json", launcher], capture_output=True)
                report = json.loads(check.stdout)
                problems, warnings = report["problems"], report["warnings"]
                verdict = "problem" if problems else "warning" if warnings else "clean"
                self.assertEqual(verdict, says, (problems, warnings))
                self.assertEqual(check.returncode, 1 if problems else 0)
                if "Main-Class" not in what:
                    self.assertEqual(not problems, starts, "check and the JVM disagree")

                config = self.dir / f"row{index}.toml"
                config.write_text(f'jar = "{jar.name}"\nmin_version = "1.8"\n', encoding="utf-8")
                wrap = subprocess.run([TOVEMIRA, "wrap", config, "--stub", STUB, "-o", self.dir / f"wrapped{index}.exe"],
                                      capture_output=True)
                stderr = wrap.stderr.decode(errors="replace")
                self.assertEqual(wrap.returncode, 1 if problems else 0, stderr)
                if problems:
                    self.assertIn(problems[0].removeprefix("archive: "), stderr)
                else:
                    for warning in warnings:
                        self.assertIn(warning.removeprefix("archive: "), stderr)

if __name__ == "__main__":
    unittest.main(verbosity=2)
