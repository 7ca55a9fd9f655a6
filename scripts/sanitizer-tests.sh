#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (gcc) in its own build
# folder and runs every test there. Expects the build dependencies to be installed. Warnings do not
# stop this build: the sanitizers make gcc report false "maybe uninitialized" inside the standard library.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTORA_SANITIZER_BUILD_DIR:-$root/build-sanitize}"
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
# -O1 with line tables keeps the build and the run short and the reports readable; asserts stay on.
cmake -S "$root" -B "$build" "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DVANTORA_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DVANTORA_WERROR=OFF
cmake --build "$build" -j "$(nproc)"
# Qt keeps some allocations for the life of the process (plugins, fonts); they are not ours.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -E FaultInjection
# The fault runs spend nearly all their time waiting on the virtual calculator's pauses.
ctest --test-dir "$build" --output-on-failure -j 4 -R FaultInjection
