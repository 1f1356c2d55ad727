#!/usr/bin/env bash
# Renders the icon's PNG sizes from orv.svg (needs rsvg-convert from
# librsvg2-bin). Run after changing the drawing and commit the PNGs with it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" "$here/orv.svg" --output "$here/orv-$size.png"
done
