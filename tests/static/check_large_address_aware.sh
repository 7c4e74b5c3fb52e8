#!/usr/bin/env bash
# Static check of a built 32-bit Windows program: its file header carries
# IMAGE_FILE_LARGE_ADDRESS_AWARE (0x0020), so on a 64-bit Windows it gets 4 GB of address
# space, room to map an archive near the format's 2 GiB limit beside its largest entry.
# Read from the bytes themselves: the COFF header follows the "PE\0\0" signature found at
# the offset stored at 0x3C; its Characteristics word is the header's last, 18 bytes in.
#   check_large_address_aware.sh FILE
set -euo pipefail
file=$1
u32() { od -An -tu4 -j"$1" -N4 "$file" | xargs; }
u16() { od -An -tu2 -j"$1" -N2 "$file" | xargs; }
pe=$(u32 60)
if [ "$(od -An -c -j"$pe" -N2 "$file" | tr -d ' ')" != "PE" ]; then
  echo "FAIL: $file has no PE signature at $pe"
  exit 1
fi
characteristics=$(u16 $((pe + 4 + 18)))
printf -v shown '0x%04x' "$characteristics"
if (((characteristics & 0x20) == 0)); then
  echo "FAIL: $file is not large-address-aware (Characteristics $shown)"
  exit 1
fi
echo "ok: $file is large-address-aware (Characteristics $shown)"
