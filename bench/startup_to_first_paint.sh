#!/bin/sh
# Start to first painted window: starts the program (fresh settings, its own X server when
# none is given) and times until its window is mapped and shows painted pixels, several runs.
# Usage: bench/startup_to_first_paint.sh <build folder> [runs]
set -eu
build="$1"
runs="${2:-5}"
program="$build/Vantroke"

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi

now_ms() { date +%s%3N; }

for run in $(seq 1 "$runs"); do
    home="$(mktemp -d)"
    mkdir -m 700 "$home/run"
    start=$(now_ms)
    XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run" "$program" &
    pid=$!
    painted=""

    while [ -z "$painted" ]; do
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "run $run: the program ended before painting" >&2
            exit 1
        fi
        id=$(xwininfo -root -tree 2>/dev/null | awk '/"Vantroke"/ { print $1; exit }')
        if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q "IsViewable"; then
            # Unpainted X windows are black here; the content paints grey.
            pixel=$(import -window "$id" -crop 1x1+200+200 -depth 8 txt:- 2>/dev/null | tail -1 | grep -o '#[0-9A-F]\{6\}' || true)
            if [ -n "$pixel" ] && [ "$pixel" != "#000000" ]; then
                painted=$(now_ms)
            fi
        fi
        [ -n "$painted" ] || sleep 0.02
    done

    echo "run $run: first painted window after $((painted - start)) ms"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$home"
done
