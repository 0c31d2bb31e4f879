#!/usr/bin/env bash
# Measures the time from the program's start to its first painted main window under Xvfb.
#   scripts/measure-startup.sh [build-folder] [runs]
# Each run starts the real executable with the start-up timing log on
# (VANTROKE_STARTUP_LOG=1), waits for its "first paint" line, then asks it to quit (SIGINT,
# which JUCE turns into a quit request). The first run is a first start (empty settings
# folder: the built-in presets are installed), the others ordinary starts with the same
# folder. Prints the load average, the figure of every run and the last run's steps.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-6}"
program="$build/Vantroke"
[ -x "$program" ] || { echo "no $program: build the Vantroke target first" >&2; exit 1; }

scratch="$(mktemp -d)"
xvfb_pid=""
cleanup()
{
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# A display of our own; Xvfb writes the number it chose to the descriptor.
exec 3> "$scratch/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.05; done
display=":$(cat "$scratch/display")"

mkdir -p "$scratch/home" "$scratch/config" "$scratch/runtime"
chmod 700 "$scratch/runtime"

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)  ($(nproc) CPUs)"
printf '%-4s %-14s %s\n' run start "ms to first paint"

for run in $(seq "$runs"); do
    log="$scratch/run$run.log"
    DISPLAY="$display" HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" \
        XDG_RUNTIME_DIR="$scratch/runtime" VANTROKE_STARTUP_LOG=1 \
        "$program" > /dev/null 2> "$log" &
    pid=$!

    for _ in $(seq 600); do
        grep -q "first paint" "$log" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done

    kill -INT "$pid" 2>/dev/null || true
    for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true

    kind=$([ "$run" = 1 ] && echo "first start" || echo "later start")
    figure=$(awk '/^vantroke-startup .* first paint$/ { print $2 }' "$log")
    printf '%-4s %-14s %s\n' "$run" "$kind" "${figure:-none}"
done

echo "steps of the last run (ms from process start):"
grep '^vantroke-startup' "$scratch/run$runs.log" | cut -d' ' -f2- | sed 's/^/  /'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
