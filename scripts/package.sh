#!/usr/bin/env bash
# Builds the Debian package and prints its path: scripts/package.sh [BUILD-FOLDER]
# (default build-package beside the sources; VANTORA_JOBS sets the build's parallel jobs).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-package}"
jobs="${VANTORA_JOBS:-$(nproc)}"
launcher=()
if command -v ccache > /dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTORA_BUILD_UI=ON \
  -DVANTORA_BUILD_TESTS=OFF -DVANTORA_BUILD_BENCH=OFF "${launcher[@]}" >&2
cmake --build "$build" -j "$jobs" >&2
# A package left by an earlier run must not be mistaken for this one.
rm -f "$build"/vantora_*.deb
(cd "$build" && cpack -G DEB >&2)
deb=("$build"/vantora_*.deb)
[ -f "${deb[0]}" ] || { echo "package.sh: cpack made no package" >&2; exit 1; }
echo "${deb[0]}"
