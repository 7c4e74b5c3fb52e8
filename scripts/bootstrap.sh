#!/usr/bin/env bash
# Installs every Debian package the build and the tests need, Wine's 32-bit half
# included: the shipping i686 files are run for real under Wine. Idempotent: when all
# packages are present it only asks dpkg and returns within a second.
set -euo pipefail

# imagemagick: `import` takes the runner tests' screenshots, `convert` draws the banner;
# gzip, zstd and time: the tool's benchmark (bench/pbo_bench.sh).
# libz-mingw-w64-dev: deflate for the Windows builds of the codec benchmark.
# openssl, osslsigncode: a made runner signed with a throw-away certificate in the tests.
# python3-pefile: reads a made runner's version details independently of our code.
packages=(
  cmake ninja-build g++ clang clang-format libclang-rt-14-dev
  libgtest-dev zlib1g-dev libz-mingw-w64-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  wine wine64 wine32:i386 xvfb imagemagick gzip zstd time python3 libcli11-dev libtomlplusplus-dev
  openssl osslsigncode python3-pefile
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# wine32:i386 needs the i386 architecture. Once it is added, wine32:i386 counts as missing
# below, so the package list is fetched anew before installing.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "bootstrap: adding the i386 architecture (Wine's 32-bit half)"
  $SUDO dpkg --add-architecture i386
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "bootstrap: all ${#packages[@]} packages present"
else
  echo "bootstrap: installing ${missing[*]}"
  $SUDO apt-get update -q
  # One transaction for every package: Wine's two halves must be of the same version, so
  # apt may bring already installed amd64 Wine packages to the archive's current version.
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

bash "$(dirname "$0")/enable_i386.sh"
