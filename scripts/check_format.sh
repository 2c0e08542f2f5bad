#!/usr/bin/env bash
# Fails when clang-format (.clang-format) would change a C++ source of the repository and names the files;
# with --fix, rewrites them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${sources[@]}"
  exit 0
fi
# An await inside ?: is a fault whatever the layout (GCC 12 destroys its temporary twice).
awaits=0
python3 scripts/check_await_in_conditional.py "${sources[@]}" || awaits=1
unformatted=()
for f in "${sources[@]}"; do
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    unformatted+=("$f")
  fi
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "check_format: ${#unformatted[@]} file(s) differ from .clang-format (bash scripts/check_format.sh --fix):"
  printf '  %s\n' "${unformatted[@]}"
  exit 1
fi
if [ "$awaits" -ne 0 ]; then
  exit 1
fi
echo "check_format: ${#sources[@]} files as .clang-format lays them out"
