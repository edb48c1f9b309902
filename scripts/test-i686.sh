#!/usr/bin/env bash
# The i686 product under 32-bit Wine through qemu, six rows of the Wine
# suite: the worked example, the console launcher's worked example,
# in-process on a 32-bit runtime and its fallback on a 64-bit jli.dll, and
# Unicode in-process on a runtime that reads UTF-8 and on an older one
# (the runtime's __stdcall splitter through the launcher's thunk), with
# the i686 launcher and an i686 stand-in runtime (part of `make test`, and
# `make test-i686` alone).
#
#   test-i686.sh BUILD DIST
#
# Turns the qemu-i386 binfmt entry on for this run only and always off again
# afterwards, on failure and on interruption too: while it is on, every new
# 64-bit Wine prefix on the machine also sets up its 32-bit half, slowly.
set -euo pipefail

build=${1:?usage: test-i686.sh BUILD DIST}
dist=${2:?usage: test-i686.sh BUILD DIST}
here=$(cd "$(dirname "$0")" && pwd)

trap '"$here/setup-i686-wine.sh" --off' EXIT
trap 'exit 130' INT TERM HUP

start=$(date +%s)
"$here/setup-i686-wine.sh"
PYTHONPATH="$here/../tests" python3 "$here/../tests/e2e/run_e2e.py" --work "$build/e2e-i686" --windows-build "$build/x64" \
    --host-build "$build/host" --dist "$dist" --stub-name tovemira-launcher.exe \
    --runtime-dir "$build/i686/tests/e2e" --only worked-example --only console-worked-example \
    --only inproc-exit-by-return --only inproc-fallback-other-bitness \
    --only unicode-inproc-21 --only unicode-inproc-17.0.4 --only options-beside-and-user-in-order --slow
echo "test-i686: the i686 run took $(( $(date +%s) - start ))s"
