#!/usr/bin/env bash
# Installs, from the distribution's packages, everything Tavrin needs to build, test and run.
# Idempotent: when every package is already present it installs nothing and exits at once.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config lld
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-httpserver-dev qt6-websockets-dev
  qt6-charts-dev libqt6opengl6-dev qt6-svg-dev libqt6svg6 qt6-tools-dev
  qcoro-qt6-dev nlohmann-json3-dev qtkeychain-qt6-dev
  libssl-dev libxlsxwriter-dev libzip-dev libical-dev libexpat1-dev python3-openpyxl
  libgl-dev libxkbcommon-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-pdf-dev poppler-utils
  fonts-dejavu-core fonts-symbola xvfb xauth clang-format clang-14 libclang-rt-14-dev
  googletest g++-mingw-w64-x86-64-posix wine wine64
  nginx openssl  # the TLS reverse-proxy test starts nginx with a throw-away certificate
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
