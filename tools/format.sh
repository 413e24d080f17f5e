#!/usr/bin/env bash
# Every C and C++ source of the project in the house style (.clang-format).
#   tools/format.sh          rewrites the files that differ
#   tools/format.sh --check  changes nothing; exits 1 and names each file that differs
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-clang-format}

mapfile -d '' files < <(find app base bench glow images physics record render tests tools ui \
  -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 2>/dev/null | sort -z)

if [ "${1:-}" = --check ]; then
  status=0
  for f in "${files[@]}"; do
    "$clang_format" --dry-run -Werror "$f" >/dev/null 2>&1 || { echo "not in the house style: $f"; status=1; }
  done
  [ "$status" -eq 0 ] && echo "${#files[@]} files in the house style"
  exit "$status"
fi
"$clang_format" -i "${files[@]}"
