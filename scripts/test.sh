#!/usr/bin/env bash
# Installs the build dependencies, builds everything and runs every test; then the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, and the repeatable fuzz stage on the
# same sanitizer build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTORA_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"
"$root/scripts/run-tests.sh" "$build"
"$root/scripts/sanitizer-tests.sh"
"$root/scripts/fuzz-smoke.sh"
