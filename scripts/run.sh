#!/usr/bin/env bash
# Builds Tavrin and starts the desktop program on its embedded default: the local back end runs inside the
# program over the data folder. On the first run there is no organisation account yet: the e-mail and
# password come from TAVRIN_ORG_EMAIL / TAVRIN_ORG_PASSWORD, or are asked on the terminal. No password is
# built into the code.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DTAVRIN_WERROR=ON -DCMAKE_BUILD_TYPE= >/dev/null
cmake --build build -j "$(nproc)"
if [ ! -x build/tavrin ]; then
  echo "run: the desktop program 'tavrin' is not part of this build yet; nothing was started." >&2
  exit 1
fi

data="${TAVRIN_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/Cadrelle/tavrin}"
if [ ! -f "$data/backend.sqlite" ] || [ -n "${TAVRIN_ORG_EMAIL:-}" ]; then
  email="${TAVRIN_ORG_EMAIL:-}"
  if [ -z "$email" ] && [ -t 0 ]; then
    echo "run: first start: make the organisation account that signs in to Tavrin."
    read -r -p "E-mail of the organisation account: " email
  fi
  if [ -n "$email" ]; then
    mkdir -p "$data"
    if out=$(build/tavrin-server create-org --data "$data" --email "$email" 2>&1); then
      echo "run: organisation account $email created."
    elif printf '%s' "$out" | grep -q EMAIL_EXISTS; then
      :
    else
      printf '%s\n' "$out" >&2
      exit 1
    fi
  else
    echo "run: no organisation account yet; set TAVRIN_ORG_EMAIL and TAVRIN_ORG_PASSWORD, or run on a terminal." >&2
  fi
fi
exec build/tavrin "$@"
