#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each one briefly on the corpus that make_seeds
# writes. Any crash, leak, timeout or out-of-memory fails the run. Skips without clang.
#   FUZZ_SECONDS   time per target (default 12)
#   FUZZ_BUILD_DIR build folder (default <repo>/build-fuzz)
#   FUZZ_TARGETS   space-separated subset of targets (default: all)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-12}"
all_targets="classify ti92_layout text_conversion settings command_line receive_exchange send_exchange"
targets="${FUZZ_TARGETS:-$all_targets}"

if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
  echo "fuzz-smoke: clang not found, fuzz targets skipped"
  exit 0
fi

probe="$(mktemp -d "${TMPDIR:-/tmp}/vantora-fuzz-probe.XXXXXX")"
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
  >"$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1; then
  rm -rf "$probe"
  echo "fuzz-smoke: clang cannot link libFuzzer with the sanitizers, fuzz targets skipped"
  exit 0
fi
rm -rf "$probe"

launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" "${launcher[@]}" -DVANTORA_FUZZ=ON \
  -DVANTORA_BUILD_TESTS=OFF -DVANTORA_BUILD_BENCH=OFF -DVANTORA_BUILD_UI=OFF >/dev/null
build_targets=(make_seeds)
for t in $targets; do build_targets+=("${t}_fuzz"); done
cmake --build "$build" -j "${FUZZ_JOBS:-$(nproc)}" --target "${build_targets[@]}"

work="$(mktemp -d "${TMPDIR:-/tmp}/vantora-fuzz-smoke.XXXXXX")"
trap 'rm -rf "$work"' EXIT
"$build/fuzz/make_seeds" "$work/seeds"

failed=()
for t in $targets; do
  corpus="$work/corpus/$t"
  mkdir -p "$corpus" "$work/artifacts/$t"
  log="$work/$t.log"
  echo "fuzz-smoke: $t for ${seconds}s"
  # New inputs go to the scratch corpus; the seeds stay as made.
  if (cd "$work" && "$build/fuzz/${t}_fuzz" "$corpus" "$work/seeds/$t" -max_total_time="$seconds" \
        -rss_limit_mb=512 -timeout=10 -malloc_limit_mb=512 -print_final_stats=1 \
        -artifact_prefix="$work/artifacts/$t/" >"$log" 2>&1); then
    grep -E '^stat::number_of_executed_units|^Done ' "$log" | tr '\n' ' '
    echo
  else
    echo "fuzz-smoke: $t FAILED; the end of its log:"
    tail -n 60 "$log"
    for a in "$work/artifacts/$t"/*; do
      [ -e "$a" ] || continue
      mkdir -p "$build/fuzz-findings/$t"
      cp "$a" "$build/fuzz-findings/$t/"
      echo "fuzz-smoke: kept $build/fuzz-findings/$t/$(basename "$a")"
    done
    failed+=("$t")
  fi
done

if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz-smoke: failures in: ${failed[*]}"
  exit 1
fi
echo "fuzz-smoke: every target ran clean"
