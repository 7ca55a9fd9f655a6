#!/usr/bin/env bash
# The fuzz stage, on the fuzz targets of the sanitizer tree (scripts/sanitizer-build.sh).
#
# By default it is repeatable: every target runs its seeds (written by make_seeds) and every
# input under fuzz/regressions/<target>/, then searches a fixed number of inputs from a fixed
# seed. The same code always gives the same result.
#
# With FUZZ_SECONDS=N it searches N seconds per target from a random seed instead, to find
# new faults; what it finds is kept and the way to add it to the regression inputs is printed.
# Any crash, leak, timeout or out-of-memory fails the run. Skips without a clang that links
# libFuzzer.
#   FUZZ_SECONDS   random search of that many seconds per target (default: the repeatable stage)
#   FUZZ_RUNS      inputs of the repeatable search per target (default: each target's own number)
#   FUZZ_SEED      seed of the repeatable search (default 1)
#   FUZZ_TARGETS   space-separated subset of targets (default: all)
#   VANTORA_SANITIZER_BUILD_DIR   build folder (default <repo>/build-sanitize)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTORA_SANITIZER_BUILD_DIR:-$root/build-sanitize}"
regressions="$root/fuzz/regressions"
seconds="${FUZZ_SECONDS:-}"

# The repeatable search: about half a minute per target on a quiet two-core machine.
declare -A runs=(
  [classify]=100000 [ti92_layout]=30000 [text_conversion]=15000 [settings]=8000
  [command_line]=400000 [receive_exchange]=12000 [send_exchange]=20000
)
all_targets="classify ti92_layout text_conversion settings command_line receive_exchange send_exchange"
targets="${FUZZ_TARGETS:-$all_targets}"

"$root/scripts/sanitizer-build.sh" --configure
if ! grep -q '^VANTORA_FUZZ:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "fuzz-smoke: the sanitizer build has no fuzz targets (no clang that links libFuzzer); skipped"
  exit 0
fi
build_targets=(make_seeds)
for t in $targets; do build_targets+=("${t}_fuzz"); done
"$root/scripts/sanitizer-build.sh" "${build_targets[@]}"

# A fixed place keeps the paths the targets see the same from run to run.
work="$build/fuzz-run"
rm -rf "$work"
mkdir -p "$work"
"$build/fuzz/make_seeds" "$work/seeds"

failed=()
for t in $targets; do
  corpus="$work/corpus/$t"
  artifacts="$work/artifacts/$t"
  mkdir -p "$corpus" "$artifacts"
  inputs=("$corpus" "$work/seeds/$t")
  if [ -d "$regressions/$t" ]; then inputs+=("$regressions/$t"); fi
  log="$work/$t.log"
  # New inputs go to the scratch corpus; seeds and regression inputs stay as they are.
  options=(-rss_limit_mb=512 -malloc_limit_mb=512 -timeout=60 -reload=0 -print_final_stats=1
           -artifact_prefix="$artifacts/")
  if [ -n "$seconds" ]; then
    echo "fuzz-smoke: $t, random search for ${seconds}s"
    options+=(-max_total_time="$seconds")
  else
    count="${FUZZ_RUNS:-${runs[$t]}}"
    echo "fuzz-smoke: $t, seeds and regression inputs, then $count inputs from seed ${FUZZ_SEED:-1}"
    # Comparison tracing would feed the mutations with what the code compares, and that
    # includes random temporary names and the time of day: off here, so that a seed repeats.
    options+=(-seed="${FUZZ_SEED:-1}" -runs="$count" -use_cmp=0 -use_memmem=0)
  fi
  if (cd "$work" && VANTORA_FUZZ_SCRATCH="$work/scratch/$t" \
        "$build/fuzz/${t}_fuzz" "${inputs[@]}" "${options[@]}" >"$log" 2>&1); then
    grep -E '^stat::number_of_executed_units|^Done ' "$log" | tr '\n' ' '
    echo
  else
    echo "fuzz-smoke: $t FAILED; the end of its log:"
    tail -n 60 "$log"
    for a in "$artifacts"/*; do
      [ -e "$a" ] || continue
      mkdir -p "$build/fuzz-findings/$t"
      cp "$a" "$build/fuzz-findings/$t/"
      echo "fuzz-smoke: kept $build/fuzz-findings/$t/$(basename "$a")"
      echo "fuzz-smoke: once it is mended, keep it as a regression input:"
      echo "  mkdir -p '$regressions/$t' && cp '$build/fuzz-findings/$t/$(basename "$a")' '$regressions/$t/'"
    done
    failed+=("$t")
  fi
done

if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz-smoke: failures in: ${failed[*]}"
  exit 1
fi
echo "fuzz-smoke: every target ran clean"
