#!/usr/bin/env bash
# Every print and export the benches drive on their large fixtures ("printHold_*" in each screen's bench and
# in print_hold_bench), each the application's whole way (rows, layout, the preview opened; the CSV written
# and shared), with the longest the window's thread was held while it ran: on the wall clock, and the CPU
# time the window's thread spent in its longest stretch (on a loaded machine the wall gap also counts
# waiting for a core). Aim: no hold over 50 ms. Needs a build with -DTAVRIN_BUILD_BENCH=ON; pass its folder
# (default build).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
export QT_QPA_PLATFORM=offscreen
benches=(handover_notes_bench reports_screen_bench right_to_work_register_screen_bench sponsorship_screen_bench
  team_leaders_screen_bench clients_list_screen_bench attendance_screen_bench workplace_adjustments_bench
  compliance_records_screen_bench compliance_evidence_screen_bench compliance_centre_screen_bench
  extended_liability_bench leave_calendar_screen_bench leave_manager_screen_bench tasks_checklists_screen_bench
  rota_actions_screen_bench availability_grid_screen_bench record_prints_screen_bench staff_register_bench
  register_prints_screen_bench
  print_hold_bench)
for bench in "${benches[@]}"; do
  program="$build/bench/$bench"
  if [ ! -x "$program" ]; then
    echo "$bench: not built"
    continue
  fi
  "$program" --benchmark_filter='printHold' --benchmark_format=json 2>/dev/null | python3 -c '
import json, sys
for b in json.load(sys.stdin)["benchmarks"]:
    name = b["name"].split("/iterations")[0]
    hold = b.get("longest_hold_ms", -1)
    cpu = b.get("longest_hold_cpu_ms", -1)
    size = b.get("pdf_kB", b.get("file_kB", 0))
    pages = b.get("pages")
    extra = f", {pages:.0f} pages" if pages else ""
    flag = "  OVER 50 ms" if cpu > 50 else ""
    error = "  " + b["error_message"] if b.get("error_occurred") else ""
    print(f"{sys.argv[1]}/{name}: longest hold {hold:.0f} ms wall, {cpu:.1f} ms CPU, {size:.0f} kB{extra}{flag}{error}")
' "$bench"
done
