#!/usr/bin/env bash
# Builds Tavrin and starts the desktop program on its embedded default (local back end in the data folder).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build -j "$(nproc)"
if [ ! -x build/tavrin ]; then
  echo "run: the desktop program 'tavrin' is not part of this build yet; nothing was started." >&2
  exit 1
fi
exec build/tavrin "$@"
