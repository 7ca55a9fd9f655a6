#!/usr/bin/env bash
# Configures and builds the sanitizer tree (AddressSanitizer and UndefinedBehaviorSanitizer):
# with clang, one build that holds both the tests and the fuzz targets; without a clang that
# links libFuzzer, a gcc build of the tests alone. Builds the targets given, or everything;
# with --configure only configures the folder.
# Expects the build dependencies to be installed. Warnings do not stop this build.
#   VANTORA_SANITIZER_BUILD_DIR   build folder (default <repo>/build-sanitize)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTORA_SANITIZER_BUILD_DIR:-$root/build-sanitize}"

clang_fuzzer_works() {
  command -v clang++ >/dev/null 2>&1 || return 1
  local probe status
  probe="$(mktemp -d "${TMPDIR:-/tmp}/vantora-fuzz-probe.XXXXXX")"
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
    >"$probe/probe.cpp"
  status=0
  clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1 || status=1
  rm -rf "$probe"
  return "$status"
}

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ -f "$build/CMakeCache.txt" ]; then
  # The compiler is chosen once, when the folder is first configured.
  cmake -S "$root" -B "$build" >/dev/null
elif clang_fuzzer_works; then
  # -O1 with line tables keeps the build and the run short and the reports readable.
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DVANTORA_FUZZ=ON -DVANTORA_BUILD_BENCH=OFF >/dev/null
else
  echo "sanitizer-build: no clang that links libFuzzer; building the tests with gcc, without fuzz targets"
  # gcc's sanitizers make it report false "maybe uninitialized" inside the standard library.
  sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DVANTORA_BUILD_BENCH=OFF -DVANTORA_WERROR=OFF \
    -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="$sanitize" >/dev/null
fi
if [ "${1:-}" = "--configure" ]; then exit 0; fi
targets=()
if [ "$#" -gt 0 ]; then targets=(--target "$@"); fi
cmake --build "$build" -j "${VANTORA_JOBS:-$(nproc)}" "${targets[@]}"
