#!/usr/bin/env bash
# Runs the Windows serial back end's test program under Wine against the
# emulated phone, in a Wine prefix of its own that is thrown away afterwards.
# Usage: run_wine_test.sh <wine loader (wine64, or wine for 32-bit)> <wineserver> <phonesim> <test exe>
set -uo pipefail

wine=$1 wineserver=$2 phonesim=$3 exe=$4
# shellcheck source=../../support/wine.sh
source "$(dirname "$0")/../../support/wine.sh"

[[ -f $exe ]] || wine_fail "$exe is missing: build it with 'cmake --preset win64 && cmake --build --preset win64'"
[[ -x $phonesim ]] || wine_fail "$phonesim is missing: build the Linux tree first"
wine_check_tools

phone_pid=
wine_before_cleanup() {
    if [[ -n $phone_pid ]]; then
        kill "$phone_pid" 2>/dev/null
        wait "$phone_pid" 2>/dev/null
    fi
}
wine_new_prefix later
unset DISPLAY WAYLAND_DISPLAY

millis() { date +%s%3N; }
start=$(millis)

mkdir -m 700 "$work/run"
XDG_RUNTIME_DIR=$work/run "$phonesim" --demo >"$work/phone.out" 2>"$work/phone.err" &
phone_pid=$!

# The phone starts while the prefix is made.
wine_boot_prefix
prefix_ms=$(($(millis) - start))
wine_attach_phone "$work/phone.out" "$phone_pid"

echo "phone on $pty as COM$number; new Wine prefix took $prefix_ms ms"
timeout 120 "$wine" "$exe" "$number" | tee "$work/test.out"
wine_verdict "the test program" "${PIPESTATUS[0]}" "$work/test.out"
status=$?

echo "--- the phone goes away while the port is held"
timeout 60 "$wine" "$exe" --unplug "$number" >"$work/unplug.out" 2>&1 &
unplug_pid=$!
for _ in $(seq 300); do
    grep -q HOLDING "$work/unplug.out" && break
    kill -0 "$unplug_pid" 2>/dev/null || break
    sleep 0.1
done
kill "$phone_pid" 2>/dev/null
wait "$phone_pid" 2>/dev/null
phone_pid=
wait "$unplug_pid"
unplug_status=$?
cat "$work/unplug.out"
wine_verdict "the unplug check" "$unplug_status" "$work/unplug.out"
unplug_verdict=$?
((status == 0)) && status=$unplug_verdict

echo "wine test took $(($(millis) - start)) ms in all"
exit "$status"
