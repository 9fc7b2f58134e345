#!/usr/bin/env bash
# Installs dependencies, builds everything (Linux and the mingw-w64 Windows
# serial back end) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
for arch in win64 win32; do
    [[ -f build-$arch/CMakeCache.txt ]] || cmake --preset "$arch"
    cmake --build --preset "$arch"
done
ctest --preset default
