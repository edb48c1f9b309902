#!/usr/bin/env bash
# Makes 32-bit Wine run on this machine, for the i686 launcher's smoke test
# (make test-i686): the i386 architecture, wine32:i386 and qemu-user-static,
# and qemu-i386-static registered in binfmt_misc, so that 32-bit ELF programs
# (Wine's own i386 loader and server) run under emulation on a kernel that
# cannot run them itself. Idempotent; must run as root.
#
#   setup-i686-wine.sh          set up, and turn the qemu-i386 entry on
#   setup-i686-wine.sh --off    turn the entry off again
#
# The entry is on only while the i686 test runs: with it on, every new
# 64-bit Wine prefix also sets up its 32-bit half under emulation, which
# takes minutes instead of seconds and would slow the x86_64 suite.
set -euo pipefail

binfmt=/proc/sys/fs/binfmt_misc
if [ "${1:-}" = "--off" ]; then
    [ -e $binfmt/qemu-i386 ] && echo 0 > $binfmt/qemu-i386
    exit 0
fi

if [ "$(id -u)" != 0 ]; then
    echo "setup-i686-wine: must run as root" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
    apt-get update -q
fi
need=()
installed wine32:i386 || need+=(wine32:i386)
command -v qemu-i386-static >/dev/null 2>&1 || need+=(qemu-user-static)
if [ ${#need[@]} -gt 0 ]; then
    echo "setup-i686-wine: installing ${need[*]}"
    apt-get install -y -q --no-install-recommends "${need[@]}" || {
        apt-get update -q
        apt-get install -y -q --no-install-recommends "${need[@]}"
    }
fi

[ -e $binfmt/register ] || mount -t binfmt_misc binfmt_misc $binfmt
if [ ! -e $binfmt/qemu-i386 ]; then
    # i386 ELF executables and shared objects (e_machine 3); "F" opens the
    # interpreter now, so it also serves inside other mount namespaces.
    magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    printf '%s' ":qemu-i386:M::$magic:$mask:/usr/bin/qemu-i386-static:F" > $binfmt/register
fi
echo 1 > $binfmt/qemu-i386
echo "setup-i686-wine: 32-bit Wine ready ($(cat $binfmt/qemu-i386 | head -1))"
