#!/usr/bin/env bash
# Builds the programs and starts the emulated phone with its demo data; it
# serves until Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh

coproc SIM { exec build/phonesim/tessaris-phonesim --demo "$@"; }
trap 'kill "$SIM_PID" 2>/dev/null || true' INT TERM EXIT
read -r -t 15 ready device port <&"${SIM[0]}" || { echo "the emulated phone did not start" >&2; exit 1; }
[[ $ready == READY ]] || { echo "unexpected start line: $ready $device $port" >&2; exit 1; }

cat <<MSG
The emulated Tessaris phone is attached as $port on $device.
In another terminal, as the same user:
  build/suite/cli/tessaris phones
  build/suite/cli/tessaris identify
  build/suite/cli/tessaris at '+CPBR=1,10'
Press Ctrl-C to unplug it.
MSG
wait "$SIM_PID"
