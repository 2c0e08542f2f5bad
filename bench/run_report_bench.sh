#!/usr/bin/env bash
# Runs the report benchmarks (one case per process, so each peak RSS is its own) beside the reportlab
# peers drawing the same tables. Needs a build with -DTAVRIN_BUILD_BENCH=ON; pass its folder (default
# build). Installs python3-reportlab from the distribution when it is missing (the peers only).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
# The distribution's interpreter: the package installs into its dist-packages.
py=/usr/bin/python3
[ -x "$py" ] || py=python3
if ! "$py" -c "import reportlab" 2>/dev/null; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get install -y -qq --no-install-recommends python3-reportlab
fi
export QT_QPA_PLATFORM=offscreen
for case in registerPdf rotaGridPdf rotaListPdf csvFile; do
  "$build/bench/report_bench" --benchmark_filter="^$case" 2>/dev/null | grep -E "^$case"
done
for peer in register grid list; do
  "$py" "$here/peers/report_tables.py" "$peer"
done
