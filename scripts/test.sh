#!/usr/bin/env bash
# Installs the build dependencies, builds everything and runs every test; then the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, and the repeatable fuzz stage on the
# same sanitizer build. Prints how long each stage took and keeps that table in
# <build>/stage-times.txt; the output ends with the sanitizer run's ctest summary.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTORA_BUILD_DIR:-$root/build}"
sanitize_build="${VANTORA_SANITIZER_BUILD_DIR:-$root/build-sanitize}"
times=()
stage_start=$SECONDS
stage_done() {
  times+=("$(printf '%-34s %5d s' "$1" $((SECONDS - stage_start)))")
  if [ "${2:-}" != quiet ]; then echo "test.sh: $1 took $((SECONDS - stage_start)) s"; fi
  stage_start=$SECONDS
}

"$root/scripts/install-deps.sh"
stage_done "install the dependencies"

generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
# The benchmarks are built by scripts/bench.sh, in a folder of their own.
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTORA_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)"
stage_done "build"

# The tests spend most of their time waiting on the virtual calculator, so the sanitizer tree
# compiles meanwhile, at a lower priority than the tests. The fault runs, whose link time-outs
# are short, wait for a quiet machine.
mkdir -p "$sanitize_build"
sanitize_log="$sanitize_build/build.log"
setsid nice -n 15 "$root/scripts/sanitizer-build.sh" >"$sanitize_log" 2>&1 &
sanitize_pid=$!
# Whatever ends this script, the background build (its own process group) does not outlive it.
trap 'kill -- "-$sanitize_pid" 2>/dev/null || true' EXIT
# One test a core here: the build beside takes what the tests leave, and it is the longer of the two.
VANTORA_TEST_JOBS="$(nproc)" "$root/scripts/run-tests.sh" "$build" --no-faults
stage_done "tests (the sanitizer build beside)"
if ! wait "$sanitize_pid"; then
  echo "test.sh: the sanitizer build failed; the end of its log:"
  tail -n 80 "$sanitize_log"
  exit 1
fi
trap - EXIT
stage_done "rest of the sanitizer build"
"$root/scripts/run-tests.sh" "$build" --faults-only
stage_done "fault runs"

"$root/scripts/fuzz-smoke.sh"
stage_done "fuzz stage"

# The table is printed before the last stage, so that ctest's summary closes the output; the
# file gets the last stage's time too.
echo "test.sh: stage times so far:"
printf '  %s\n' "${times[@]}"
"$root/scripts/sanitizer-tests.sh"
stage_done "tests under the sanitizers" quiet
printf '%s\n' "${times[@]}" >"$build/stage-times.txt"
