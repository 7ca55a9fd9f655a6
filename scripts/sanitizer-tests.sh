#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (scripts/sanitizer-build.sh)
# and runs every test there. Expects the build dependencies to be installed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTORA_SANITIZER_BUILD_DIR:-$root/build-sanitize}"
"$root/scripts/sanitizer-build.sh"
# Qt keeps some allocations for the life of the process (plugins, fonts); they are not ours.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"$root/scripts/run-tests.sh" "$build"
