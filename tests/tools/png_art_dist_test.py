#!/usr/bin/env python3
"""PNG art wrapped by the built `tovemira`, compared against Pillow's decode
and resize of the same PNGs (a second, independent decoder and resizer),
and the version block and manifest of the same launcher.

    PYTHONPATH=tests png_art_dist_test.py TOVEMIRA DIST SOURCE

Run it with the Python that has Pillow (Debian's python3-pil); DIST as for
tool_dist_test.py.
"""
import io
import struct
import tempfile
import unittest
from pathlib import Path

from harness.pe import RT_BITMAP, RT_GROUP_ICON, RT_ICON, Pe
from PIL import Image, ImageChops, ImageStat
from tool_dist_test import DIST, inspect_json, tovemira  # takes the three arguments

ICON_SIDES = [16, 24, 32, 48, 64, 256]


def art_picture(width, height):
    """A smooth picture with soft transparency: colour gradients and an
    opacity that falls off towards the corners."""
    image = Image.new("RGBA", (width, height))
    cx, cy = width / 2, height / 2
    image.putdata([(int(255 * x / width), int(255 * y / height), 160,
                    max(0, min(255, int(255 * (1.3 - ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5 / min(cx, cy))))))
                   for y in range(height) for x in range(width)])
    return image


def dib_icon_image(data):
    """A 32-bit icon DIB (colours, then the mask) as an RGBA picture."""
    _, width, height2, _, bits = struct.unpack_from("<IiiHH", data, 0)
    if bits != 32 or height2 != 2 * width:
        raise AssertionError("icon DIB %dx%d, %d bits" % (width, height2, bits))
    rows = [data[40 + r * width * 4:40 + (r + 1) * width * 4] for r in range(width)]
    bgra = b"".join(reversed(rows))
    return Image.frombytes("RGBA", (width, width), bgra, "raw", "BGRA")


def difference(ours, reference):
    """Mean and largest difference of two RGBA pictures over all channels,
    colours counted as premultiplied by their opacity."""
    def premultiplied(image):
        return image.convert("RGBa").tobytes()
    a, b = premultiplied(ours), premultiplied(reference)
    diffs = [abs(x - y) for x, y in zip(a, b)]
    return sum(diffs) / len(diffs), max(diffs)


