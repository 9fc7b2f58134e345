#!/usr/bin/env bash
# Runs the platform-code probe under Wine, in a Wine prefix of its own that is
# thrown away afterwards, once as the new prefix comes and once for each
# Windows release Wine is then told to pretend to be.
# Usage: run_platformcode_wine.sh <wine loader> <wineserver> <probe exe>
# The loader is wine64 for the 64-bit probe and the 32-bit wine for the
# 32-bit one; either way the prefix is a 64-bit Windows.
set -uo pipefail

wine=$1 wineserver=$2 exe=$3

fail() {
    echo "wine test: $*" >&2
    exit 1
}

[[ -f $exe ]] || fail "$exe is missing: it is built with the mingw-w64 compiler, which was not found"
[[ -x $wine ]] || fail "no Wine loader found ('$wine'): install wine64, and wine32:i386 for the 32-bit probe"
[[ -x $wineserver ]] || fail "no wineserver found ('$wineserver'): install the wine package"

work=$(mktemp -d "${TMPDIR:-/tmp}/tessaris-wine.XXXXXX") || fail "cannot make a temporary folder"
cleanup() {
    # The prefix's wineserver lingers after its last program and would keep
    # files open in the folder being removed.
    timeout 30 "$wineserver" -k 2>/dev/null
    timeout 30 "$wineserver" -w 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

export WINEPREFIX=$work/prefix
export WINEARCH=win64
export WINEDEBUG=-all
mkdir "$work/tmp"
export TMPDIR=$work/tmp
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

timeout 300 "$wine" wineboot -i >"$work/wineboot.log" 2>&1 \
    || fail "creating the Wine prefix failed or took over 300 s: $(tail -5 "$work/wineboot.log")"

status=0
# <release set in the prefix, or "new prefix"> <code expected>
check() {
    local release=$1 expected=$2 output
    if [[ $release != "new prefix" ]]; then
        timeout 60 "$wine" reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d "$release" /f >/dev/null 2>&1 \
            || fail "cannot set the Windows release $release"
    fi
    output=$(timeout 60 "$wine" "$exe") || fail "the probe failed as $release"
    # Wine's console ends lines with CR LF.
    output=${output//$'\r'/}
    echo "$release: $(tr '\n' ' ' <<<"$output")"
    # Wine can answer 0 for a program it failed to start, so the code line
    # itself must be there.
    grep -qx "code $expected" <<<"$output" && return
    echo "wine test: as $release the code is not $expected" >&2
    status=1
}

# A new prefix is a 64-bit Windows 7 workstation.
check "new prefix" 30
check winxp64 22
check win2003 23
check win10 0

exit "$status"
