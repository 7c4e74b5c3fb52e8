#!/usr/bin/env bash
# Static checks of the shipped 32-bit mirtal.dll (besides running it under Wine):
#   - a PE i386 file importing only system DLLs (tests/static/check_pe.sh);
#   - the export directory names the module mirtal.dll and lists exactly _PackPbo 1,
#     _CompressPbo 2, _DecompressPbo 3 and _GetInfoDll 4;
#   - every return of each working export removes its 20 bytes of arguments (ret 0x14),
#     and _GetInfoDll, which takes none, returns with a plain ret;
#   - no resources at all, so in particular no version resource.
#   check_mirtal_dll.sh OBJDUMP WINDRES CHECK_PE DLL
set -uo pipefail
objdump=$1
windres=$2
check_pe=$3
dll=$4

fail=0
problem() {
  echo "FAIL: $*"
  fail=1
}

bash "$check_pe" "$objdump" "$dll" || fail=1

headers=$("$objdump" -p "$dll") || { echo "FAIL: cannot read $dll"; exit 1; }

# --- export directory ---------------------------------------------------------------
module=$(awk '/^The Export Tables/ {e = 1} e && $1 == "Name" {print $3; exit}' <<<"$headers")
[ "$module" = "mirtal.dll" ] || problem "export directory names the module '$module', not mirtal.dll"

base=$(awk '/^Ordinal Base/ {print $3; exit}' <<<"$headers")
# "[Ordinal/Name Pointer] Table" lines read "[ i] name" with ordinal = i + base.
exports=$(awk -v base="$base" '
  /^\[Ordinal\/Name Pointer\] Table/ {t = 1; next}
  t && /^[[:space:]]*$/ {exit}
  t {gsub(/[][]/, " "); print $1 + base, $2}' <<<"$headers" | sort -n)
expected=$'1 _PackPbo\n2 _CompressPbo\n3 _DecompressPbo\n4 _GetInfoDll'
if [ "$exports" != "$expected" ]; then
  problem "exports differ from the four names and ordinals:"
  echo "$exports"
fi
# Nothing may be exported by ordinal alone either.
count=$(awk '/^[[:space:]]+Export Address Table[[:space:]]+[0-9a-fA-F]+$/ {print $4; exit}' <<<"$headers")
count=$((16#${count:-0}))
[ "$count" = "4" ] || problem "the export address table has $count entries, not 4"

# --- the callee removes the arguments ------------------------------------------------
image_base=$(awk '$1 == "ImageBase" {print $2; exit}' <<<"$headers")
export_rva() {  # ordinal -> RVA (hex) from "[ i] +base[ o] rva Export RVA"
  awk -v o="$1" '
    /^Export Address Table -- Ordinal Base/ {t = 1; next}
    t && /^[[:space:]]*$/ {exit}
    t {line = $0; gsub(/[][]/, " ", line); split(line, f, " "); if (f[3] == o) {print f[4]; exit}}' \
    <<<"$headers"
}

# The instructions of the function at `vma`: from its start to the next symbol the
# disassembler labels, or to its first return when the file has no symbols.
function_body() {
  local vma=$1
  "$objdump" -d -M intel --start-address=$((vma)) --stop-address=$((vma + 4096)) "$dll" |
    awk '
      /^[0-9a-f]+ <.*>:$/ {if (started) exit; started = 1; next}
      /^[[:space:]]*[0-9a-f]+:\t/ {
        started = 1
        print
        if (!labels && $0 ~ /\t(repz +)?ret/) exit
      }' labels="$(has_symbols)"
}
has_symbols() {
  if "$objdump" -t "$dll" 2>/dev/null | grep -q '_GetInfoDll@0\|GetInfoDll@0'; then echo 1; fi
}

check_returns() {  # ordinal name expected-return-regex description
  local ordinal=$1 name=$2 pattern=$3 what=$4 rva body rets bad
  rva=$(export_rva "$ordinal")
  if [ -z "$rva" ]; then
    problem "$name: no address for ordinal $ordinal"
    return
  fi
  body=$(function_body "$((0x$image_base + 0x$rva))")
  rets=$(grep -P '\t(repz\s+)?ret' <<<"$body")
  if [ -z "$rets" ]; then
    problem "$name: no return instruction found at RVA 0x$rva"
    echo "$body" | head -40
    return
  fi
  bad=$(grep -Pv "$pattern" <<<"$rets")
  if [ -n "$bad" ]; then
    problem "$name: a return does not $what:"
    echo "$bad"
    return
  fi
  echo "ok: $name returns with $(awk -F'\t' '{print $3}' <<<"$rets" | sort -u | tr -s ' ' | paste -sd,)"
}
check_returns 1 _PackPbo '\t(repz\s+)?ret\s+0x14\s*$' "remove 20 bytes (ret 0x14)"
check_returns 2 _CompressPbo '\t(repz\s+)?ret\s+0x14\s*$' "remove 20 bytes (ret 0x14)"
check_returns 3 _DecompressPbo '\t(repz\s+)?ret\s+0x14\s*$' "remove 20 bytes (ret 0x14)"
check_returns 4 _GetInfoDll '\t(repz\s+)?ret\s*$' "be a plain ret"

# --- no version resource -------------------------------------------------------------
if rc=$("$windres" -i "$dll" -O rc 2>&1); then
  if grep -q "VERSIONINFO" <<<"$rc"; then problem "the file carries a version resource"; fi
  echo "note: resources present:"
  echo "$rc" | head -20
else
  grep -Eqi "no resources|no resource section" <<<"$rc" || problem "windres could not read the resources: $rc"
fi

[ "$fail" -eq 0 ] && echo "ok: $dll exports exactly the four names, pops its arguments, carries no version resource"
exit "$fail"
