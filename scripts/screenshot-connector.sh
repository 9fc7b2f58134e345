#!/usr/bin/env bash
# Shows the dial-up connector as a user meets it on a first start, with the
# emulated phone attached: TessarisDialler runs on a virtual display from a
# scratch program folder with fresh settings, the set-up wizard is gone
# through with xdotool, and the main window counts down and connects through
# pppd's stand-in (this machine has no kernel PPP driver). Screenshots of each
# stage go to demo/ in the build folder; their paths are printed.
#
#   scripts/screenshot-connector.sh [BUILD_DIR]     (default: build)
#
# Nothing outside the scratch folder is touched: the settings file beside the
# scratch copy of the program sends pppd, its peers and pid files, the udev
# rule and the modem records there, and the phone registry is private.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build}")
out=$build/demo

scripts/deps.sh
[[ -f $build/CMakeCache.txt ]] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target TessarisDialler standin_pppd tessaris-phonesim

scratch=$(mktemp -d /tmp/connector-demo.XXXXXX)
pids=()
cleanup() {
    # Only what this script started, each by its id; the link pppd's
    # stand-in keeps up is ended through its pid file.
    for pidfile in "$scratch"/run/ppp-*.pid; do
        if [[ -f $pidfile ]]; then kill "$(head -n1 "$pidfile")" 2>/dev/null || true; fi
    done
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$scratch"
}
trap cleanup EXIT

program=$scratch/program
mkdir -p "$program/drivers" "$program/settings/Quorvane" "$scratch/bin" "$scratch/peers" "$scratch/run" \
    "$scratch/config" "$scratch/runtime" "$out"
# Stages renumbered over time leave no stale pictures behind.
rm -f "$out"/connector-*.png
chmod 700 "$scratch/runtime"
cp "$build/bin/TessarisDialler" "$program/"
cp drivers/InstallDriver drivers/modem-profile "$program/drivers/"
cp "$build/tests/dialler/dialup/standin_pppd" "$program/"
cat >"$program/settings/Quorvane/Tessaris Modem Connector.ini" <<INI
[linux]
pppd=$program/standin_pppd
peersDir=$scratch/peers
runDir=$scratch/run
modemsDir=$scratch/modems
profileFile=$scratch/options.tessaris-modem
rulesDir=$scratch/rules.d
INI
# The rescan would reach the machine's udev, where one runs.
printf '#!/bin/sh\nexit 0\n' >"$scratch/bin/udevadm"
chmod +x "$scratch/bin/udevadm"
export PATH=$scratch/bin:$PATH
# Fresh user settings, and a phone registry that holds only the phone below.
export XDG_CONFIG_HOME=$scratch/config
export XDG_RUNTIME_DIR=$scratch/runtime
user_settings="$XDG_CONFIG_HOME/Quorvane/Tessaris Modem Connector.ini"

# A little latency, as a real phone has, so the dial can be watched.
phone_log=$scratch/phone.log
coproc SIM { exec "$build/phonesim/tessaris-phonesim" --demo --latency 250 --log "$phone_log" 2>/dev/null; }
pids+=("$SIM_PID")
read -r -t 15 ready device port <&"${SIM[0]}" || { echo "the emulated phone did not start" >&2; exit 1; }
[[ $ready == READY ]] || { echo "unexpected start line: $ready $device $port" >&2; exit 1; }
echo "The emulated Tessaris phone is attached as $port on $device."

Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
pids+=("$!")
for _ in $(seq 100); do
    [[ -s $scratch/display ]] && break
    sleep 0.1
done
[[ -s $scratch/display ]] || { echo "the virtual display did not start" >&2; exit 1; }
DISPLAY=:$(head -n1 "$scratch/display")
export DISPLAY

(cd "$program" && exec ./TessarisDialler) &
dialler=$!
pids+=("$dialler")

# Waits for a visible window whose whole title is $1 and prints its id.
window_named() {
    local id=""
    for _ in $(seq 150); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
        [[ -n $id ]] && { echo "$id"; return 0; }
        kill -0 "$dialler" 2>/dev/null || { echo "the connector ended early" >&2; return 1; }
        sleep 0.1
    done
    echo "no window \"$1\" appeared" >&2
    return 1
}

# Waits (bounded, in tenths of a second) until the command succeeds.
wait_for() {
    local tenths=$1
    shift
    for _ in $(seq "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

shots=()
shot() { # window, file name
    import -window "$1" "$out/$2"
    shots+=("$out/$2")
}

# A window and its dialog side by side: without a window manager neither has
# a frame, and the dialog would merge into the window it is centred over. A
# strip of the bare screen keeps them apart.
shot_beside() { # window, dialog, file name
    local WINDOW X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$1")"
    local left=$X top=$Y right=$((X + WIDTH)) bottom=$((Y + HEIGHT))
    xdotool windowmove --sync "$2" $((right + 8)) "$top"
    sleep 0.3
    eval "$(xdotool getwindowgeometry --shell "$2")"
    right=$((X + WIDTH))
    ((Y + HEIGHT > bottom)) && bottom=$((Y + HEIGHT))
    import -window root -crop "$((right - left))x$((bottom - top))+${left}+${top}" +repage "$out/$3"
    shots+=("$out/$3")
}

# No window manager here: each key goes to a window focused directly.
press() { # window, keys
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    xdotool key --clearmodifiers "$2"
}

wizard=$(window_named 'Welcome To Tessaris Modem Connector Settings')
sleep 0.5
shot "$wizard" connector-1-welcome.png

press "$wizard" alt+n
entry_made() { grep -q '^NoOfDialups=1' "$user_settings" 2>/dev/null; }
wait_for 300 entry_made || { echo "the set-up did not make an entry" >&2; exit 1; }
sleep 0.5
shot "$wizard" connector-2-setup-done.png

press "$wizard" alt+f
main=$(window_named 'Tessaris Modem Connector')
sleep 2.5
shot "$main" connector-3-countdown.png

# The access point name goes to the phone once the countdown has ended.
dialling() { grep -q '^AT+CGDCONT' "$phone_log" 2>/dev/null; }
wait_for 200 dialling || { echo "the connector did not start dialling" >&2; exit 1; }
dial_dialog=$(window_named 'Connecting')
shot_beside "$main" "$dial_dialog" connector-4-dialling.png

# The dial dialog once chat has the line (the probe's AT, then chat's): the
# probe's steps and chat's first lines are in it, and the link is up some
# hundreds of milliseconds later.
chat_started() { [[ $(grep -c '^AT$' "$phone_log" 2>/dev/null) -ge 2 ]]; }
wait_for 200 chat_started || { echo "chat did not start on the line" >&2; exit 1; }
shot "$dial_dialog" connector-5-dial-dialog.png

link_up() { compgen -G "$scratch/run/ppp-*.pid" >/dev/null && [[ $(wc -l <"$(compgen -G "$scratch/run/ppp-*.pid" | head -n1)") -ge 2 ]]; }
wait_for 400 link_up || { echo "the connector did not connect" >&2; exit 1; }
sleep 0.7
shot "$main" connector-6-connected.png

# The Help menu's two dialogs, opened from the keyboard as a user might:
# "Help" has no mnemonic of its own, so through File and one step right.
press "$main" alt+f
xdotool key Right Return
about=$(window_named 'About')
sleep 0.3
shot "$about" connector-7-about.png
press "$about" Return
press "$main" alt+f
xdotool key Right Down Return
credits=$(window_named 'Credits')
sleep 0.3
shot "$credits" connector-8-credits.png
press "$credits" Return

echo "Screenshots of the connector:"
printf '  %s\n' "${shots[@]}"
