#!/usr/bin/env bash
# Runs on an X display (a virtual one from run-demo.sh): starts the suite,
# answers its first-start message, waits until the control panel lists a
# phone and saves a screenshot of it to $1.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$1
(cd build/demo && exec ../bin/TessarisSuite) &
suite=$!
trap 'kill "$suite" 2>/dev/null || true' EXIT

window=""
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^Tessaris PC Suite$' 2>/dev/null | head -n1 || true)
    [[ -n $window ]] && break
    kill -0 "$suite" 2>/dev/null || { echo "the suite ended before showing its window" >&2; exit 1; }
    sleep 0.1
done
[[ -n $window ]] || { echo "the control panel did not appear" >&2; exit 1; }

# The first start installs the drivers and says how that went; whatever it
# said is acknowledged, as a user would.
for _ in $(seq 50); do
    box=$(xdotool search --onlyvisible --name '^(Success|Error)$' 2>/dev/null | head -n1 || true)
    if [[ -n $box ]]; then
        # No window manager here: focus the box directly, then press Return.
        xdotool windowfocus --sync "$box" 2>/dev/null || true
        xdotool key Return 2>/dev/null || true
        break
    fi
    sleep 0.1
done
# The phone is listed at once; a moment more lets the window settle.
sleep 1.5
import -window "$window" "$out"
