#!/usr/bin/env bash
# Fails when a C++ file of the project differs from what clang-format makes of it with the
# project's own .clang-format. The patch payload under resources/patch/ is data written
# byte for byte into archives, not code, and keeps its own layout.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.hpp' '*.h' ':!resources/patch/')
clang-format --dry-run --Werror "${files[@]}"
echo "ok: ${#files[@]} files formatted"
