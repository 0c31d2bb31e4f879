#!/bin/sh
# Installs the build into a scratch folder and checks what the desktop sees: the .desktop
# entry validates, the icons have their sizes, and the program lies beside its archive.
set -eu
build="$1"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT

DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null

desktop="$stage/usr/share/applications/vantroke.desktop"
desktop-file-validate "$desktop"

for size in 16 32 48 256; do
    icon="$stage/usr/share/icons/hicolor/${size}x${size}/apps/vantroke.png"
    # PNG header: width and height are big-endian words at bytes 16 and 20.
    width=$(od -An -tu1 -j16 -N4 "$icon" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 }')
    height=$(od -An -tu1 -j20 -N4 "$icon" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 }')
    if [ "$width" != "$size" ] || [ "$height" != "$size" ]; then
        echo "icon $icon is ${width}x${height}, expected ${size}x${size}" >&2
        exit 1
    fi
done

lib=$(ls -d "$stage"/usr/lib*/vantroke)
test -x "$lib/Vantroke"
test -f "$lib/Vantroke.bin"
test "$(readlink "$stage/usr/bin/vantroke")" = "/usr/${lib#"$stage"/usr/}/Vantroke"
echo "desktop integration ok"
