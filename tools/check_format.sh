#!/usr/bin/env bash
# Fails when a C++ file of the project differs from what clang-format makes of it with the
# project's own .clang-format (folders may switch formatting off for data files).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.hpp' '*.h' 2>/dev/null || find library runner controls tools tests fuzz bench -name '*.[ch]pp')
clang-format --dry-run --Werror "${files[@]}"
echo "ok: ${#files[@]} files formatted"
