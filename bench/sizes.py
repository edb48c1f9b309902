#!/usr/bin/env python3
"""Size rows for bench/run: the GUI stubs, the console stubs beside them, and
the sample launcher's image.

    PYTHONPATH=tests bench/sizes.py DIST      (bench/run sets PYTHONPATH)

The sample launcher is its image followed by the JAR; its image ends where
the raw data of its last section ends. The i686 stub, the product, is held
to 20,480 bytes; the x86_64 stub and the sample launcher's image to 24,576
bytes (tests/harness/stubs.py; tests/structure holds the stubs to them). The
console stubs have the budgets of their GUI twins. Each stub's row is followed by
its sections' raw sizes.
"""
import sys
from pathlib import Path

from harness.pe import MACHINE_AMD64, MACHINE_I386, Pe
from harness.stubs import SIZE_LIMITS

STUB_LIMIT = SIZE_LIMITS[MACHINE_I386]
LIMIT = SIZE_LIMITS[MACHINE_AMD64]


def section_row(figure, data):
    sizes = ", ".join("%s %s" % (s["name"], format(s["rawsize"], ",")) for s in Pe(data).sections)
    print("%s sections\t%s\traw sizes" % (figure, sizes))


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
    end = Pe(sample).image_end()
    ok &= row("sample launcher image (sample.exe without JAR)", end)
    print("sample launcher file (image + JAR)\t%s bytes\tJAR %s bytes" % (
        format(len(sample), ","), format(len(sample) - end, ",")))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
