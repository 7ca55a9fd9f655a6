#!/usr/bin/env bash
# Builds the benchmarks (RelWithDebInfo) in their own build folder, runs every one of them and
# prints one markdown table of the results on standard output; the build and the benchmarks'
# own output go to standard error. With --write the table, with a description of this machine,
# also replaces the latest run in bench/RESULTS.md. Takes about twenty minutes, most of it waiting
# on the paced serial lines.
#   VANTORA_BENCH_BUILD_DIR  build folder (default: build-bench in the repository)
#   VANTORA_BENCH_JOBS       parallel build jobs (default: the number of CPUs)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTORA_BENCH_BUILD_DIR:-$root/build-bench}"
jobs="${VANTORA_BENCH_JOBS:-$(nproc)}"
results="$root/bench/RESULTS.md"
begin_marker='<!-- scripts/bench.sh --write replaces everything from here to the end marker -->'
end_marker='<!-- end of the latest run -->'

write=false
for arg in "$@"; do
  case "$arg" in
    --write) write=true ;;
    -h | --help)
      sed -n '2,8s/^# \{0,1\}//p' "$0"
      exit 0
      ;;
    *)
      echo "usage: $0 [--write]" >&2
      exit 2
      ;;
  esac
done
if $write && { ! grep -qxF -- "$begin_marker" "$results" || ! grep -qxF -- "$end_marker" "$results"; }; then
  echo "$results lacks the markers of the latest run" >&2
  exit 1
fi

launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
# The benchmarks link the test support library, so the tests are configured too.
cmake -S "$root" -B "$build" "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTORA_BUILD_BENCH=ON \
  -DVANTORA_BUILD_TESTS=ON -DVANTORA_BUILD_UI=OFF >&2
cmake --build "$build" --target benchmarks -j "$jobs" >&2

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
# Table rows come in this order.
benches=(transfer_bench transfer_memory_bench link_bytes_bench kestrel_monitor_bench classify_files_bench)
failed=()
for bench in "${benches[@]}"; do
  echo "== $bench" >&2
  status=0
  "$build/bench/$bench" --benchmark_filter=-silverlink --benchmark_out="$out/$bench.json" --benchmark_out_format=json >&2 ||
    status=$?
  if [ "$status" -ne 0 ]; then failed+=("| $bench | — | — | failed: exit status $status | — | — |"); fi
  # The USB cable's rows play its device through umockdev, whose preload only they get.
  if [ "$bench" = transfer_bench ] || [ "$bench" = link_bytes_bench ]; then
    status=0
    umockdev-wrapper "$build/bench/$bench" --benchmark_filter=silverlink --benchmark_out="$out/$bench-usb.json" \
      --benchmark_out_format=json >&2 || status=$?
    if [ "$status" -ne 0 ]; then failed+=("| $bench (usb) | — | — | failed: exit status $status | — | — |"); fi
  fi
done
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

