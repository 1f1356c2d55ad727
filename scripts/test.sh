#!/usr/bin/env bash
# Installs what is missing, builds everything (program, tests, benchmarks) and
# runs every test. Usage: scripts/test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build"
cd "$root/build"
exec ctest --output-on-failure --timeout 600 -j "$(nproc)"
