#!/usr/bin/env bash
# Runs the Windows serial back end's test program under Wine against the
# emulated phone, in a Wine prefix of its own that is thrown away afterwards.
# Usage: run_wine_test.sh <wine loader (wine64, or wine for 32-bit)> <wineserver> <phonesim> <test exe>
set -uo pipefail

wine=$1 wineserver=$2 phonesim=$3 exe=$4

fail() {
    echo "wine test: $*" >&2
    exit 1
}

[[ -f $exe ]] || fail "$exe is missing: build it with 'cmake --preset win64 && cmake --build --preset win64'"
[[ -x $phonesim ]] || fail "$phonesim is missing: build the Linux tree first"
[[ -x $wine ]] || fail "no Wine loader found ('$wine'): install the wine64 package, and wine32 (i386) for the 32-bit build"
[[ -x $wineserver ]] || fail "no wineserver found ('$wineserver'): install the wine package"

work=$(mktemp -d "${TMPDIR:-/tmp}/tessaris-wine.XXXXXX") || fail "cannot make a temporary folder"
phone_pid=
cleanup() {
    if [[ -n $phone_pid ]]; then
        kill "$phone_pid" 2>/dev/null
        wait "$phone_pid" 2>/dev/null
    fi
    # The prefix's wineserver lingers a few seconds after its last program
    # and would keep files open in the folder being removed.
    timeout 30 "$wineserver" -k 2>/dev/null
    timeout 30 "$wineserver" -w 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
# Debian's wineserver keeps its socket in a new $TMPDIR/wine-XXXXXX folder and
# leaves the folder behind; here it goes away with the rest.
mkdir "$work/tmp"
export TMPDIR=$work/tmp
# No Mono or Gecko: they are not installed, and looking for them on a new
# prefix only costs time.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

millis() { date +%s%3N; }
start=$(millis)

mkdir -m 700 "$work/run"
XDG_RUNTIME_DIR=$work/run "$phonesim" --demo >"$work/phone.out" 2>"$work/phone.err" &
phone_pid=$!

# A new prefix takes several seconds (7 to 9 here, more on a loaded
# machine); the phone starts meanwhile.
timeout 300 "$wine" wineboot -i >"$work/wineboot.log" 2>&1 \
    || fail "creating the Wine prefix failed or took over 300 s: $(tail -5 "$work/wineboot.log")"
prefix_ms=$(($(millis) - start))

ready=
for _ in $(seq 300); do
    ready=$(grep -m1 '^READY ' "$work/phone.out")
    [[ -n $ready ]] && break
    kill -0 "$phone_pid" 2>/dev/null || fail "the emulated phone exited: $(cat "$work/phone.err")"
    sleep 0.1
done
[[ -n $ready ]] || fail "the emulated phone did not say READY within 30 s"
read -r _ pty com <<<"$ready"
number=${com#COM}
[[ $number =~ ^[0-9]+$ && -e $pty ]] || fail "unexpected READY line: $ready"

# Wine's mount manager rebuilds the com links whenever the prefix's server
# starts, giving COM1, COM2, ... to /dev/ttyS* and overwriting a link made by
# hand; a mapping under Wine\Ports is kept. The link itself is made too, for
# the server that is still running from the registry write.
timeout 60 "$wine" reg add 'HKLM\Software\Wine\Ports' /v "COM$number" /t REG_SZ /d "$pty" /f >/dev/null 2>&1 \
    || fail "cannot map COM$number in the Wine registry"
ln -sfn "$pty" "$WINEPREFIX/dosdevices/com$number"

# Wine can answer 0 for a program it failed to start (a 32-bit one without
# wine32 does), so success also needs the program's own closing tally.
verdict() {
    local what=$1 status=$2 output=$3
    [[ $status -eq 124 ]] && { echo "wine test: $what did not finish in time" >&2; return 1; }
    [[ $status -ne 0 ]] && return "$status"
    tail -n 1 "$output" | grep -Eq '^[1-9][0-9]* passed, 0 failed' && return 0
    echo "wine test: $what exited 0 without reporting its results" >&2
    return 1
}

echo "phone on $pty as COM$number; new Wine prefix took $prefix_ms ms"
timeout 120 "$wine" "$exe" "$number" | tee "$work/test.out"
verdict "the test program" "${PIPESTATUS[0]}" "$work/test.out"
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
verdict "the unplug check" "$unplug_status" "$work/unplug.out"
unplug_verdict=$?
((status == 0)) && status=$unplug_verdict

echo "wine test took $(($(millis) - start)) ms in all"
exit "$status"
