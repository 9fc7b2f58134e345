#!/usr/bin/env bash
# Builds the programs, attaches the emulated phone with its demo data and
# opens the suite's control panel on it. Without a display it runs the suite
# on a virtual one, saves a screenshot of the control panel and prints where.
#
#   scripts/run-demo.sh [--connector] [emulator options]
#
# --connector shows the dial-up connector instead: its first start on the
# emulated phone, from the set-up wizard to a connection, in a scratch
# program folder with pppd's stand-in, as screenshots in build/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ${1:-} == --connector ]]; then
    exec scripts/screenshot-connector.sh build
fi
scripts/deps.sh
scripts/build.sh

coproc SIM { exec build/phonesim/tessaris-phonesim --demo "$@"; }
trap 'kill "$SIM_PID" 2>/dev/null || true' INT TERM EXIT
read -r -t 15 ready device port <&"${SIM[0]}" || { echo "the emulated phone did not start" >&2; exit 1; }
[[ $ready == READY ]] || { echo "unexpected start line: $ready $device $port" >&2; exit 1; }
echo "The emulated Tessaris phone is attached as $port on $device."

# The suite keeps its computer books (tkb.sqlite) in the folder it starts in.
mkdir -p build/demo
if [[ -n ${DISPLAY:-} ]]; then
    cat <<MSG
Opening the control panel. From another terminal, as the same user:
  build/suite/cli/tessaris phones
  build/suite/cli/tessaris contacts list --book SIM
Close the control panel to unplug the phone.
MSG
    (cd build/demo && ../bin/TessarisSuite)
else
    shot=$PWD/build/demo/control-panel.png
    xvfb-run -a -s "-screen 0 1024x768x24" scripts/screenshot-suite.sh "$shot"
    echo "No display here: the control panel ran on a virtual one; its screenshot is $shot"
fi
