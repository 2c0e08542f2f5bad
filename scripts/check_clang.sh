#!/usr/bin/env bash
# Checks that the tree also compiles with clang (syntax and semantics, no code generation): every
# translation unit of the build's compile_commands.json is run through `clang++ -fsyntax-only` with the
# same defines, include paths and warnings as the GCC build, warnings as errors.
#
#   bash scripts/check_clang.sh [build-dir] [path-regex]
#
# build-dir defaults to build/ (configured here when it has no compile_commands.json yet); path-regex
# picks translation units by path: by default the core, platform, server and services libraries (a few
# minutes on two cores; "." takes every target, tests and screens included, about twenty). JOBS sets how
# many run at once (default 2); CLANGXX the compiler (default clang++-14, else clang++).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
filter="${2:-/tavrin_(core|platform|server|services)\.dir/}"
jobs="${JOBS:-2}"
clangxx="${CLANGXX:-$(command -v clang++-14 || command -v clang++ || true)}"
if [ -z "$clangxx" ]; then
  echo "check_clang: no clang++ found (apt-get install clang-14)" >&2
  exit 2
fi
if [ ! -f "$build/compile_commands.json" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= >/dev/null
fi
# The moc output the build generates is not ours and is left out; a translation unit that includes a
# generated .moc needs the build's autogen step, which CLANG_CHECK_AUTOGEN=1 runs first (on a tree that
# was built before, it has run already).
if [ "${CLANG_CHECK_AUTOGEN:-0}" = 1 ]; then
  mapfile -t autogen < <(ninja -C "$build" -t targets all | sed -n 's/^\([A-Za-z0-9_]*_autogen\): .*/\1/p' | sort -u)
  if [ ${#autogen[@]} -gt 0 ]; then
    cmake --build "$build" -j "$jobs" --target "${autogen[@]}" >/dev/null
  fi
fi

list="$(mktemp)"
trap 'rm -f "$list"' EXIT
# One line per translation unit: the directory, then the GCC command turned into a clang syntax check.
# GCC's precompiled header gives way to the headers it holds (clang cannot read the .gch beside it, and
# would try to), and what only concerns
# objects and dependency files goes.
python3 - "$build/compile_commands.json" "$filter" "$clangxx" >"$list" <<'PY'
import json, re, shlex, sys
entries = json.load(open(sys.argv[1]))
pick = re.compile(sys.argv[2])
clangxx = sys.argv[3]
for e in entries:
    source = e["file"]
    if not source.endswith((".cpp", ".cxx", ".cc")) or not pick.search(source):
        continue
    if source.endswith("cmake_pch.hxx.cxx") or source.endswith("mocs_compilation.cpp"):
        continue
    args = e["arguments"] if "arguments" in e else shlex.split(e["command"])
    out = [clangxx, "-fsyntax-only", "-Wno-unknown-warning-option"]
    skip = False
    for i, a in enumerate(args[1:], start=1):
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD", "-Winvalid-pch"):
            continue
        if a == "-include" and i + 1 < len(args) and args[i + 1].endswith("cmake_pch.hxx"):
            # The headers the precompiled header stands for, included as text.
            for header in re.findall(r'^#include "([^"]+)"', open(args[i + 1]).read(), re.M):
                out += ["-include", header]
            skip = True
            continue
        out.append(a)
    print(e["directory"] + "\t" + shlex.join(out))
PY
count="$(wc -l <"$list")"
if [ "$count" -eq 0 ]; then
  echo "check_clang: no translation unit matches '$filter'" >&2
  exit 2
fi
start=$SECONDS
failed=0
tr '\n' '\0' <"$list" | xargs -0 -P "$jobs" -n 1 bash -c '
  dir="${1%%$'"'"'\t'"'"'*}"; cmd="${1#*$'"'"'\t'"'"'}"
  cd "$dir" && eval "$cmd" 2>&1 || { echo "check_clang: FAILED: ${cmd##* }"; exit 1; }
' _ || failed=1
elapsed=$((SECONDS - start))
if [ "$failed" -ne 0 ]; then
  echo "check_clang: clang refused some of $count translation units (${elapsed}s)" >&2
  exit 1
fi
echo "check_clang: $count translation units compile with $(basename "$clangxx") (${elapsed}s, $jobs at a time)"
