#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# Idempotent and quiet when everything is there. Must run as root on a fresh
# machine; elsewhere it only reports what is missing.
set -euo pipefail

need=()
have() { command -v "$1" >/dev/null 2>&1; }
pkg_installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

have cmake                        || need+=(cmake)
have make                         || need+=(make)
have g++                          || need+=(g++)
have i686-w64-mingw32-g++         || need+=(g++-mingw-w64-i686 binutils-mingw-w64-i686)
have x86_64-w64-mingw32-g++       || need+=(g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64)
have javac                        || need+=(default-jdk-headless)
have file                         || need+=(file)
have python3                      || need+=(python3)
pkg_installed libgtest-dev        || need+=(libgtest-dev)
pkg_installed libgmock-dev        || need+=(libgmock-dev)
pkg_installed libtomlplusplus-dev || need+=(libtomlplusplus-dev)
pkg_installed libcli11-dev        || need+=(libcli11-dev)
have clang++                      || need+=(clang)                 # fuzzers: libFuzzer + sanitizers
pkg_installed libclang-rt-14-dev  || need+=(libclang-rt-14-dev)
pkg_installed zlib1g-dev         || need+=(zlib1g-dev)
have osslsigncode                 || need+=(osslsigncode)          # tovemira sign's default signer, its tests
have openssl                      || need+=(openssl)               # the signing tests' certificates
have unzip                        || need+=(unzip)
pkg_installed libstb-dev          || need+=(libstb-dev)            # PNG art: decode, resize, encode
pkg_installed python3-pil         || need+=(python3-pil)           # tests: a second PNG decoder
pkg_installed libz-mingw-w64-dev || need+=(libz-mingw-w64-dev)    # tovemira.exe, linked statically
have dpkg-shlibdeps               || need+=(dpkg-dev)              # make deb: the package's dependencies
if [ "${1:-}" = "--e2e" ]; then
    [ -x /usr/lib/wine/wine64 ]   || need+=(wine wine64)
    have Xvfb                     || need+=(xvfb)
    have xauth                    || need+=(xauth)
    have xwd                      || need+=(x11-apps)
    have convert                  || need+=(imagemagick)
fi

[ ${#need[@]} -eq 0 ] && exit 0
echo "install-deps: installing ${need[*]}"
if [ "$(id -u)" != 0 ]; then
    echo "install-deps: not root; install these packages: ${need[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
stamp=/var/lib/apt/periodic/tovemira-update-stamp
if [ ! -e "$stamp" ]; then
    apt-get update -q
    mkdir -p "$(dirname "$stamp")" && touch "$stamp"
fi
apt-get install -y -q --no-install-recommends "${need[@]}"
