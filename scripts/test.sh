#!/usr/bin/env bash
# Builds Tavrin and runs every test. With --sanitize, builds tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in a separate build folder: by default the layers that read what comes
# from outside (core, platform, server: readers, stores, routes), which keeps CI on two cores within
# its time; SANITIZE_ALL=1 builds and runs every layer, screens included. Without --sanitize, also
# cross-builds the Windows host with MinGW-w64 (build-windows/) and runs its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The layout first: it takes seconds and names every file that strays from .clang-format.
[ "${1:-}" = "--sanitize" ] || bash scripts/check_format.sh

build=build
# No debug information: it only slows the clean build that CI makes. Configure a folder of your own
# with -DCMAKE_BUILD_TYPE=Debug to debug.
flags=(-DTAVRIN_WERROR=ON -DCMAKE_BUILD_TYPE=)
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  flags+=(-DTAVRIN_SANITIZE=ON)
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja "${flags[@]}" >/dev/null
if [ "${1:-}" = "--sanitize" ] && [ "${SANITIZE_ALL:-0}" != 1 ]; then
  cmake --build "$build" -j "$jobs" --target tavrin_tests_core tavrin_tests_platform tavrin_tests_server
  ctest --test-dir "$build" --output-on-failure --timeout 900 -j "$jobs" -R '^(core|platform|server)'
else
  cmake --build "$build" -j "$jobs"
  ctest --test-dir "$build" --output-on-failure --timeout 900 -j "$jobs"
fi

if [ "${1:-}" != "--sanitize" ]; then
  # The Windows host: only the host targets, run under Wine in prefixes inside the build folder, on
  # one virtual display large enough for a 150 % window (Wine's null driver clamps to 1024 x 768).
  win=build-windows
  cmake -S . -B "$win" -G Ninja -DTAVRIN_WERROR=ON -DCMAKE_BUILD_TYPE= \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
  cmake --build "$win" -j "$jobs"
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  xvfb-run -a -s "-screen 0 2560x1440x24" \
    ctest --test-dir "$win" --output-on-failure --timeout 900 -j "$jobs"
fi
