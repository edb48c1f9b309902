"""A small reader of PE images (PE32 and PE32+) for the checks, tests and
benchmarks: the file and optional headers, the data directories, the
section table, imports by DLL name and the resource tree.

    pe = Pe(data)                 # bytes or bytearray; ValueError if no PE
    pe.machine, pe.subsystem, pe.sections, pe.directories[DIR_RESOURCE]
    pe.resources()                # [(type, id, language, bytes), ...]

It reads, it does not write; the `*_at` attributes are the file offsets of
the fields a test patches in place (with struct.pack_into on a bytearray).
"""

import struct

MACHINE_I386, MACHINE_AMD64 = 0x14C, 0x8664
MAGIC_PE32, MAGIC_PE32_PLUS = 0x10B, 0x20B
SUBSYSTEM_GUI, SUBSYSTEM_CONSOLE = 2, 3
DLLCHAR_DYNAMIC_BASE = 0x40
DIR_IMPORT, DIR_RESOURCE, DIR_BASERELOC = 1, 2, 5
RT_BITMAP, RT_ICON, RT_RCDATA, RT_GROUP_ICON, RT_MANIFEST = 2, 3, 10, 14, 24
LANG_NEUTRAL_DEFAULT = 1024
SECTION_HEADER_SIZE = 40


class Pe:
    """The headers, sections, data directories and resources of a PE image.

    Sections are dicts: name, vsize, va, rawsize, rawptr, and header (the
    file offset of the section's header). Directories are (rva, size)."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        self.machine, nsections, _, _, _, opt_size, self.characteristics = struct.unpack_from("<HHIIIHH", data, pe + 4)
        self.characteristics_at = pe + 22
        opt = pe + 24
        self.magic = struct.unpack_from("<H", data, opt)[0]
        self.entry = struct.unpack_from("<I", data, opt + 16)[0]
        self.section_alignment, self.file_alignment = struct.unpack_from("<II", data, opt + 32)
        self.size_of_image_at = opt + 56
        self.checksum_at = opt + 64
        self.subsystem, self.dll_characteristics = struct.unpack_from("<HH", data, opt + 68)
        self.directory_table = opt + (96 if self.magic == MAGIC_PE32 else 112)
        count = struct.unpack_from("<I", data, self.directory_table - 4)[0]
        self.directories = [struct.unpack_from("<II", data, self.directory_table + 8 * i) for i in range(count)]
        self.section_table = opt + opt_size
        self.section_table_end = self.section_table + SECTION_HEADER_SIZE * nsections
        self.sections = []
        for i in range(nsections):
            header = self.section_table + SECTION_HEADER_SIZE * i
            raw = struct.unpack_from("<8sIIII", data, header)
            name = raw[0].rstrip(b"\0").decode("ascii", "replace")
            self.sections.append({"name": name, "vsize": raw[1], "va": raw[2], "rawsize": raw[3], "rawptr": raw[4],
                                  "header": header})

    def directory_at(self, index):
        """File offset of data directory `index` (its rva, then its size)."""
        return self.directory_table + 8 * index

    def image_end(self):
        """File offset where the last section's raw data ends."""
        return max(s["rawptr"] + s["rawsize"] for s in self.sections if s["rawsize"])

    def last_section(self):
        return max((s for s in self.sections if s["rawsize"]), key=lambda s: s["rawptr"])

    def offset(self, rva):
        for s in self.sections:
            if s["va"] <= rva < s["va"] + max(s["vsize"], s["rawsize"]):
                return rva - s["va"] + s["rawptr"]
        raise ValueError("address 0x%x lies in no section" % rva)

    def cstring(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii", "replace")

    def imported_dlls(self):
        rva, size = self.directories[DIR_IMPORT]
        names = []
        if not size:
            return names
        at = self.offset(rva)
        while True:
            descriptor = struct.unpack_from("<IIIII", self.data, at)
            if descriptor == (0, 0, 0, 0, 0):
                return names
            names.append(self.cstring(descriptor[3]))
            at += 20

    def resource_base(self):
        """File offset of the resource tree's root directory, None without one."""
        rva, size = self.directories[DIR_RESOURCE]
        return self.offset(rva) if size else None

    def resource_entries(self, at):
        """The entries of the resource directory at `at` (relative to the
        root): (key, target, file offset of the entry). A named entry's key
        is its name's offset, negative; a target with the top bit set is a
        directory. None without a resource tree."""
        base = self.resource_base()
        if base is None:
            return
        named, numbered = struct.unpack_from("<HH", self.data, base + at + 12)
        for i in range(named + numbered):
            entry = base + at + 16 + 8 * i
            name, target = struct.unpack_from("<II", self.data, entry)
            yield (-(name & 0x7FFFFFFF) if name & 0x80000000 else name), target, entry

    def resource_find(self, *ids):
        """Follows integer ids (type, then id, then language) down from the
        root; the offset, relative to the root, of the directory or data
        entry the last one names. KeyError when one is missing."""
        at = 0
        for ident in ids:
            at = next((t & 0x7FFFFFFF for key, t, _ in self.resource_entries(at) if key == ident), None)
            if at is None:
                raise KeyError(ident)
        return at

    def resources(self):
        """Every resource as (type, id, language, bytes). Named entries are
        reported with their name's offset as a negative id."""
        base = self.resource_base()
        if base is None:
            return []
        found = []
        for rtype, t, _ in self.resource_entries(0):
            for rid, n, _ in self.resource_entries(t & 0x7FFFFFFF):
                for lang, leaf, _ in self.resource_entries(n & 0x7FFFFFFF):
                    data_rva, data_size = struct.unpack_from("<II", self.data, base + leaf)
                    start = self.offset(data_rva)
                    found.append((rtype, rid, lang, self.data[start:start + data_size]))
        return found


def read(path):
    """The PE image in the file at `path`."""
    with open(path, "rb") as f:
        return Pe(f.read())
