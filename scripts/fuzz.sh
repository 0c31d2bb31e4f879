#!/usr/bin/env bash
# Exploratory fuzzing, outside the gate: every target (or those named, with or without
# the fuzz_ prefix) mutates its seed corpus and regression inputs from a random seed for
# the given number of seconds (default 60), FUZZ_JOBS (default 3) targets at a time.
#
#   scripts/fuzz.sh [seconds] [targets...]
#
# A run fails on a crash, a leak, undefined behaviour, an input running past 10 s of wall
# clock or one using more than 2 GB of memory; libFuzzer saves the input in
# build-fuzz/findings/<name>/. Inputs that ran for more than 1 s are saved there too and
# replayed at the end: one over a tenth of the gate's limit (1 s of processor time) is a
# finding as well, long before it could fail the gate on a slower or busier machine. Fix what a run finds and add its input to fuzz/regressions/<name>/ in the same
# commit. New coverage is kept in build-fuzz/explore/<name>/ for the next run.
set -uo pipefail
source "$(dirname "$0")/fuzz-common.sh"

seconds=60
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
    seconds="$1"
    shift
fi
jobs="${FUZZ_JOBS:-3}"

command -v clang++-14 >/dev/null || { echo "clang-14 not found: no fuzz targets" >&2; exit 2; }
mapfile -t names < <(fuzz_target_names "$@") || exit 2
fuzz_build_targets "$jobs" || exit 2

explore_one()
{
    local name="$1" corpus="$fuzz_build/explore/$1" findings="$fuzz_build/findings/$1" folders rc slow stats
    mkdir -p "$corpus" "$findings"
    mapfile -t folders < <(fuzz_input_folders "$name")
    fuzz_run "$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -report_slow_units=1 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "${folders[@]}" \
        > "$findings/last-run.log" 2>&1
    rc=$?

    stats="$(sed -n 's/^stat::number_of_executed_units: *//p' "$findings/last-run.log" | tail -1)"

    if [ "$rc" -ne 0 ]; then
        echo "fuzz $name: FOUND (status $rc), see build-fuzz/findings/$name/" > "$findings/result"
        return
    fi

    mapfile -t slow < <(sed -n 's/^.*Test unit written to \(.*slow-unit-[0-9a-f]*\)$/\1/p' "$findings/last-run.log" | sort -u)
    if [ "${#slow[@]}" -gt 0 ] && ! fuzz_replay "$name" "$findings/slow-replay.log" --limit-ms 1000 "${slow[@]}"; then
        echo "fuzz $name: FOUND a slow input: $fuzz_replay_verdict" > "$findings/result"
        return
    fi

    echo "fuzz $name: ok (${stats:-?} runs in ${seconds} s)" > "$findings/result"
}

echo "Fuzzing ${#names[@]} target(s) for $seconds s each, $jobs at a time (load $(cut -d' ' -f1-3 /proc/loadavg), $(date '+%F %T'))"
fuzz_for_each "$jobs" explore_one "${names[@]}"

found=0
for name in "${names[@]}"; do
    result="$(cat "$fuzz_build/findings/$name/result" 2>/dev/null || echo "fuzz $name: FOUND, no result")"
    echo "$result"
    if [[ "$result" != *": ok "* ]]; then
        found=1
        tail -30 "$fuzz_build/findings/$name/last-run.log"
    fi
done

exit "$found"
