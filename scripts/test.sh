#!/usr/bin/env bash
# Installs the build dependencies, builds everything and runs every test; then the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of every fuzz target.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTORA_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -E FaultInjection
# The fault runs spend nearly all their time waiting on the virtual calculator's pauses.
ctest --test-dir "$build" --output-on-failure -j 4 -R FaultInjection
"$root/scripts/sanitizer-tests.sh"
"$root/scripts/fuzz-smoke.sh"
