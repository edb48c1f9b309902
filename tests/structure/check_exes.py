#!/usr/bin/env python3
"""Checks the built launcher executables for the facts their users rely on.

    check_exes.py stub DIST          the i686 stub: PE32, GUI, i386, plain imports,
                                     no resources, nothing appended, room for
                                     one more section header, at most 28,672
                                     bytes (the x86_64 twin: 32,768)
    check_exes.py x64 DIST           the x86_64 twin: PE32+, GUI, plain imports
    check_exes.py console DIST       the console stubs, i686 and x86_64: the same
                                     checks, console subsystem
    check_exes.py launcher EXE JAR STUB [--manifest]
                                     a launcher file with the sample's settings:
                                     resources, .rsrc last, the image ends there
                                     and JAR follows unchanged; every other
                                     section is the stub's, byte for byte; with
                                     --manifest it also holds the packager's
                                     manifest (run as invoker), else none

Exits 0 when every check passes; prints each failed check and exits 1. Run
with tests/ on PYTHONPATH (for tests/harness), as ctest does.
"""
import struct
import subprocess
import sys
from pathlib import Path

from harness.pe import (DIR_BASERELOC, DLLCHAR_DYNAMIC_BASE, LANG_NEUTRAL_DEFAULT, MACHINE_AMD64, MACHINE_I386,
                        RT_GROUP_ICON, RT_ICON, RT_MANIFEST, RT_RCDATA, SUBSYSTEM_CONSOLE, SUBSYSTEM_GUI, Pe)
from harness.stubs import SIZE_LIMITS as STUB_SIZE_LIMITS

ALLOWED_DLLS = {"kernel32.dll", "user32.dll", "advapi32.dll", "shell32.dll", "msvcrt.dll"}
FILE_ALIGNMENT = 512

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def file_description(path):
    return subprocess.run(["file", "-b", str(path)], capture_output=True, text=True, check=True).stdout.strip()


def check_common(pe, label, machine, subsystem=SUBSYSTEM_GUI):
    check(pe.machine == machine, "%s: machine 0x%x" % (label, pe.machine))
    check(pe.subsystem == subsystem, "%s: subsystem %d, not %d" % (label, pe.subsystem, subsystem))
    dlls = pe.imported_dlls()
    check({d.lower() for d in dlls} <= ALLOWED_DLLS, "%s: imports %s" % (label, ", ".join(dlls)))
    check(any(d.lower() == "kernel32.dll" for d in dlls), "%s: kernel32 not imported" % label)
    # Without relocations the image cannot move: it must not ask for a random base.
    if not pe.directories[DIR_BASERELOC][1]:
        check(not pe.dll_characteristics & DLLCHAR_DYNAMIC_BASE,
              "%s: no relocations but dynamic base is requested" % label)
    text = next((s for s in pe.sections if s["name"] == ".text"), None)
    check(text is not None and text["va"] <= pe.entry < text["va"] + text["vsize"],
          "%s: entry point outside .text" % label)
    check(pe.file_alignment == FILE_ALIGNMENT, "%s: file alignment %d" % (label, pe.file_alignment))


def section_bytes(pe, section):
    return pe.data[section["rawptr"]:section["rawptr"] + section["rawsize"]]


def check_plain_stub(path, machine, description, subsystem=SUBSYSTEM_GUI):
    data = path.read_bytes()
    pe = Pe(data)
    label = path.name
    check(file_description(path).startswith(description),
          "%s: file says %r" % (label, file_description(path)))
    check_common(pe, label, machine, subsystem)
    check(pe.resources() == [], "%s: carries resources" % label)
    rsrc = [s for s in pe.sections if s["name"] == ".rsrc"]
    check(not rsrc or pe.last_section()["name"] == ".rsrc", "%s: .rsrc is not the last section" % label)
    check(pe.image_end() == len(data), "%s: %d bytes after the image" % (label, len(data) - pe.image_end()))
    limit = STUB_SIZE_LIMITS[machine]
    check(len(data) <= limit, "%s: %d bytes, over the %d-byte limit" % (label, len(data), limit))
    # A packager adds the resource section with one more header in place.
    first_raw = min(s["rawptr"] for s in pe.sections if s["rawsize"])
    check(pe.section_table_end + 40 <= first_raw, "%s: no room for one more section header" % label)


