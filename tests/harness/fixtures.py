"""Files the end-to-end scenarios, the demo, the launch benchmark and the
packager's tests are made of: the application archive (zipped, or written by
hand to the byte), the splash bitmap, the packager's config and its runs,
and the changes the packager rightly refuses to make (a property
value longer than the launcher holds, a resource left out), done here on a
finished launcher.
"""

import io
import os
import struct
import subprocess
import zipfile
import zlib

from harness import pe


def write_jar(path, stored=0, main_class="e2e.Main"):
    """A small Java archive with a manifest naming `main_class` and that
    class's file, and with `stored` bytes more in a stored entry. The
    stand-in runtime never opens it; the packager checks that it is sound."""
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nMain-Class: %s\r\n\r\n" % main_class)
        z.writestr(main_class.replace(".", "/") + ".class", b"\xca\xfe\xba\xbe" + bytes(60))
        if stored:
            z.writestr(zipfile.ZipInfo("e2e/data.bin"), bytes(stored))
    with open(path, "wb") as f:
        f.write(buf.getvalue())


def write_bitmap(path, width, height, rgb=(0, 0, 0), gap=0, offset=None, compression=0):
    """A 24-bit bottom-up BMP file of one colour; for the packager's
    refusals, `gap` bytes between the header and the pixels, the pixel
    offset set to `offset` instead, or another compression recorded."""
    row = bytes((rgb[2], rgb[1], rgb[0])) * width
    row += bytes((4 - len(row) % 4) % 4)
    pixels = row * height
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, compression, len(pixels), 2835, 2835, 0, 0)
    body = info + bytes(gap) + pixels
    at = 14 + len(info) + gap if offset is None else offset
    header = struct.pack("<2sIHHI", b"BM", 14 + len(body), 0, 0, at)
    with open(path, "wb") as f:
        f.write(header + body)


MANIFEST = b"Manifest-Version: 1.0\r\nMain-Class: Main\r\n\r\n"


def write_stored_jar(path, entries, manifest=MANIFEST, zip64=False):
    """A stored ZIP written by hand: META-INF/MANIFEST.MF, then `entries`
    (name, bytes). With zip64, ZIP64 end records as a JAR tool writes them
    past 65,535 entries (their offsets relative to the archive's first byte)."""
    local, central = bytearray(), bytearray()
    for name, data in [("META-INF/MANIFEST.MF", manifest)] + list(entries):
        name = name.encode() if isinstance(name, str) else name
        crc, at = zlib.crc32(data), len(local)
        local += struct.pack("<IHHHHHIIIHH", 0x04034B50, 10, 0, 0, 0, 0, crc, len(data), len(data), len(name), 0)
        local += name + data
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 10, 0, 0, 0, 0, crc, len(data), len(data),
                               len(name), 0, 0, 0, 0, 0, at)
        central += name
    count = len(entries) + 1
    tail = b""
    if zip64:
        end64 = len(local) + len(central)
        tail += struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, count, count, len(central), len(local))
        tail += struct.pack("<IIQI", 0x07064B50, 0, end64, 1)
        count = 0xFFFF
    tail += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, len(central), len(local), 0)
    with open(path, "wb") as f:
        f.write(bytes(local) + bytes(central) + tail)


def toml_value(v):
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, int):
        return str(v)
    out = ['"']
    for ch in v:
        if ch in '"\\':
            out.append("\\" + ch)
        elif ord(ch) < 0x20 or ord(ch) == 0x7F:
            out.append("\\u%04x" % ord(ch))
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def write_config(path, jar, props, splash_image=None):
    """The packager's config: `props` maps config keys (runtime_dir,
    splash.timeout, runtime.search, version.file_version, ...) to values; a
    key with a dot goes into the table its first part names ([splash],
    [runtime], [version])."""
    top = {"jar": jar}
    tables = {}
    if splash_image:
        tables["splash"] = {"image": splash_image}
    for k, v in props.items():
        if "." in k:
            table, key = k.split(".", 1)
            tables.setdefault(table, {})[key] = v
        else:
            top[k] = v
    lines = ["%s = %s" % (k, toml_value(v)) for k, v in top.items()]
    for table, entries in tables.items():
        lines.append("[%s]" % table)
        lines += ["%s = %s" % (k, toml_value(v)) for k, v in entries.items()]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def run_tool(tool, *args, **kwargs):
    """`tool ARGS...`, its output captured (bytes unless text=True is
    given); each argument a path, a number, a text or raw bytes."""
    words = [a if isinstance(a, bytes) else str(a) for a in (tool, *args)]
    return subprocess.run(words, capture_output=True, **kwargs)


def _run(tovemira, command, target, *options):
    """Runs `tovemira COMMAND TARGET OPTIONS...`; RuntimeError with its output when it fails."""
    r = subprocess.run([tovemira, command, target, *options], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if r.returncode != 0:
        raise RuntimeError("tovemira %s %s failed:\n%s" % (command, target, r.stdout.decode(errors="replace")))


def wrap(tovemira, config, stub, output):
    _run(tovemira, "wrap", config, "--stub", stub, "-o", output)


def make_signing_key(directory):
    """A self-signed code-signing certificate and its key, made for this run."""
    cert, key = os.path.join(directory, "signer.pem"), os.path.join(directory, "signer.key")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "3",
                    "-subj", "/CN=Tovemira e2e", "-addext", "extendedKeyUsage=codeSigning",
                    "-keyout", key, "-out", cert], check=True, capture_output=True)
    return cert, key


