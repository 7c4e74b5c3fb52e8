#!/usr/bin/env bash
# Static checks of a built 32-bit Windows file: PE machine i386 and only system DLLs
# imported (the files travel alone, so no MinGW runtime DLL may be needed).
#   check_pe.sh OBJDUMP FILE
set -euo pipefail
objdump=$1
file=$2
headers=$("$objdump" -f "$file")
if ! grep -q "file format pei-i386" <<<"$headers"; then
  echo "FAIL: $file is not a PE i386 file:"
  echo "$headers"
  exit 1
fi
allowed='^(KERNEL32|USER32|GDI32|COMCTL32|COMDLG32|SHELL32|OLE32|ADVAPI32|msvcrt|api-ms-win-crt-[a-z0-9-]+)\.dll$'
fail=0
while read -r dll; do
  if ! grep -Eiq "$allowed" <<<"$dll"; then
    echo "FAIL: $file imports $dll"
    fail=1
  fi
done < <("$objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p')
[ "$fail" -eq 0 ] && echo "ok: $file is PE i386 and imports only system DLLs"
exit "$fail"
