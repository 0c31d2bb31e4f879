#!/usr/bin/env bash
# The fuzz stage of ./test.sh, which also runs on its own. Builds the libFuzzer targets in
# build-fuzz, then for each target:
#   1. replays its seed corpus (fuzz/corpus/<name>/) and the inputs that once failed it
#      (fuzz/regressions/<name>/), each once, and prints the slowest: an input that ends
#      the run or takes more than the limit of fuzz-common.sh (10 s of processor time,
#      25 s of wall clock) fails the gate;
#   2. mutates those inputs from a fixed seed for the fixed number of runs that
#      fuzz/gate-runs.txt gives it (about ten seconds of one core): a crash, leak,
#      undefined behaviour, an input running past 25 s or 2 GB fails the gate.
# Then it prints the slowest replayed input of all targets with its share of the limit.
# Nothing depends on chance, and the limits are far above what any input takes on a quiet
# core. The mutation reads as little of the machine as it can: the targets split work as a
# 4-core machine does, and it leaves out two of libFuzzer's guides, comparison tokens (they
# pick up heap addresses, which differ with the CPUs a process may use) and hit counts (a
# few loops run a number of times that depends on timing); it is led by the code reached
# alone. A checkout in another folder can still take another course (targets resolve paths
# against it, and its path lengths shift the heap); a failure's saved input fails anywhere.
# Random, exploratory fuzzing, with both guides, is scripts/fuzz.sh.
#
#   scripts/fuzz-gate.sh [-j jobs] [targets...]
#   scripts/fuzz-gate.sh --calibrate [-j jobs] [targets...]
#
# --calibrate measures how many runs give each target ten seconds of processor time and
# rewrites its line in fuzz/gate-runs.txt (after adding a target, or when one became
# much faster or slower). jobs: targets side by side (default: all cores).
# Exit status 0 when every target passed, 1 when one failed (build-fuzz/gate/failed lists
# them; build-fuzz/gate/<name>/ holds the logs and what libFuzzer saved), 2 when the
# build failed.
set -uo pipefail
source "$(dirname "$0")/fuzz-common.sh"

seed=1                  # the mutation's fixed seed
seconds_per_target=10   # processor time --calibrate aims at
default_runs=10000      # for a target without a line in the runs file
runs_file="$fuzz_root/fuzz/gate-runs.txt"
gate_dir="$fuzz_build/gate"

jobs="$(nproc)"
calibrate=0
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
        -j) jobs="$2"; shift 2 ;;
        --calibrate) calibrate=1; shift ;;
        *) targets+=("$1"); shift ;;
    esac
done

command -v clang++-14 >/dev/null || { echo "clang-14 not found: no fuzz targets" >&2; exit 2; }
mapfile -t names < <(fuzz_target_names "${targets[@]}") || exit 2
fuzz_build_targets "$jobs" || exit 2

runs_of()
{
    local runs
    runs="$(awk -v n="$1" '$1 == n { print $2 }' "$runs_file" 2>/dev/null)"
    echo "${runs:-$default_runs}"
}

# The mutation of one target: runs fixed-seed runs into its folder's scratch corpus;
# prints the processor seconds it took.
mutate()
{
    local name="$1" runs="$2" dir="$gate_dir/$1" cpu folders
    rm -rf "$dir/corpus"
    mkdir -p "$dir/corpus"
    mapfile -t folders < <(fuzz_input_folders "$name")
    local TIMEFORMAT="%U %S"
    cpu="$({ time fuzz_run "$name" -seed="$seed" -runs="$runs" -reload=0 -use_cmp=0 -use_counters=0 -timeout="$fuzz_replay_wall_seconds" -rss_limit_mb=2048 \
                 -print_final_stats=1 -artifact_prefix="$dir/" "$dir/corpus" "${folders[@]}" \
                 > "$dir/mutation.log" 2>&1; } 2>&1)"
    local rc=$?
    awk '{ printf "%.1f\n", $1 + $2 }' <<< "$cpu"
    return $rc
}

