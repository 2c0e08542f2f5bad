#!/usr/bin/env bash
# Builds Tavrin and runs every test: the layout check, the GCC build of everything with warnings as errors and
# all its tests (the include-layer check among them), then the Windows host cross-built with MinGW-w64
# (build-windows/) and tested under Wine.
#
# With --sanitize, builds with clang instead, under AddressSanitizer and UndefinedBehaviorSanitizer, in
# build-sanitize/: the libraries below the screens (core, platform, server, services), so the tree is also
# known to compile with clang, and the tests of the layers that read what comes from outside (core, platform,
# server: readers, stores, routes) plus the workbook imports; SANITIZE_ALL=1 builds and runs every layer,
# screens included.
#
# Each stage ends with "ci: <stage>: <N> s"; a build stage lists its slowest steps, a test stage ctest's times.
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-}"

# How long a stage took; for a build, its 15 slowest steps of the build folder's log.
stage_done() { # name start-seconds [build-dir]
  echo "ci: $1: $(($(date +%s) - $2)) s"
  if [ -n "${3:-}" ] && [ -f "$3/.ninja_log" ]; then
    # Not head: it stops reading after its lines, and under pipefail sort's SIGPIPE would end the run.
    awk -F'\t' 'NR > 1 { printf "%9.1f s  %s\n", ($2 - $1) / 1000, $4 }' "$3/.ninja_log" | sort -rn | awk 'NR <= 15'
  fi
}

t=$(date +%s)
bash scripts/setup.sh
stage_done setup "$t"

jobs=$(nproc)
# No debug information: it only slows the clean build that CI makes. Configure a folder of your own with
# -DCMAKE_BUILD_TYPE=Debug to debug.
flags=(-DTAVRIN_WERROR=ON -DCMAKE_BUILD_TYPE=)

if [ "$mode" = "--sanitize" ]; then
  build=build-sanitize
  clangxx="$(command -v clang++-14 || command -v clang++)"
  clangc="$(command -v clang-14 || command -v clang)"
  flags+=(-DTAVRIN_SANITIZE=ON -DCMAKE_CXX_COMPILER="$clangxx" -DCMAKE_C_COMPILER="$clangc")
  if [ "${SANITIZE_ALL:-0}" = 1 ]; then
    flags+=(-DTAVRIN_SANITIZE_ALL=ON)
  else
    flags+=(-DTAVRIN_SANITIZE_ALL=OFF)
  fi
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  t=$(date +%s)
  cmake -S . -B "$build" -G Ninja "${flags[@]}" >/dev/null
  if [ "${SANITIZE_ALL:-0}" = 1 ]; then
    cmake --build "$build" -j "$jobs"
  else
    cmake --build "$build" -j "$jobs" --target tavrin_services tavrin_tests_core tavrin_tests_platform \
      tavrin_tests_server tavrin_tests_services
  fi
  stage_done sanitize-build "$t" "$build"
  t=$(date +%s)
  if [ "${SANITIZE_ALL:-0}" = 1 ]; then
    ctest --test-dir "$build" --output-on-failure --timeout 900 -j "$jobs"
  else
    ctest --test-dir "$build" --output-on-failure --timeout 900 -j "$jobs" -R '^(core|platform|server|services_import)'
  fi
  stage_done sanitize-tests "$t"
  exit 0
fi

# The layout first: it takes seconds and names every file that strays from .clang-format.
t=$(date +%s)
bash scripts/check_format.sh
stage_done format "$t"

build=build
t=$(date +%s)
cmake -S . -B "$build" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
stage_done build "$t" "$build"
t=$(date +%s)
ctest --test-dir "$build" --output-on-failure --timeout 900 -j "$jobs"
stage_done tests "$t"

# The Windows host: only the host targets, run under Wine in prefixes inside the build folder, on one virtual
# display large enough for a 150 % window (Wine's null driver clamps to 1024 x 768).
win=build-windows
t=$(date +%s)
cmake -S . -B "$win" -G Ninja -DTAVRIN_WERROR=ON -DCMAKE_BUILD_TYPE= \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build "$win" -j "$jobs"
stage_done windows-build "$t" "$win"
t=$(date +%s)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb-run -a -s "-screen 0 2560x1440x24" \
  ctest --test-dir "$win" --output-on-failure --timeout 900 -j "$jobs"
stage_done windows-tests "$t"
