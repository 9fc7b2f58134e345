#!/usr/bin/env bash
# Runs the Win32 device set-up's test program under Wine, in a Wine prefix of
# its own that is thrown away afterwards: once on the system as it is, then
# with newdev.dll and cfgmgr32.dll disabled, and with each replaced by a
# library that lacks the entries. The newdev cases show a message box, so
# everything runs on a virtual X display.
# Usage: run_device_wine.sh <wine loader> <wineserver> <prefix> <test exe>
# <prefix> is win64 or win32: the Windows the prefix pretends to be. The 32-bit
# build belongs in a win32 one: 64-bit Windows refuses a 32-bit program the
# driver update, and Wine, whose 32-bit SetupAPI in a win64 prefix matches no
# model section of either INF, installs nothing there either.
# The test exe's folder holds drivers/ (modem INFs, stand-in InstallDriver.exe)
# and standin_noentry.dll, as its mingw build leaves them.
set -uo pipefail

wine=${1:-} wineserver=${2:-} arch=${3:-} exe=${4:-}
# shellcheck source=../../../support/wine.sh
source "$(dirname "$0")/../../../support/wine.sh"
fail() { wine_fail "$@"; }

[[ $arch == win64 || $arch == win32 ]] || fail "the prefix must be win64 or win32, not '$arch'"
[[ -f $exe ]] || fail "'$exe' is missing: build it with 'cmake --preset win64 && cmake --build --preset win64' (or win32)"
built=$(dirname "$exe")
for piece in drivers/InstallDriver.exe drivers/modem_inf_32.inf drivers/modem_inf_64.inf standin_noentry.dll; do
    [[ -f $built/$piece ]] || fail "$built/$piece is missing: rebuild the test program"
done
wine_check_tools

# The message box needs a display; the whole run gets one virtual display so
# that every program of the prefix shares the same desktop.
if [[ -z ${TESSARIS_UNDER_XVFB:-} ]]; then
    command -v xvfb-run >/dev/null || fail "xvfb-run is missing: install the xvfb package"
    exec timeout 520 xvfb-run -a -s "-screen 0 800x600x24" env TESSARIS_UNDER_XVFB=1 bash "$0" "$@"
fi

millis() { date +%s%3N; }
start=$(millis)
wine_new_prefix later
export WINEARCH=$arch
base_overrides=$WINEDLLOVERRIDES
wine_boot_prefix
echo "new $arch Wine prefix took $(($(millis) - start)) ms"

# The folder name must match programFolderName in device_win_test.cpp.
app="$work/Programme ü"
mkdir -p "$app/drivers"
cp "$exe" "$app/device_win_test.exe"
cp "$built"/drivers/* "$app/drivers/"
rm -f "$app/drivers/InstallDriver.log" "$app/drivers/release"

status=0
verdict() {
    wine_verdict "$@" && return 0
    status=1
    return 1
}

run() {
    local output=$1
    shift
    timeout 180 "$wine" "$app/device_win_test.exe" "$@" >"$output" 2>&1
    local code=$?
    tr -d '\r' <"$output" >"$output.txt"
    cat "$output.txt"
    return "$code"
}

echo "--- on the system as it is"
run "$work/main.out"
verdict "the test program" $? "$work/main.out.txt"

# <label> <overrides> <library replaced by the stand-in, or "">
cfgmgr32_case() {
    local label=$1 overrides=$2 replaced=$3 code count
    echo "--- cfgmgr32.dll $label"
    [[ -n $replaced ]] && cp "$built/standin_noentry.dll" "$app/$replaced"
    WINEDLLOVERRIDES="$base_overrides;$overrides" run "$work/cfgmgr32.out" --cfgmgr32-gone
    code=$?
    [[ -n $replaced ]] && rm -f "$app/$replaced"
    verdict "the cfgmgr32 check ($label)" "$code" "$work/cfgmgr32.out.txt" || return
    # Located twice (directly and by ReScanDriver), re-enumerated once.
    count=$(grep -cx 'Error, cfgmgr32.dll not found' "$work/cfgmgr32.out.txt")
    [[ $count -eq 3 ]] && return
    echo "wine test: cfgmgr32.dll $label: 'Error, cfgmgr32.dll not found' written $count times, not 3" >&2
    status=1
}

newdev_case() {
    local label=$1 overrides=$2 replaced=$3 code
    echo "--- newdev.dll $label"
    [[ -n $replaced ]] && cp "$built/standin_noentry.dll" "$app/$replaced"
    WINEDLLOVERRIDES="$base_overrides;$overrides" run "$work/newdev.out" --newdev-gone
    code=$?
    [[ -n $replaced ]] && rm -f "$app/$replaced"
    if [[ $code -ne 0 ]]; then
        echo "wine test: newdev.dll $label: the process ended with $code, not 0" >&2
        status=1
    elif ! grep -qxF 'box "Error in Function newdev.dll": "Error, newdev.dll not found\n"' "$work/newdev.out.txt"; then
        echo "wine test: newdev.dll $label: the warning box was not shown as expected" >&2
        status=1
    elif grep -q 'returned' "$work/newdev.out.txt"; then
        echo "wine test: newdev.dll $label: the call returned instead of ending the process" >&2
        status=1
    else
        echo "ok   newdev.dll $label: the box, then the process ends with status 0"
    fi
}

cfgmgr32_case "disabled" "cfgmgr32=d" ""
cfgmgr32_case "without the entries" "cfgmgr32=n" "cfgmgr32.dll"
newdev_case "disabled" "newdev=d" ""
newdev_case "without the entry" "newdev=n" "newdev.dll"

echo "wine test took $(($(millis) - start)) ms in all"
exit "$status"
