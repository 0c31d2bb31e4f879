#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the unit and display tests (each display test process starts an Xvfb of its own),
#   2. the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer,
#   3. the fuzz gate (when clang-14 is present): every libFuzzer target replays its seed and
#      regression inputs, then runs a fixed-seed mutation (scripts/fuzz-gate.sh).
# The benchmarks are built but not run (see bench/README.md).
# Environment: JOBS (default: all cores), TEST_JOBS (default: twice JOBS).
set -uo pipefail
cd "$(dirname "$0")"
root="$(pwd)"
jobs="${JOBS:-$(nproc)}"
# A display test spends more than half of its wall clock waiting (for its X server, for timers),
# so tests run two per core; builds and fuzz targets, which only compute, run one per core.
test_jobs="${TEST_JOBS:-$((jobs * 2))}"
# JUCE's core expands __DATE__ and __TIME__, which nothing here reads; without the sloppiness
# ccache never reuses that object, the slowest one of every build.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=time_macros
# Every GL test process compiles its shaders with llvmpipe's LLVM, most of a GPU test's time;
# one Mesa shader cache for every stage (the driver's code does not change with our build).
export MESA_SHADER_CACHE_DIR="${MESA_SHADER_CACHE_DIR:-$root/build/mesa-shader-cache}"

./scripts/install-deps.sh || exit 1

failures=0
failed_names=()   # repeated in the last lines, which are all a CI summary may show
start_time=$SECONDS
step() { echo; echo "=== $* === ($(date +%T), $((SECONDS - start_time)) s)"; }

# Each display test process starts an X server of its own; no test may reach the caller's.
run_ctest() {
    local dir="$1" log="$1/last-ctest.log"
    env -u DISPLAY -u XAUTHORITY ctest --test-dir "$dir" --output-on-failure -j "$test_jobs" 2>&1 | tee "$log"
    if [ "${PIPESTATUS[0]}" -ne 0 ]; then
        failures=$((failures + 1))
        while read -r line; do failed_names+=("$dir: $line"); done \
            < <(sed -n '/The following tests FAILED:/,$p' "$log" | grep -E '^[[:space:]]+[0-9]+ - ')
        grep -q 'The following tests FAILED:' "$log" || failed_names+=("$dir: ctest ended abnormally")
        # A ctest test is a suite: name the tests in it that failed too.
        while read -r line; do failed_names+=("$dir:   $line"); done \
            < <(grep -E '^\[  FAILED  \] [A-Za-z].* \([0-9]+ ms\)$' "$log" | sort -u)
        add_failure_details "$dir" "$log"
    fi
    check_left_over "$dir"
}

# The first assertions that failed, a few lines each: what a CI summary shows of a fault that
# a loaded machine brought out and a quiet one may not repeat.
add_failure_details() {
    local dir="$1" log="$2" line
    while IFS= read -r line; do failed_names+=("$dir:     ${line:0:200}"); done \
        < <(grep -E -A5 '^[^ ].*:[0-9]+: Failure$' "$log" | grep -v -- '^--$' | head -24)
}

# A test process still alive after its suite is a fault of its own (a forked child that never
# ran its program, say); left alone it would also slow every later stage.
check_left_over() {
    local dir="$1" pids="" pid
    # Only this checkout's: a relative path counts when the process runs in this folder.
    for pid in $(pgrep -f "^(\./|$root/)$dir/tests_"); do
        [ "$(readlink "/proc/$pid/cwd" 2>/dev/null)" = "$root" ] \
            || [[ "$(tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null)" == "$root/"* ]] \
            && pids+="$pid "
    done
    [ -n "$pids" ] || return 0
    echo "Test processes left running after the $dir tests:"
    ps -o pid,etime,args -p $pids | cut -c1-200
    kill -9 $pids 2>/dev/null
    failures=$((failures + 1))
    failed_names+=("$dir: $(wc -w <<< "$pids") test process(es) left running")
}

step "Release build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build build -j "$jobs" || exit 1
step "Tests"
run_ctest build

step "Sanitizer build (ASan + UBSan)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTROKE_SANITIZE=ON \
      -DVANTROKE_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" >/dev/null || exit 1
cmake --build build-asan -j "$jobs" || exit 1
step "Tests under sanitizers"
# The runtime's guess at where a dynamic TLS block starts reads a malloc header that this
# glibc no longer writes: LeakSanitizer then scans a made-up range and crashes at exit
# ("Tracer caught signal 11") for some memory layouts. Without the interception the blocks
# are heap chunks reached from the threads' static TLS, and are scanned as such.
asan_options="detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0"
ASAN_OPTIONS="$asan_options" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
    run_ctest build-asan
step "Real-program display tests under sanitizers, one at a time"
VANTROKE_PROGRAM_TESTS_ALONE=1 \
ASAN_OPTIONS="$asan_options" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
    env -u DISPLAY -u XAUTHORITY ./build-asan/tests_app --gtest_filter='ProgramWindow.*' 2>&1 \
    | tee build-asan/last-program-tests.log
if [ "${PIPESTATUS[0]}" -ne 0 ]; then
    failures=$((failures + 1))
    while read -r line; do failed_names+=("build-asan alone: $line"); done \
        < <(grep -E '^\[  FAILED  \] [A-Za-z]' build-asan/last-program-tests.log | sort -u)
    add_failure_details "build-asan alone" build-asan/last-program-tests.log
    [ -n "$(grep -E '^\[  FAILED  \] [A-Za-z]' build-asan/last-program-tests.log)" ] \
        || failed_names+=("build-asan alone: tests_app ended abnormally (see ERROR lines above)")
fi
check_left_over build-asan

if command -v clang++-14 >/dev/null && ls fuzz/fuzz_*.cpp >/dev/null 2>&1; then
    step "Fuzz gate (libFuzzer): seed and regression inputs, then a fixed-seed mutation, $jobs at a time"
    ./scripts/fuzz-gate.sh -j "$jobs"
    case $? in
        0) ;;
        1) failures=$((failures + 1))
           while read -r name; do failed_names+=("fuzz: $name"); done < build-fuzz/gate/failed ;;
        *) exit 1 ;;
    esac
else
    echo "clang-14 not found: fuzz targets skipped"
fi

echo
if [ "$failures" -ne 0 ]; then
    for line in "${failed_names[@]}"; do echo "failed: $line"; done
    echo "FAILED: $failures test stage(s) failed ($((SECONDS - start_time)) s)"
    exit 1
fi
echo "All test stages passed in $((SECONDS - start_time)) s"
