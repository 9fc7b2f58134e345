#!/usr/bin/env bash
# Installs dependencies, builds everything (Linux, the mingw-w64 Windows back
# ends for 64 and 32 bits, and the Linux tree again with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test: the Wine tests run both
# Windows builds, and the sanitized tree runs its tests and each fuzz target
# briefly on its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
for arch in win64 win32; do
    [[ -f build-$arch/CMakeCache.txt ]] || cmake --preset "$arch"
    cmake --build --preset "$arch"
done
ctest --preset default

[[ -f build-sanitize/CMakeCache.txt ]] || cmake --preset sanitize
cmake --build --preset sanitize -j "$(nproc)"
ctest --preset sanitize