class PngArt(unittest.TestCase):
    """PNG art wrapped by the built tool, compared against Pillow's decode
    of the same PNGs (a second, independent decoder and resizer)."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="tovemira-png-")
        cls.dir = Path(cls.tmp.name)
        cls.icon = art_picture(320, 240)
        cls.icon.save(cls.dir / "app.png")
        cls.splash = art_picture(90, 60)
        cls.splash.save(cls.dir / "splash.png")
        jar = cls.dir / "app.jar"
        jar.write_bytes((DIST / "sample.jar").read_bytes())
        (cls.dir / "app.toml").write_text("\n".join([
            'jar = "app.jar"', 'icon = "app.png"', 'min_version = "1.8"',
            "[splash]", 'on = true', 'timeout = 10', 'image = "splash.png"', 'background = "#336699"',
            "[version]", 'file_version = "2.0.1"', 'product_name = "PNG Art"', 'company = "Example"', ""]))
        cls.out = cls.dir / "art.exe"
        result = tovemira("wrap", cls.dir / "app.toml", "--stub", DIST / "tovemira-launcher.exe", "-o", cls.out)
        if result.returncode != 0:
            raise AssertionError(result.stderr)
        cls.warnings = result.stderr
        cls.resources = {(r[0], r[1]): r[3] for r in Pe(cls.out.read_bytes()).resources()}

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def icon_images(self):
        group = self.resources[(RT_GROUP_ICON, 1)]
        count = struct.unpack_from("<H", group, 4)[0]
        entries = [struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i) for i in range(count)]
        return [(e, self.resources[(RT_ICON, e[7])]) for e in entries]

    def test_icon_group_has_every_size_and_pillow_reads_it(self):
        images = self.icon_images()
        self.assertEqual([e[0] or 256 for e, _ in images], ICON_SIDES)
        self.assertEqual([e[5] for e, _ in images], [32] * 6)
        self.assertEqual([data[:8] == b"\x89PNG\r\n\x1a\n" for _, data in images], [False] * 5 + [True])
        # The group and its images as an .ico file, opened by Pillow.
        header = struct.pack("<HHH", 0, 1, len(images))
        offset = 6 + 16 * len(images)
        entries, blobs = b"", b""
        for e, data in images:
            entries += struct.pack("<BBBBHHII", e[0], e[1], e[2], 0, e[4], e[5], len(data), offset + len(blobs))
            blobs += data
        ico = self.dir / "group.ico"
        ico.write_bytes(header + entries + blobs)
        with Image.open(ico) as opened:
            self.assertEqual(sorted(opened.info["sizes"]), [(s, s) for s in ICON_SIDES])

    def test_icon_pixels_are_close_to_a_reference_resize(self):
        square = Image.new("RGBA", (320, 320), (0, 0, 0, 0))
        square.paste(self.icon, (0, 40))
        for (entry, data), side in zip(self.icon_images(), ICON_SIDES):
            with self.subTest(side=side):
                ours = Image.open(io.BytesIO(data)).convert("RGBA") if side == 256 else dib_icon_image(data)
                self.assertEqual(ours.size, (side, side))
                reference = square.resize((side, side), Image.LANCZOS)
                mean, largest = difference(ours, reference)
                self.assertLess(mean, 1.5, "mean difference")
                self.assertLess(largest, 16, "largest difference")

    def test_splash_is_the_png_over_its_background(self):
        dib = self.resources[(RT_BITMAP, 1)]
        _, width, height, _, bits = struct.unpack_from("<IiiHH", dib, 0)
        self.assertEqual((width, height, bits), (90, 60, 24))
        row = (width * 3 + 3) // 4 * 4
        rows = [dib[40 + r * row:40 + r * row + width * 3] for r in range(height)]
        ours = Image.frombytes("RGB", (width, height), b"".join(reversed(rows)), "raw", "BGR")
        reference = Image.alpha_composite(Image.new("RGBA", (width, height), (0x33, 0x66, 0x99, 255)), self.splash)
        self.assertLessEqual(max(ImageStat.Stat(ImageChops.difference(ours, reference.convert("RGB"))).extrema[c][1]
                                 for c in range(3)), 1)

    def test_inspect_shows_the_version_block_and_manifest_and_check_passes(self):
        report = inspect_json(self.out)
        self.assertEqual(report["version"], {
            "file_version": "2.0.1.0", "product_version": "2.0.1.0", "table": "000004B0",
            "strings": {"CompanyName": "Example", "FileDescription": "PNG Art", "FileVersion": "2.0.1",
                        "ProductName": "PNG Art", "ProductVersion": "2.0.1"}})
        self.assertEqual(report["manifest"]["execution_level"], "asInvoker")
        text = tovemira("inspect", self.out).stdout
        self.assertIn("version:      version 1: file 2.0.1.0, product 2.0.1.0, string table 000004B0", text)
        self.assertIn('  ProductName        "PNG Art"', text)
        self.assertIn("manifest:     manifest 1: runs asInvoker", text)
        result = tovemira("check", self.out)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertNotIn("warning", result.stdout)

    def test_damaged_or_oversized_art_is_refused_in_one_line(self):
        good = io.BytesIO()
        art_picture(8, 8).save(good, "PNG")
        png = bytearray(good.getvalue())
        idat = png.index(b"IDAT") - 4
        png[idat:idat + 4] = struct.pack(">I", 0x80000000)   # stb_image gives up without a reason
        (self.dir / "chunk.png").write_bytes(png)
        huge = bytearray(good.getvalue())
        huge[16:24] = struct.pack(">II", 100000, 100000)
        (self.dir / "huge.png").write_bytes(huge)
        bmp = struct.pack("<2sIHHI", b"BM", 0, 0, 0, 54) + struct.pack("<IiiHHIIiiII", 40, 8000, 8000, 1, 24, 0, 0, 0, 0, 0, 0)
        (self.dir / "huge.bmp").write_bytes(bmp + bytes(64))
        base = 'jar = "app.jar"\nmin_version = "1.8"\n'
        splash = '[splash]\non = true\ntimeout = 10\nimage = "%s"\n'
        cases = [
            ("a PNG icon stb gives up on", base + 'icon = "chunk.png"\n', "chunk.png: the PNG cannot be read (damaged data)"),
            ("a PNG splash stb gives up on", base + splash % "chunk.png", "chunk.png: the PNG cannot be read (damaged data)"),
            ("a BMP splash of 8000x8000", base + splash % "huge.bmp",
             "huge.bmp: the picture is 8000x8000 pixels, larger than any screen: its splash bitmap would add 184 MB"),
            ("a PNG splash of 100000x100000", base + splash % "huge.png",
             "huge.png: the picture is 100000x100000 pixels, larger than any screen"),
        ]
        for what, config, message in cases:
            with self.subTest(what):
                (self.dir / "refused.toml").write_text(config)
                result = tovemira("wrap", self.dir / "refused.toml", "--stub", DIST / "tovemira-launcher.exe",
                                  "-o", self.dir / "refused.exe")
                self.assertEqual(result.returncode, 1, result.stderr)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn(message, lines[0])
                self.assertFalse((self.dir / "refused.exe").exists())

    def test_wrapping_again_gives_the_same_bytes(self):
        again = self.dir / "again.exe"
        result = tovemira("wrap", self.dir / "app.toml", "--stub", DIST / "tovemira-launcher.exe", "-o", again)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(again.read_bytes(), self.out.read_bytes())


if __name__ == "__main__":
    unittest.main(verbosity=2)
