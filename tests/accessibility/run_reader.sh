#!/usr/bin/env bash
# A private display with a window manager, then a private session bus whose
# activated accessibility bus sees that display, then the AT-SPI reader.
# Everything started here ends with the script.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb named no display" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
sleep 0.5

# The reader needs the system's Python, which carries the AT-SPI bindings.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
dbus-run-session -- "$python" "$here/read_plan.py" "$@"
