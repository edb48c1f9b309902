#!/usr/bin/env python3
"""Size rows for bench/run: the GUI stubs, the console stubs beside them, and
the sample launcher's image.

    bench/sizes.py DIST

The sample launcher is its image followed by the JAR; its image ends where
the raw data of its last section ends. The i686 stub, the product, is held
to 20,480 bytes; the x86_64 stub and the sample launcher's image to 24,576
bytes (tests/structure holds the stubs to the same limits). The console
stubs have the budgets of their GUI twins. Each stub's row is followed by
its sections' raw sizes.
"""
import struct
import sys
from pathlib import Path

STUB_LIMIT = 20480
LIMIT = 24576


def image_end(data):
    """File offset where the last section's raw data ends."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    count = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + optional_size
    ends = []
    for i in range(count):
        raw_size, raw_pointer = struct.unpack_from("<II", data, table + 40 * i + 16)
        ends.append(raw_pointer + raw_size)
    return max(ends)


def sections(data):
    """(name, raw size) of each section, in table order."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    count = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + optional_size
    return [(data[table + 40 * i:table + 40 * i + 8].rstrip(b"\0").decode("ascii", "replace"),
             struct.unpack_from("<I", data, table + 40 * i + 16)[0]) for i in range(count)]


def section_row(figure, data):
    print("%s sections\t%s\traw sizes" % (figure, ", ".join("%s %s" % (n, format(z, ",")) for n, z in sections(data))))


def row(figure, size, limit=LIMIT):
    note = "%s, %.0f%% of the %s-byte limit" % (
        "within" if size <= limit else "OVER", 100.0 * size / limit, format(limit, ","))
    print("%s\t%s bytes\t%s" % (figure, format(size, ","), note))
    return size <= limit


def main():
    dist = Path(sys.argv[1] if len(sys.argv) > 1 else "dist")
    missing = [name for name in ("tovemira-launcher.exe", "tovemira-launcher-x64.exe", "tovemira-launcher-console.exe",
                                 "tovemira-launcher-console-x64.exe", "sample.exe")
               if not (dist / name).is_file()]
    if missing:
        print("sizes: %s not in %s; run `make` first" % (", ".join(missing), dist), file=sys.stderr)
        return 1
    ok = True
    for figure, name, limit in (("i686 stub", "tovemira-launcher.exe", STUB_LIMIT),
                                ("x86_64 stub", "tovemira-launcher-x64.exe", LIMIT),
                                ("i686 console stub", "tovemira-launcher-console.exe", STUB_LIMIT),
                                ("x86_64 console stub", "tovemira-launcher-console-x64.exe", LIMIT)):
        data = (dist / name).read_bytes()
        ok &= row("%s (%s)" % (figure, name), len(data), limit)
        section_row(figure, data)
    sample = (dist / "sample.exe").read_bytes()
    end = image_end(sample)
    ok &= row("sample launcher image (sample.exe without JAR)", end)
    print("sample launcher file (image + JAR)\t%s bytes\tJAR %s bytes" % (
        format(len(sample), ","), format(len(sample) - end, ",")))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
