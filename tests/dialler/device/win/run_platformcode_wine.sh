#!/usr/bin/env bash
# Runs the platform-code probe under Wine, in a Wine prefix of its own that is
# thrown away afterwards, once as the new prefix comes and once for each
# Windows release Wine is then told to pretend to be.
# Usage: run_platformcode_wine.sh <wine loader> <wineserver> <probe exe>
# The loader is wine64 for the 64-bit probe and the 32-bit wine for the
# 32-bit one; either way the prefix is a 64-bit Windows.
set -uo pipefail

wine=$1 wineserver=$2 exe=$3

# shellcheck source=../../../support/wine.sh
source "$(dirname "$0")/../../../support/wine.sh"

[[ -f $exe ]] || wine_fail "$exe is missing: build it with the win64/win32 preset"
wine_check_tools
wine_new_prefix later
export WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
wine_boot_prefix

status=0
# <release set in the prefix, or "new prefix"> <code expected>
check() {
    local release=$1 expected=$2 output
    if [[ $release != "new prefix" ]]; then
        timeout 60 "$wine" reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d "$release" /f >/dev/null 2>&1 \
            || wine_fail "cannot set the Windows release $release"
    fi
    output=$(timeout 60 "$wine" "$exe") || wine_fail "the probe failed as $release"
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