def check_launcher(path, jar_path, stub_path, manifest=False):
    data, jar = path.read_bytes(), jar_path.read_bytes()
    pe = Pe(data)
    label = path.name
    check_common(pe, label, MACHINE_I386)
    check(pe.magic == 0x10B, "%s: not PE32" % label)

    end = pe.image_end()
    check(pe.last_section()["name"] == ".rsrc", "%s: last section is %s" % (label, pe.last_section()["name"]))
    check(end % FILE_ALIGNMENT == 0, "%s: image ends at %d, not file-aligned" % (label, end))
    check(data[end:] == jar, "%s: the bytes after the image are not %s" % (label, jar_path.name))
    check(jar[:4] == b"PK\3\4", "%s: %s is not a ZIP archive" % (label, jar_path.name))

    resources = pe.resources()
    types = {r[0] for r in resources}
    expected_types = {RT_ICON, RT_GROUP_ICON, RT_RCDATA} | ({RT_MANIFEST} if manifest else set())
    check(types == expected_types, "%s: resource types %s" % (label, sorted(types)))
    manifests = {r[1]: r[3] for r in resources if r[0] == RT_MANIFEST}
    if manifest:
        check(sorted(manifests) == [1], "%s: manifests %s" % (label, sorted(manifests)))
        check(b'<requestedExecutionLevel level="asInvoker"' in manifests.get(1, b""),
              "%s: manifest 1 does not ask to run as invoker" % label)
    check(all(r[2] == LANG_NEUTRAL_DEFAULT for r in resources), "%s: a resource not under language 1024" % label)
    rcdata = {r[1]: r[3] for r in resources if r[0] == RT_RCDATA}
    check(sorted(rcdata) == [2, 10], "%s: stored properties %s" % (label, sorted(rcdata)))
    check(rcdata.get(2) == b"1.4.2\0", "%s: property 2 is %r" % (label, rcdata.get(2)))
    title = rcdata.get(10, b"")
    check(len(title) >= 2 and title.index(b"\0") == len(title) - 1 and len(title) <= 128,
          "%s: property 10 is not one text of 1 to 127 characters and its NUL: %r" % (label, title))

    icons = {r[1]: r[3] for r in resources if r[0] == RT_ICON}
    groups = {r[1]: r[3] for r in resources if r[0] == RT_GROUP_ICON}
    check(sorted(groups) == [1], "%s: icon groups %s" % (label, sorted(groups)))
    group = groups.get(1, b"\0" * 20)
    _, kind, count = struct.unpack_from("<HHH", group, 0)
    check(kind == 1 and count == 1, "%s: icon group 1 has %d entries" % (label, count))
    width, height, _, _, _, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6)
    check((width, height, bits) == (32, 32, 8), "%s: icon entry %dx%d, %d bits" % (label, width, height, bits))
    icon = icons.get(icon_id, b"")
    check(len(icon) == size == 2216, "%s: icon %d has %d bytes" % (label, icon_id, len(icon)))
    if len(icon) >= 40:
        _, w, h, _, bpp = struct.unpack_from("<IiiHH", icon, 0)
        check((w, h, bpp) == (32, 64, 8), "%s: icon bitmap %dx%d, %d bits" % (label, w, h, bpp))

    # The launcher runs the stub's code: its sections are the stub's, at the
    # same addresses, with the same bytes; only .rsrc is added.
    stub = Pe(stub_path.read_bytes())
    added = [s["name"] for s in pe.sections if s["name"] not in {t["name"] for t in stub.sections}]
    check(added == [".rsrc"], "%s: sections added to the stub's: %s" % (label, added))
    check(pe.entry == stub.entry, "%s: entry point differs from the stub's" % label)
    for ours in stub.sections:
        theirs = next((s for s in pe.sections if s["name"] == ours["name"]), None)
        check(theirs is not None and theirs["va"] == ours["va"] and theirs["vsize"] == ours["vsize"]
              and section_bytes(pe, theirs) == section_bytes(stub, ours),
              "%s: section %s is not the stub's" % (label, ours["name"]))


def main():
    args = sys.argv[1:]
    if args[:1] in (["stub"], ["x64"], ["console"]) and len(args) == 2:
        dist = Path(args[1])
        if args[0] == "stub":
            check_plain_stub(dist / "tovemira-launcher.exe", MACHINE_I386, "PE32 executable (GUI) Intel 80386")
        elif args[0] == "x64":
            check_plain_stub(dist / "tovemira-launcher-x64.exe", MACHINE_AMD64, "PE32+ executable (GUI) x86-64")
        else:
            check_plain_stub(dist / "tovemira-launcher-console.exe", MACHINE_I386,
                             "PE32 executable (console) Intel 80386", SUBSYSTEM_CONSOLE)
            check_plain_stub(dist / "tovemira-launcher-console-x64.exe", MACHINE_AMD64,
                             "PE32+ executable (console) x86-64", SUBSYSTEM_CONSOLE)
    elif args[:1] == ["launcher"] and len(args) in (4, 5) and args[4:] in ([], ["--manifest"]):
        check_launcher(Path(args[1]), Path(args[2]), Path(args[3]), manifest=args[4:] == ["--manifest"])
    else:
        print(__doc__)
        return 2
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
