#!/usr/bin/env bash
# Installs what is missing, builds Vantroke and runs it with the given arguments:
#   ./run.sh                 start the application
#   ./run.sh photo.jpg       start it with a photo
#   ./run.sh -r in.jpg,out.png   batch mode: render one photo with random settings
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
build="${VANTROKE_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target Vantroke
exec "./$build/Vantroke" "$@"
