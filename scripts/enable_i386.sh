#!/usr/bin/env bash
# Makes 32-bit x86 Linux programs start, so Wine's 32-bit half can run the shipping i686
# files. Most x86-64 kernels run them natively and then this does nothing. Some kernels
# have their IA-32 emulation switched off ("32-bit emulation disabled" in the kernel log,
# and exec fails with "Exec format error"): there every 32-bit program is started through
# QEMU's user-mode emulator, registered with the kernel's binfmt_misc.
#
# The emulator must honour MAP_FIXED_NOREPLACE: Wine reserves its address space with it,
# and QEMU before version 8 treats that flag as a mere hint, so every 32-bit Wine program
# then spends about a minute in some 65,000 futile mmap calls before it starts. Debian 12
# ships QEMU 7.2; its backports archive has a current one.
#
# The registration lasts until the machine restarts; the test command runs this each time.
set -euo pipefail

probe=/usr/lib/wine/wine   # a 32-bit program of Wine's 32-bit half
registration=/proc/sys/fs/binfmt_misc/qemu-i386

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

if [ ! -x "$probe" ]; then
  echo "enable_i386: $probe is missing: Wine's 32-bit half (wine32:i386) is not installed" >&2
  exit 1
fi

if [ ! -e "$registration" ] && "$probe" --version >/dev/null 2>&1; then
  echo "enable_i386: this kernel runs 32-bit programs itself"
  exit 0
fi

qemu=/usr/bin/qemu-i386
qemu_major() {
  "$qemu" --version 2>/dev/null | sed -n 's/^qemu-i386 version \([0-9]*\)\..*/\1/p'
}
qemu_current() {
  local major
  major=$(qemu_major)
  [ -n "$major" ] && [ "$major" -ge 8 ]
}

if ! qemu_current; then
  . /etc/os-release
  suite=""
  if [ "${VERSION_CODENAME:-}" = bookworm ]; then
    suite=bookworm-backports
    list=/etc/apt/sources.list.d/bookworm-backports.sources
    if ! grep -rqs 'bookworm-backports' /etc/apt/sources.list /etc/apt/sources.list.d/; then
      echo "enable_i386: adding Debian's bookworm-backports archive (for a current QEMU)"
      printf '%s\n' 'Types: deb' 'URIs: http://deb.debian.org/debian' \
        'Suites: bookworm-backports' 'Components: main' \
        'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' | $SUDO tee "$list" >/dev/null
    fi
  fi
  echo "enable_i386: installing QEMU's user-mode emulator${suite:+ from $suite}"
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends ${suite:+-t "$suite"} qemu-user
fi
if ! qemu_current; then
  echo "enable_i386: QEMU 8 or later is needed; $qemu is: $("$qemu" --version 2>&1 | head -n 1)" >&2
  exit 1
fi

if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
  $SUDO mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
fi
if [ -e "$registration" ] && ! grep -qx "interpreter $qemu" "$registration"; then
  echo -1 | $SUDO tee "$registration" >/dev/null   # another emulator's entry: replace it
fi
if [ ! -e "$registration" ]; then
  # An i386 ELF executable or shared object. F: the kernel opens the emulator now, so the
  # registration works in every mount namespace.
  magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  printf '%s' ":qemu-i386:M::$magic:$mask:$qemu:F" | $SUDO tee /proc/sys/fs/binfmt_misc/register >/dev/null
fi
if ! "$probe" --version >/dev/null 2>&1; then
  echo "enable_i386: 32-bit programs still do not start through $qemu" >&2
  exit 1
fi
echo "enable_i386: 32-bit programs run through $("$qemu" --version | head -n 1)"