# Each benchmark labels its row "what|cable|line" and reports its figures as counters; the kind
# of figure decides the columns. Reads Google Benchmark's JSON, one key to a line.
format='
function text(line) {
  sub(/^ *"[a-z_]+": "/, "", line)
  sub(/",?$/, "", line)
  gsub(/\\[rn]/, " ", line)
  gsub(/\\"/, "\"", line)
  return line
}
# Three significant digits; thousands apart by a space.
function figure(n,    scale, digits, grouped) {
  if (n < 1000) return sprintf("%.3g", n)
  scale = 10 ^ (int(log(n) / log(10)) - 2)
  digits = sprintf("%.0f", int(n / scale + 0.5) * scale)
  grouped = ""
  while (length(digits) > 3) {
    grouped = " " substr(digits, length(digits) - 2) grouped
    digits = substr(digits, 1, length(digits) - 3)
  }
  return digits grouped
}
function cell(s) { return s == "" ? "—" : s }
function flush(    part, result, ratio, cpu) {
  if (name == "") return
  split(label "||", part, "|")
  result = ratio = cpu = "—"
  if (error != "") {
    result = "failed: " error
    gsub(/\|/, "\\|", result)
  } else if ("bytes_per_s" in v) {
    result = figure(v["bytes_per_s"]) " bytes/s"
    ratio = figure(v["ratio_to_9600_line"])
    cpu = sprintf("%.3g µs a byte", v["cpu_us_per_byte"])
  } else if ("line_s" in v) {
    result = sprintf("%.2f s: %.2f × the line time (%.2f s) and the pauses a calculator needs", v["wall_s"],
                     v["ratio_to_line_and_pauses"], v["line_s"])
  } else if ("cpu_s" in v) {
    result = sprintf("%.1f s of waiting", v["wall_s"])
    if ("pumps_per_s" in v) result = result sprintf(", %s event pumps/s", figure(v["pumps_per_s"]))
    cpu = sprintf("%.3f s (%.2f %% of one core)", v["cpu_s"], 100 * v["cpu_fraction"])
  } else if ("files_per_s" in v) {
    result = figure(v["files_per_s"]) " files/s"
  } else if ("heap_peak_kb" in v) {
    result = sprintf("heap peak %.0f KB (PC thread); peak RSS +%.0f KB (process)", v["heap_peak_kb"],
                     v["rss_growth_kb"])
  }
  printf "| %s | %s | %s | %s | %s | %s |\n", cell(part[1] == "" ? name : part[1]), cell(part[2]), cell(part[3]),
         result, ratio, cpu
  name = label = error = ""
  for (key in v) delete v[key]
}
FNR == 1 { flush(); listing = 0 }
/^ *"benchmarks": \[/ { listing = 1; next }
!listing { next }
/^ *"name": / { flush(); name = text($0); next }
/^ *"label": / { label = text($0); next }
/^ *"error_message": / { error = text($0); next }
/^ *"[a-z0-9_]+": -?[0-9]/ { key = $1; gsub(/[":]/, "", key); value = $2; sub(/,$/, "", value); v[key] = value + 0 }
END { flush() }
'
jsons=()
for bench in "${benches[@]}"; do
  if [ -s "$out/$bench.json" ]; then jsons+=("$out/$bench.json"); fi
  if [ -s "$out/$bench-usb.json" ]; then jsons+=("$out/$bench-usb.json"); fi
done
{
  echo "| measurement | cable | line | result | ratio to 960 bytes/s | PC-side CPU |"
  echo "|---|---|---|---|---|---|"
  if [ "${#jsons[@]}" -gt 0 ]; then awk "$format" "${jsons[@]}"; fi
  if [ "${#failed[@]}" -gt 0 ]; then printf '%s\n' "${failed[@]}"; fi
} >"$out/table.md"
cat "$out/table.md"

if $write; then
  cxx="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")"
  {
    echo "$begin_marker"
    echo
    cpu="$(awk -F': *' '/^model name/ { print $2; exit }' /proc/cpuinfo)"
    mhz="$(awk -F': *' '/^cpu MHz/ { printf "%.0f", $2; exit }' /proc/cpuinfo)"
    if [ -n "$mhz" ]; then cpu="$cpu at $mhz MHz"; fi
    echo "Machine: $(grep -c '^processor' /proc/cpuinfo) × $cpu;" \
      "$(. /etc/os-release && echo "$PRETTY_NAME"), Linux $(uname -r); $("$cxx" --version | head -n 1);" \
      "RelWithDebInfo."
    echo "Run: $(date -u '+%Y-%m-%d %H:%M UTC'); load average $load_before before, $load_after after."
    echo
    cat "$out/table.md"
    echo
    echo "$end_marker"
  } >"$out/block.md"
  awk -v begin="$begin_marker" -v end="$end_marker" -v block="$out/block.md" '
    $0 == begin { while ((getline line < block) > 0) print line; skipping = 1; next }
    skipping && $0 == end { skipping = 0; next }
    !skipping { print }
  ' "$results" >"$out/RESULTS.md"
  cat "$out/RESULTS.md" >"$results"
  echo "wrote $results" >&2
fi
[ "${#failed[@]}" -eq 0 ]
