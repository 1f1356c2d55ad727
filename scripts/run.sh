#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
# Usage: scripts/run.sh [document.orv]
# Without a document it opens the sample plan examples/workshop.orv.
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
if [ $# -eq 0 ]; then
    # Documents keep their dates in the writer's date format; the sample was
    # written with the C locale's ("14 Dec 2026"). Only the date settings
    # change; language and everything else stay the user's.
    if [ -n "${LC_ALL:-}" ]; then
        export LANG="$LC_ALL"
        unset LC_ALL
    fi
    export LC_TIME=C.UTF-8
    set -- "$root/examples/workshop.orv"
fi
exec "$root/build/app/orv" "$@"