def sign(tovemira, path, cert, key):
    _run(tovemira, "sign", path, "--cert", cert, "--key", key)


# ------------------------------------------------------------------ PE patch


def is_i386(path):
    """True for an i386 (PE32) image, false for x86_64."""
    return pe.read(path).machine == pe.MACHINE_I386


def _align(n, a):
    return (n + a - 1) // a * a


def _replace(path, data):
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)


def drop_resource(path, type_id, res_id):
    """Takes resource `res_id` of type `type_id` out of the resource tree of
    the finished launcher at `path` (its data stays, unreferenced): a
    launcher the packager would refuse to write, such as one without a
    splash time-out while the splash is on."""
    data = bytearray(open(path, "rb").read())
    image = pe.Pe(data)
    t = image.resource_find(type_id)
    counts = image.resource_base() + t + 12
    named, ids = struct.unpack_from("<HH", data, counts)
    entries = list(image.resource_entries(t))
    end = entries[-1][2] + 8
    for key, _, entry in entries[named:]:
        if key == res_id:
            data[entry:end] = data[entry + 8:end] + bytes(8)
            struct.pack_into("<H", data, counts + 2, ids - 1)
            struct.pack_into("<I", data, image.checksum_at, 0)                # CheckSum: not kept
            _replace(path, data)
            return
    raise KeyError(res_id)


def misplace_resource(path, prop_id, rva=None, size=None, language=1024):
    """Damages the data entry of RCDATA resource `prop_id` in the finished
    launcher at `path`: its data address set to `rva` and/or its size to
    `size` (None keeps the field), as a damaged or hand-made file may hold."""
    data = bytearray(open(path, "rb").read())
    image = pe.Pe(data)
    entry = image.resource_base() + image.resource_find(pe.RT_RCDATA, prop_id, language)
    old_rva, old_size = struct.unpack_from("<II", data, entry)
    struct.pack_into("<II", data, entry, old_rva if rva is None else rva, old_size if size is None else size)
    struct.pack_into("<I", data, image.checksum_at, 0)                # CheckSum: not kept
    _replace(path, data)


def store_property(path, prop_id, text, language=1024):
    """Replaces the stored text of RCDATA resource `prop_id` in the finished
    launcher at `path` with `text` (bytes) and its NUL, whatever its length.
    The property must already be stored. The new data goes into room added
    at the end of the resource section, which is the image's last section;
    the archive behind the image moves along unchanged."""
    data = bytearray(open(path, "rb").read())
    image = pe.Pe(data)
    last = image.sections[-1]
    va, vsize, rawsize, rawptr = last["va"], last["vsize"], last["rawsize"], last["rawptr"]
    if image.directories[pe.DIR_RESOURCE][0] != va:
        raise ValueError("the resource section is not the last section")
    entry = rawptr + image.resource_find(pe.RT_RCDATA, prop_id, language)
    value = bytes(text) + b"\0"
    used = max(vsize, rawsize)
    new_rva_off = _align(used, 8)
    new_raw = _align(new_rva_off + len(value), image.file_alignment)
    image_end = rawptr + rawsize
    grown = bytearray(new_raw - rawsize)
    grown[new_rva_off - rawsize:new_rva_off - rawsize + len(value)] = value
    struct.pack_into("<II", data, entry, va + new_rva_off, len(value))
    struct.pack_into("<I", data, last["header"] + 8, new_rva_off + len(value))        # VirtualSize
    struct.pack_into("<I", data, last["header"] + 16, new_raw)                          # SizeOfRawData
    struct.pack_into("<I", data, image.directory_at(pe.DIR_RESOURCE) + 4, new_rva_off + len(value))
    struct.pack_into("<I", data, image.size_of_image_at,
                     _align(va + new_rva_off + len(value), image.section_alignment))
    struct.pack_into("<I", data, image.checksum_at, 0)                                # CheckSum: not kept
    _replace(path, data[:image_end] + grown + data[image_end:])


def relocations_last(path):
    """Gives the finished launcher at `path` a .reloc section after its
    resource section, as linkers lay an image out by default (one empty
    relocation block, the base relocation directory pointing at it); the
    archive behind the image moves along unchanged."""
    data = bytearray(open(path, "rb").read())
    image = pe.Pe(data)
    last = image.sections[-1]
    header = image.section_table_end
    if header + pe.SECTION_HEADER_SIZE > min(s["rawptr"] for s in image.sections if s["rawsize"]):
        raise ValueError("no room for another section header")
    va = _align(last["va"] + max(last["vsize"], last["rawsize"]), image.section_alignment)
    image_end = image.image_end()
    block = struct.pack("<II", 0x1000, 8)              # a page, and the block's size: no entries
    struct.pack_into("<8sIIIIIIHHI", data, header, b".reloc", len(block), va, image.file_alignment, image_end,
                     0, 0, 0, 0, 0x42000040)           # initialised data, discardable, readable
    pe_header = struct.unpack_from("<I", data, 0x3C)[0]
    struct.pack_into("<H", data, pe_header + 6, len(image.sections) + 1)
    struct.pack_into("<I", data, image.size_of_image_at, va + image.section_alignment)
    struct.pack_into("<II", data, image.directory_at(pe.DIR_BASERELOC), va, len(block))
    struct.pack_into("<I", data, image.checksum_at, 0)                                # CheckSum: not kept
    section = block + bytes(image.file_alignment - len(block))
    _replace(path, data[:image_end] + section + data[image_end:])
