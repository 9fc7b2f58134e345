#!/usr/bin/env bash
# Configures and builds the Linux programs and tests into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -f build/CMakeCache.txt ]] || cmake --preset default
cmake --build --preset default -j "$(nproc)"
