#!/usr/bin/env bash
# Installs what is missing, builds Vantroke and runs it with the given arguments:
#   ./run.sh                 the application window
#   ./run.sh photo.jpg       the window with that photo open
#   ./run.sh -r in,out       batch mode: renders in at full size to out and exits
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
build="${VANTROKE_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target Vantroke
exec "./$build/Vantroke" "$@"
