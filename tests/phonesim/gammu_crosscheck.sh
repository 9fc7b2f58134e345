#!/usr/bin/env bash
# Cross-checks the emulated phone with Debian's gammu, an AT client written
# without it in mind: gammu must come through its probing and show the demo
# phone's identity, both phone books, every message and the clock, and the
# Bangla names and text as the same text.
# Usage: gammu_crosscheck.sh <tessaris-phonesim binary>
set -euo pipefail

sim=$1
if ! command -v gammu >/dev/null 2>&1; then
    echo "gammu is not installed; skipping"
    exit 77
fi

# gammu prints in the locale's character set; Bangla needs UTF-8.
export LC_ALL=C.UTF-8

work=$(mktemp -d)
sim_pid=
cleanup() {
    if [[ -n $sim_pid ]] && kill -0 "$sim_pid" 2>/dev/null; then
        kill "$sim_pid"
        wait "$sim_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    if [[ -f $work/out ]]; then
        echo "--- gammu said:"
        cat "$work/out"
    fi
    if [[ -f $work/gammu.log ]]; then
        echo "--- last exchanges:"
        grep -a '^[0-9]* "' "$work/gammu.log" | tail -20
    fi
    exit 1
}

mkdir -p "$work/run"
# Starts the demo phone with the given extra options, in place of any
# started before, and points gammu at it.
start_phone() {
    if [[ -n $sim_pid ]]; then
        kill "$sim_pid"
        wait "$sim_pid" 2>/dev/null || true
    fi
    rm -f "$work/ready"
    XDG_RUNTIME_DIR=$work/run "$sim" --demo "$@" >"$work/ready" 2>"$work/sim.err" &
    sim_pid=$!
    for _ in $(seq 100); do
        grep -qs '^READY ' "$work/ready" && break
        kill -0 "$sim_pid" 2>/dev/null || fail "emulator exited: $(cat "$work/sim.err")"
        sleep 0.1
    done
    read -r word device port <"$work/ready" || fail "no READY line"
    [[ $word == READY && $port == COM* ]] || fail "unexpected start line: $word $device $port"

    cat >"$work/gammurc" <<EOF
[gammu]
device = $device
connection = at
logfile = $work/gammu.log
logformat = textall
EOF
}

start_phone

passed=0
# Runs gammu with the given arguments, then checks that its output holds
# every one of the expected texts (given after "--").
check() {
    local args=() expect
    while [[ $1 != -- ]]; do
        args+=("$1")
        shift
    done
    shift
    rm -f "$work/gammu.log"
    timeout 60 gammu -c "$work/gammurc" "${args[@]}" >"$work/out" 2>&1 || fail "gammu ${args[*]} exited with $?"
    for expect in "$@"; do
        grep -aqF -- "$expect" "$work/out" || fail "gammu ${args[*]}: no '$expect'"
    done
    passed=$((passed + 1))
    echo "ok: gammu ${args[*]}"
}

count() {
    grep -ac -- "$1" "$work/out" || true
}

check identify -- "Tessaris" "TS-2410" "TS2410_V1.07_240312" "356938035643809" "470019876543210"

check getallmemory ME -- '"+8801711000000"' '"Ann"' '"Rahim Uddin"' '"01913456789"' '"Emergency"' \
    '"রহিম উদ্দিন"' '"+8801720334455"'
[[ $(count '^Memory ME, Location') == 37 ]] || fail "getallmemory ME: $(count '^Memory ME, Location') entries, not 37"

check getallmemory SM -- '"Ammu"' '"*566#"' '"Balance"' '"মা"'
[[ $(count '^Memory SM, Location') == 11 ]] || fail "getallmemory SM: $(count '^Memory SM, Location') entries, not 11"

check getallsms -- "13 SMS parts in 13 SMS sequences" "Lunch at 1? Usual place." \
    "Meeting moved to 3pm" "Room 402, bring the report" '"+447700900123"' "Reached Dhaka safely." \
    "SMSC number          : \"+8801700000600\"" '"+8801713000113"'
[[ $(count 'SIM memory') == 4 ]] || fail "getallsms: $(count 'SIM memory') messages on the SIM, not 4"

# The demo clock stands six hours ahead of UTC; gammu prints the phone's time.
expected_day=$(date -u -d '+6 hours' '+%b %e' | tr -s ' ')
check getdatetime -- "Phone time is"
tr -s ' ' <"$work/out" | grep -qF "$expected_day" || fail "getdatetime: not on $expected_day"

# gammu takes a UCS2 message's length for octets and cuts the text there,
# so the whole Bangla text needs a phone that counts that way.
start_phone --octet-lengths
check getallsms -- "13 SMS parts in 13 SMS sequences" "Coding               : Unicode" "আমি আসছি, অপেক্ষা করো।"

echo "$passed passed, 0 failed"
