#!/usr/bin/env bash
# Installs the build dependencies, builds Vantora and starts it in its demo mode: an embedded
# virtual TI-92 on a pseudo-terminal, for this run only (the stored settings are not changed).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTORA_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target vantora
exec "$build/bin/vantora" --demo "$@"