gate_one()
{
    local name="$1" dir="$gate_dir/$1" folders inputs=() runs cpu coverage
    rm -rf "$dir"
    mkdir -p "$dir"
    mapfile -t folders < <(fuzz_input_folders "$name")
    [ "${#folders[@]}" -gt 0 ] && mapfile -t inputs < <(find "${folders[@]}" -type f | sort)

    if ! fuzz_replay "$name" "$dir/replay.log" "${inputs[@]}"; then
        echo "fuzz $name: FAILED, $fuzz_replay_verdict" > "$dir/result"
        return
    fi

    [ -n "$fuzz_replay_slowest" ] && echo "$fuzz_replay_slowest" > "$dir/slowest"

    runs="$(runs_of "$name")"

    if ! cpu="$(mutate "$name" "$runs")"; then
        echo "fuzz $name: FAILED in the fixed-seed mutation (build-fuzz/gate/$name/ holds its log and input)" > "$dir/result"
        return
    fi

    coverage="$(sed -n 's/^#[0-9]*[[:space:]]*DONE[[:space:]]*\(cov: [0-9]* ft: [0-9]*\).*/\1/p' "$dir/mutation.log" | tail -1)"
    echo "fuzz $name: ok ($fuzz_replay_verdict; $runs mutations, ${cpu} s CPU, $coverage)" > "$dir/result"
}

calibrate_one()
{
    local name="$1" dir="$gate_dir/$1" runs=200 cpu round
    mkdir -p "$dir"

    # Twice: the rate of the short first run, then corrected by a run of about the size
    # wanted (inputs grow as the corpus does).
    for round in 1 2; do
        cpu="$(mutate "$name" "$runs")" || { echo "$name FAILED" > "$dir/calibration"; return; }
        runs="$(awk -v r="$runs" -v c="$cpu" -v s="$seconds_per_target" 'BEGIN { n = r * s / (c > 0.1 ? c : 0.1); n = n > 100 ? n : 100; printf "%d\n", (n > 1000 ? int (n / 1000) * 1000 : int (n)) }')"
    done

    echo "$name $runs" > "$dir/calibration"
}

mkdir -p "$gate_dir"

if [ "$calibrate" -eq 1 ]; then
    fuzz_for_each "$jobs" calibrate_one "${names[@]}"
    failed=0
    for name in "${names[@]}"; do
        line="$(cat "$gate_dir/$name/calibration")"
        echo "$line"
        if [[ "$line" == *FAILED ]]; then failed=1; continue; fi
        { grep -v "^$name " "$runs_file" 2>/dev/null; echo "$line"; } > "$runs_file.new"
        { grep '^#' "$runs_file.new"; grep -v '^#' "$runs_file.new" | sort; } > "$runs_file"
        rm -f "$runs_file.new"
    done
    echo "load: $(cut -d' ' -f1-3 /proc/loadavg), $(date +%F)"
    exit "$failed"
fi

fuzz_for_each "$jobs" gate_one "${names[@]}"

: > "$gate_dir/failed"
for name in "${names[@]}"; do
    result="$(cat "$gate_dir/$name/result" 2>/dev/null || echo "fuzz $name: FAILED, no result")"
    echo "$result"
    if [[ "$result" != *": ok "* ]]; then
        echo "$name" >> "$gate_dir/failed"
        for log in replay mutation; do
            [ -s "$gate_dir/$name/$log.log" ] && { echo "--- $log.log (end)"; tail -40 "$gate_dir/$name/$log.log"; }
        done
    fi
done

# The slowest replayed input of all: an input creeping towards the limit shows here long
# before it fails anybody.
slowest="$(for name in "${names[@]}"; do
               [ -s "$gate_dir/$name/slowest" ] && echo "$(cat "$gate_dir/$name/slowest") $name"
           done | sort -n | tail -1)"
if [ -n "$slowest" ]; then
    read -r ms file name <<< "$slowest"
    echo "fuzz: slowest replayed input $file ($name), $ms ms CPU:" \
         "$(awk -v m="$ms" -v l="$fuzz_replay_limit_ms" 'BEGIN { printf "%.1f", 100 * m / l }') % of the ${fuzz_replay_limit_ms} ms limit"
fi

[ ! -s "$gate_dir/failed" ]
