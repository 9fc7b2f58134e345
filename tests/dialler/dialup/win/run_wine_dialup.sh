#!/usr/bin/env bash
# Runs a test program of the Win32 dial-up back end under Wine, in a Wine
# prefix of its own that is thrown away afterwards, with one emulated phone
# per PHONE_OPTIONS argument (its options, blank-separated; "-" for none),
# each on its own COM port. The program gets, per phone, the COM number and
# the Windows path of the phone's log of received command lines.
# Usage: run_wine_dialup.sh <wine loader> <wineserver> <phonesim> <test exe> [PHONE_OPTIONS...]
set -uo pipefail

wine=$1 wineserver=$2 phonesim=$3 exe=$4
shift 4

# shellcheck source=../../../support/wine.sh
source "$(dirname "$0")/../../../support/wine.sh"

[[ -f $exe ]] || wine_fail "$exe is missing: build it with the win64/win32 preset"
wine_check_tools
(($# == 0)) || [[ -x $phonesim ]] || wine_fail "$phonesim is missing: build the target tessaris-phonesim"

phone_pids=()
wine_before_cleanup() {
    for pid in "${phone_pids[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
}
wine_new_prefix later
unset DISPLAY WAYLAND_DISPLAY
mkdir -m 700 "$work/run"

# Ports from 21 up: above 9, so the device namespace form of the port path
# is the one in use.
first_port=21
for i in $(seq 0 $(($# - 1))); do
    options=${*:i+1:1}
    [[ $options == - ]] && options=
    # shellcheck disable=SC2086 # the options are words
    XDG_RUNTIME_DIR=$work/run "$phonesim" --demo --port $((first_port + i)) --log "$work/phone$i.log" $options \
        >"$work/phone$i.out" 2>"$work/phone$i.err" &
    phone_pids+=($!)
done

wine_boot_prefix

args=()
for i in "${!phone_pids[@]}"; do
    wine_attach_phone "$work/phone$i.out" "${phone_pids[i]}"
    log=$work/phone$i.log
    args+=("$number" "Z:${log//\//\\}")
    echo "phone $i (${*:i+1:1}) on $pty as COM$number"
done

timeout 240 "$wine" "$exe" "${args[@]}" | tee "$work/test.out"
wine_verdict "the test program" "${PIPESTATUS[0]}" "$work/test.out"
