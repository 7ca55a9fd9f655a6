#!/usr/bin/env bash
# Runs every test of a build folder: usage: run-tests.sh BUILD-FOLDER
set -euo pipefail
build="$1"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -E FaultInjection
# The fault runs spend nearly all their time waiting on the virtual calculator's pauses.
ctest --test-dir "$build" --output-on-failure -j 4 -R FaultInjection
