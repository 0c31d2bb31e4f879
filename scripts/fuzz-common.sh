# Shared by scripts/fuzz-gate.sh and scripts/fuzz.sh (sourced, not run): the fuzz build,
# the targets, each target's inputs and the sanitizer settings of every run.

fuzz_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fuzz_build="$fuzz_root/build-fuzz"

# Sanitizer reports end a run: leaks, undefined behaviour (the build does not recover from
# it) and memory errors alike.
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Builds the targets with clang-14 in build-fuzz (jobs compile steps at a time).
fuzz_build_targets()
{
    CC=clang-14 CXX=clang++-14 cmake -S "$fuzz_root" -B "$fuzz_build" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTROKE_FUZZ=ON >/dev/null &&
        cmake --build "$fuzz_build" -j "$1"
}

# Every target's name (fuzz_<name>), or the names given, checked against fuzz/.
fuzz_target_names()
{
    if [ $# -eq 0 ]; then
        for src in "$fuzz_root"/fuzz/fuzz_*.cpp; do basename "$src" .cpp; done
        return 0
    fi

    for name in "$@"; do
        name="fuzz_${name#fuzz_}"
        [ -f "$fuzz_root/fuzz/$name.cpp" ] || { echo "no fuzz target $name (fuzz/$name.cpp)" >&2; return 1; }
        echo "$name"
    done
}

# The folders of a target's inputs that exist: its seed corpus and its regression inputs.
fuzz_input_folders()
{
    local short="${1#fuzz_}" folder
    for folder in "$fuzz_root/fuzz/corpus/$short" "$fuzz_root/fuzz/regressions/$short"; do
        [ -d "$folder" ] && echo "$folder"
    done
    return 0
}

# Runs a target without address-space randomisation (setarch -R), so that code whose path
# depends on where memory lies takes the same path on every run.
fuzz_run()
{
    local target="$1"
    shift
    if command -v setarch >/dev/null; then
        setarch "$(uname -m)" -R "$fuzz_build/fuzz/$target" "$@"
    else
        "$fuzz_build/fuzz/$target" "$@"
    fi
}

# The gate's limits on one replayed input: 10 s of processor time, 25 s of wall clock.
# Forty times the slowest input on a quiet core, so only a pathological input (the ones
# that once hung took 20 s and more) reaches them, on a machine five times slower or with
# every core busy; the wall clock catches an input that waits rather than works.
fuzz_replay_limit_ms=10000
fuzz_replay_wall_seconds=25

# Replays files once each (the targets' replay mode, fuzz/FuzzTargetSetup.cpp) into log:
# fails when a file ends the run (crash, sanitizer report, SIGALRM after
# fuzz_replay_wall_seconds of wall clock) or takes more than limit_ms of processor time
# (default: the gate's). Sets fuzz_replay_verdict to a line that names the slowest file
# (or the one that failed), and fuzz_replay_slowest to "<ms> <file>".
#   fuzz_replay target log [--limit-ms N] files...
fuzz_replay()
{
    local target="$1" log="$2" limit="$fuzz_replay_limit_ms" rc slowest ms wall file
    shift 2
    if [ "${1:-}" = "--limit-ms" ]; then
        limit="$2"
        shift 2
    fi
    fuzz_replay_slowest=""
    VANTROKE_FUZZ_REPLAY="$fuzz_replay_wall_seconds" fuzz_run "$target" "$@" > "$log" 2>&1 < /dev/null
    rc=$?
    slowest="$(sed -n 's/^Replayed \(.*\) in \([0-9]*\) ms CPU (\([0-9]*\) ms wall)$/\2 \3 \1/p' "$log" | sort -n | tail -1)"
    read -r ms wall file <<< "$slowest"

    if [ "$rc" -ne 0 ]; then
        file="$(sed -n 's/^Replaying //p' "$log" | tail -1)"
        fuzz_replay_verdict="replay ended (status $rc$([ "$rc" -eq 142 ] && echo ", past ${fuzz_replay_wall_seconds} s of wall clock")) on ${file#"$fuzz_root"/}"
        return 1
    fi

    if [ -z "$slowest" ]; then
        fuzz_replay_verdict="no inputs to replay"
        return 0
    fi

    fuzz_replay_slowest="$ms ${file#"$fuzz_root"/}"
    fuzz_replay_verdict="$# inputs, slowest ${file#"$fuzz_root"/} $ms ms CPU ($wall ms wall)"

    if [ "$ms" -gt "$limit" ]; then
        fuzz_replay_verdict="$fuzz_replay_verdict, more than $limit ms"
        return 1
    fi
}

# Runs "$2 name" for each name after it, at most $1 at a time, and waits for all.
fuzz_for_each()
{
    local jobs="$1" command="$2" name
    shift 2
    for name in "$@"; do
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
        "$command" "$name" < /dev/null &
    done
    wait
}
