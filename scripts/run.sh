#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
# Usage: scripts/run.sh [document.orv]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" --target orv
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run: there is no display to show the window on." >&2
    echo "run: start it under a virtual display instead: xvfb-run -a $0 $*" >&2
    exit 1
fi
exec "$root/build/app/orv" "$@"
