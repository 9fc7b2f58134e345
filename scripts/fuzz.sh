#!/bin/bash
# Runs every libFuzzer target of a build tree for a while and sums up each
# run. Builds nothing: configure and build the targets first (the sanitize
# preset, or any clang tree with -DTESSARIS_FUZZ=ON).
#
#   scripts/fuzz.sh [seconds per target] [build dir] [target...]
#
# Defaults: 60 seconds, build-sanitize, every *_fuzz in <build dir>/fuzz.
# FUZZ_PARALLEL=n runs n targets at a time (default 1). A target's
# dictionary, <build dir>/fuzz/<name>_fuzz.dict, is used when there is one.
# New inputs are kept
# in <build dir>/fuzz/corpus/<name>, findings in <build dir>/fuzz/artifacts/<name>,
# the fuzzer's output in <build dir>/fuzz/logs/<name>.log. Exits 1 when
# anything was found.

set -u
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build-sanitize}
shift $(( $# < 2 ? $# : 2 ))
parallel=${FUZZ_PARALLEL:-1}

case $seconds in
    ''|*[!0-9]*) echo "seconds must be a whole number: $seconds" >&2; exit 2 ;;
esac
if [ ! -d "$build/fuzz" ]; then
    echo "no fuzz targets in $build (configure with -DTESSARIS_FUZZ=ON and build them)" >&2
    exit 2
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for exe in "$build"/fuzz/*_fuzz; do
        [ -x "$exe" ] && targets+=("$(basename "$exe" _fuzz)")
    done
fi
if [ ${#targets[@]} -eq 0 ]; then
    echo "no fuzz targets built in $build/fuzz" >&2
    exit 2
fi

mkdir -p "$build/fuzz/logs"

run_one() {
    local name=$1
    local exe=$build/fuzz/${name}_fuzz
    local found=$build/fuzz/corpus/$name
    local artifacts=$build/fuzz/artifacts/$name
    local log=$build/fuzz/logs/$name.log
    mkdir -p "$found" "$artifacts"
    local seeds=()
    [ -d "$root/fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
    local dictionary=()
    [ -f "$build/fuzz/${name}_fuzz.dict" ] && dictionary=(-dict="$build/fuzz/${name}_fuzz.dict")
    local stamp=$build/fuzz/logs/$name.start
    touch "$stamp"
    local start=$SECONDS
    # -timeout: one input running this long is a hang; the outer timeout
    # only guards against a fuzzer that never stops.
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
        timeout --kill-after=30 $((seconds + 120)) nice "$exe" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 "${dictionary[@]}" -artifact_prefix="$artifacts/" "$found" "${seeds[@]}" >"$log" 2>&1
    local status=$?
    echo "$status $((SECONDS - start))" >"$build/fuzz/logs/$name.result"
}

running=0
for name in "${targets[@]}"; do
    if [ ! -x "$build/fuzz/${name}_fuzz" ]; then
        echo "$name: not built" >&2
        continue
    fi
    run_one "$name" &
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

printf '%-16s %6s %12s %8s %8s %9s  %s\n' target seconds executions cov ft findings status
failed=0
for name in "${targets[@]}"; do
    result=$build/fuzz/logs/$name.result
    [ -f "$result" ] || continue
    read -r status took <"$result"
    log=$build/fuzz/logs/$name.log
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    last=$(grep -E '^#[0-9]+' "$log" | tail -1)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
    findings=$(find "$build/fuzz/artifacts/$name" -type f -newer "$build/fuzz/logs/$name.start" | wc -l)
    state=clean
    if [ "$status" -ne 0 ] || [ "$findings" -gt 0 ]; then
        state="FOUND (exit $status): see $log"
        failed=1
    fi
    printf '%-16s %6s %12s %8s %8s %9s  %s\n' "$name" "$took" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$findings" "$state"
    for artifact in $(find "$build/fuzz/artifacts/$name" -type f -newer "$build/fuzz/logs/$name.start"); do
        echo "    $artifact"
    done
done
exit $failed
