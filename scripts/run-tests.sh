#!/usr/bin/env bash
# Runs every test of a build folder: usage: run-tests.sh BUILD-FOLDER [--no-faults | --faults-only]
# The tests spend nearly all their time waiting on the virtual calculator (they wait for events,
# not for times), so twice as many run at once as there are cores. VANTORA_TEST_JOBS changes it.
set -euo pipefail
build="$1"
which="${2:-all}"
jobs="${VANTORA_TEST_JOBS:-$(($(nproc) * 2))}"
if [ "$which" != --faults-only ]; then
  ctest --test-dir "$build" --output-on-failure -j "$jobs" -E FaultInjection
fi
if [ "$which" != --no-faults ]; then
  ctest --test-dir "$build" --output-on-failure -j "$jobs" -R FaultInjection
fi
