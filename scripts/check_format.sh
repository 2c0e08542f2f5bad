#!/usr/bin/env bash
# Fails when clang-format (.clang-format) would change a C++ source of the repository and names the files;
# with --fix, rewrites them instead. The files are checked in batches, as many at once as there are cores.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
if [ "${1:-}" = "--fix" ]; then
  git ls-files -z '*.cpp' '*.h' | xargs -0 -n 40 -P "$jobs" clang-format -i
  exit 0
fi
count=$(git ls-files '*.cpp' '*.h' | wc -l)
# clang-format names each file it would change ("file:line:col: error: code should be clang-formatted"); a
# file it cannot read at all is named by its own error line.
mapfile -t unformatted < <(git ls-files -z '*.cpp' '*.h' |
  xargs -0 -n 40 -P "$jobs" clang-format --dry-run --Werror 2>&1 >/dev/null |
  sed -n 's/^\([^:]*\.\(cpp\|h\)\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
# An await inside ?: is a fault whatever the layout (GCC 12 destroys its temporary twice).
awaits=0
git ls-files -z '*.cpp' '*.h' | xargs -0 python3 scripts/check_await_in_conditional.py || awaits=1
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "check_format: ${#unformatted[@]} file(s) differ from .clang-format (bash scripts/check_format.sh --fix):"
  printf '  %s\n' "${unformatted[@]}"
  exit 1
fi
if [ "$awaits" -ne 0 ]; then
  exit 1
fi
echo "check_format: $count files as .clang-format lays them out"
