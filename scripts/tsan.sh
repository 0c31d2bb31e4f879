#!/usr/bin/env bash
# ThreadSanitizer over every test suite: builds build-tsan (ThreadSanitizer alone; it
# excludes AddressSanitizer) and runs all its tests; each display test process starts an X
# server of its own, as under ./test.sh, and never reaches the caller's. The build gives every test TSAN_OPTIONS=halt_on_error=1, so any report fails
# its test. Too heavy for ./test.sh on the CI's two cores: run it for any change that adds
# or changes a worker thread, or what a worker reads.
# Environment: JOBS (default 3) builds and tests side by side; RUNS (default 1) runs the
# tests that many times in a row (a race that shows one time in three needs RUNS=3);
# SUITES (default: all) names test folders, e.g. SUITES="app effects": only their test
# programs (and what they need) are built, and only their tests run.
set -uo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
jobs="${JOBS:-3}"
runs="${RUNS:-1}"
suites="${SUITES:-}"
# JUCE's core expands __DATE__ and __TIME__, which nothing here reads; without the sloppiness
# ccache never reuses that object, the slowest one of every build.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=time_macros

./scripts/install-deps.sh || exit 1

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVANTROKE_TSAN=ON -DVANTROKE_BUILD_BENCH=OFF >/dev/null || exit 1
targets=() labels=()
for suite in $suites; do
    [ ${#targets[@]} -ne 0 ] || targets=(--target)
    targets+=("tests_$suite")
    # The desktop-integration test (app label) installs the drawn icons.
    [ "$suite" != app ] || targets+=(vantroke_desktop_icons)
    labels+=("$suite")
done
cmake --build build-tsan -j "$jobs" "${targets[@]}" || exit 1
selection=()
[ -z "$suites" ] || selection=(-L "^($(IFS='|'; echo "${labels[*]}"))\$")
# The test programs of the other folders were not built: ctest lists none of their suites.
[ -z "$suites" ] || export VANTROKE_SOME_TESTS_BUILT=1

failed_runs=0

for run in $(seq 1 "$runs"); do
    echo "=== ThreadSanitizer, run $run of $runs ($(date +%T)) ==="
    log="build-tsan/last-ctest-$run.log"
    env -u DISPLAY -u XAUTHORITY \
        ctest --test-dir build-tsan --output-on-failure -j "$jobs" "${selection[@]}" 2>&1 | tee "$log"

    failed="${PIPESTATUS[0]}"
    # The real-program tests skip beside the parallel suite; they run here on their own.
    if [ -x build-tsan/tests_app ] && { [ -z "$suites" ] || [[ " $suites " == *" app "* ]]; }; then
        echo "=== Real-program display tests, one at a time ==="
        VANTROKE_PROGRAM_TESTS_ALONE=1 \
        TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp" \
            env -u DISPLAY -u XAUTHORITY ./build-tsan/tests_app --gtest_filter='ProgramWindow.*' 2>&1 \
            | tee -a "$log"
        [ "${PIPESTATUS[0]}" -eq 0 ] || failed=1
    fi
    if [ "$failed" -ne 0 ]; then
        failed_runs=$((failed_runs + 1))
        sed -n '/The following tests FAILED:/,$p' "$log"
        grep -E '^\[  FAILED  \] [A-Za-z]' "$log" | sort -u
    fi
done

if [ "$failed_runs" -ne 0 ]; then
    echo "FAILED: $failed_runs of $runs ThreadSanitizer run(s) had failing tests"
    exit 1
fi

echo "ThreadSanitizer: every suite passed $runs time(s)"
