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

fail() {
    echo "wine test: $*" >&2
    exit 1
}

[[ -f $exe ]] || fail "$exe is missing: build it with the win64/win32 preset"
[[ -x $wine ]] || fail "no Wine loader at '$wine': install wine64, or wine32:i386 for the 32-bit build"
[[ -x $wineserver ]] || fail "no wineserver found ('$wineserver'): install the wine package"
(($# == 0)) || [[ -x $phonesim ]] || fail "$phonesim is missing: build the target tessaris-phonesim"

work=$(mktemp -d "${TMPDIR:-/tmp}/tessaris-wine-dialup.XXXXXX") || fail "cannot make a temporary folder"
phone_pids=()
cleanup() {
    for pid in "${phone_pids[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    # The prefix's wineserver lingers a few seconds after its last program
    # and would keep files open in the folder being removed.
    timeout 30 "$wineserver" -k 2>/dev/null
    timeout 30 "$wineserver" -w 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
mkdir "$work/tmp"
export TMPDIR=$work/tmp
export WINEDLLOVERRIDES="mscoree,mshtml="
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

timeout 300 "$wine" wineboot -i >"$work/wineboot.log" 2>&1 \
    || fail "creating the Wine prefix failed or took over 300 s: $(tail -5 "$work/wineboot.log")"

args=()
for i in "${!phone_pids[@]}"; do
    ready=
    for _ in $(seq 300); do
        ready=$(grep -m1 '^READY ' "$work/phone$i.out")
        [[ -n $ready ]] && break
        kill -0 "${phone_pids[i]}" 2>/dev/null || fail "emulated phone $i exited: $(cat "$work/phone$i.err")"
        sleep 0.1
    done
    [[ -n $ready ]] || fail "emulated phone $i did not say READY within 30 s"
    read -r _ pty com <<<"$ready"
    number=${com#COM}
    [[ $number =~ ^[0-9]+$ && -e $pty ]] || fail "unexpected READY line: $ready"
    # A mapping under Wine\Ports survives the mount manager's rebuild of the
    # com links; the link is for the server already running.
    timeout 60 "$wine" reg add 'HKLM\Software\Wine\Ports' /v "COM$number" /t REG_SZ /d "$pty" /f >/dev/null 2>&1 \
        || fail "cannot map COM$number in the Wine registry"
    ln -sfn "$pty" "$WINEPREFIX/dosdevices/com$number"
    log=$work/phone$i.log
    args+=("$number" "Z:${log//\//\\}")
    echo "phone $i (${*:i+1:1}) on $pty as COM$number"
done

timeout 240 "$wine" "$exe" "${args[@]}" | tee "$work/test.out"
status=${PIPESTATUS[0]}
[[ $status -eq 124 ]] && fail "the test program did not finish in time"
((status == 0)) || exit "$status"
# Wine can answer 0 for a program it failed to start, so success also needs
# the program's own closing tally.
tail -n 1 "$work/test.out" | grep -Eq '^[1-9][0-9]* passed, 0 failed' \
    || fail "the test program exited 0 without reporting its results"
