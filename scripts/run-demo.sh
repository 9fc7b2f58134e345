#!/usr/bin/env bash
# Builds the programs and starts the emulated phone with its demo data.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
exec build/phonesim/tessaris-phonesim --demo "$@"
