# shellcheck shell=bash disable=SC2154  # wine, wineserver: set by the caller
# Sourced by the scripts that run the Windows test programs under Wine: a
# throw-away prefix per run, emulated phones mapped to COM ports, and the
# verdict on a test program's run.
#
# The caller sets `wine` and `wineserver` (the loader and the server) before
# calling wine_new_prefix, and may define wine_before_cleanup to end what it
# started itself (emulated phones) before the prefix goes.

wine_fail() {
    echo "wine test: $*" >&2
    exit 1
}

wine_check_tools() {
    [[ -x $wine ]] || wine_fail "no Wine loader found ('$wine'): install wine64, and wine32:i386 for the 32-bit build"
    [[ -x $wineserver ]] || wine_fail "no wineserver found ('$wineserver'): install the wine package"
}

wine_cleanup() {
    declare -F wine_before_cleanup >/dev/null && wine_before_cleanup
    # The prefix's wineserver lingers a few seconds after its last program
    # and would keep files open in the folder being removed.
    WINEPREFIX=$work/prefix timeout 30 "$wineserver" -k 2>/dev/null
    WINEPREFIX=$work/prefix timeout 30 "$wineserver" -w 2>/dev/null
    rm -rf "$work"
}

# Makes $work, a prefix in it and the environment for it; boots the prefix
# (7 to 9 s here, more on a loaded machine) unless told "later".
wine_new_prefix() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/tessaris-wine.XXXXXX") || wine_fail "cannot make a temporary folder"
    trap wine_cleanup EXIT
    export WINEPREFIX=$work/prefix
    export WINEDEBUG=-all
    # Debian's wineserver keeps its socket in a new $TMPDIR/wine-XXXXXX
    # folder and leaves the folder behind; here it goes away with the rest.
    mkdir "$work/tmp"
    export TMPDIR=$work/tmp
    # No Mono or Gecko: they are not installed, and looking for them on a
    # new prefix only costs time.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    [[ ${1:-} == later ]] || wine_boot_prefix
}

wine_boot_prefix() {
    timeout 300 "$wine" wineboot -i >"$work/wineboot.log" 2>&1 \
        || wine_fail "creating the Wine prefix failed or took over 300 s: $(tail -5 "$work/wineboot.log")"
}

# <output of an emulated phone> <its pid>: waits for its READY line and maps
# its port into the prefix; sets `pty` and `number`.
wine_attach_phone() {
    local out=$1 pid=$2 ready=
    for _ in $(seq 300); do
        ready=$(grep -m1 '^READY ' "$out")
        [[ -n $ready ]] && break
        kill -0 "$pid" 2>/dev/null || wine_fail "the emulated phone exited: $(cat "${out%.out}.err" 2>/dev/null)"
        sleep 0.1
    done
    [[ -n $ready ]] || wine_fail "the emulated phone did not say READY within 30 s"
    local com
    read -r _ pty com <<<"$ready"
    number=${com#COM}
    [[ $number =~ ^[0-9]+$ && -e $pty ]] || wine_fail "unexpected READY line: $ready"
    # Wine's mount manager rebuilds the com links whenever the prefix's
    # server starts, giving COM1, COM2, ... to /dev/ttyS* and overwriting a
    # link made by hand; a mapping under Wine\Ports is kept. The link itself
    # is made too, for the server that is still running from the registry
    # write.
    timeout 60 "$wine" reg add 'HKLM\Software\Wine\Ports' /v "COM$number" /t REG_SZ /d "$pty" /f >/dev/null 2>&1 \
        || wine_fail "cannot map COM$number in the Wine registry"
    ln -sfn "$pty" "$WINEPREFIX/dosdevices/com$number"
}

# <what> <exit status> <output file>: Wine can answer 0 for a program it
# failed to start (a 32-bit one without wine32 does), so success also needs
# the program's own closing tally.
wine_verdict() {
    local what=$1 code=$2 output=$3
    if [[ $code -eq 124 ]]; then
        echo "wine test: $what did not finish in time" >&2
    elif [[ $code -ne 0 ]]; then
        echo "wine test: $what exited with $code" >&2
    elif tail -n 1 "$output" | tr -d '\r' | grep -Eq '^[1-9][0-9]* passed, 0 failed$'; then
        return 0
    else
        echo "wine test: $what exited 0 without reporting its results" >&2
    fi
    return 1
}
