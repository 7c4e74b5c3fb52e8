#!/usr/bin/env bash
# Fails when a C++ file of the project differs from what clang-format makes of it with the
# project's own .clang-format. The sample patch payload under examples/*/patch/ is data written
# byte for byte into archives, not code, and keeps its own layout.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.hpp' '*.h' ':!examples/*/patch/')
clang-format --dry-run --Werror "${files[@]}"
echo "ok: ${#files[@]} files formatted"
