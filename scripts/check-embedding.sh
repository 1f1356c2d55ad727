#!/usr/bin/env bash
# Clones the repository afresh, takes it into a tiny parent project with
# add_subdirectory (tests/embedding) and builds and runs the parent's program,
# which links the document layer. CTest only configures the parent project;
# this is the full check.
# Usage: scripts/check-embedding.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone --quiet "$root" "$work/orv"
cmake -S "$work/orv/tests/embedding" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORV_SOURCE_DIR="$work/orv" -DORV_BENCH=OFF
cmake --build "$work/build" -j "${ORV_JOBS:-4}" --target embedding_app
QT_QPA_PLATFORM=offscreen "$work/build/embedding_app"
echo "embedding: configured, built and linked orv_document"
