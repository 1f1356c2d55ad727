#!/usr/bin/env bash
# Runs one fuzz target by hand for a given time, in its own fuzzing build
# (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer), over a
# working copy of its seed corpus, with the sanitizer options and
# suppressions the tests use.
# Usage: scripts/fuzz.sh TARGET SECONDS   (TARGET as in tests/fuzz/corpus/, e.g. lzrw1kh)
set -euo pipefail
if [ $# -ne 2 ]; then
    echo "usage: $0 TARGET SECONDS" >&2
    echo "targets: $(ls "$(dirname "$0")/../tests/fuzz/corpus" | tr '\n' ' ')" >&2
    exit 2
fi
target=$1
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORV_FUZZ_BUILD:-$root/build-fuzz}
seeds=$root/tests/fuzz/corpus/$target
supp=$root/tests/sanitizers
if [ ! -d "$seeds" ]; then
    echo "no seed corpus for '$target' in tests/fuzz/corpus" >&2
    exit 2
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DORV_FUZZ=ON -DORV_BENCH=OFF
fi
cmake --build "$build" -j "${ORV_JOBS:-4}" --target "${target}_fuzzer"

# New inputs go to a working corpus; the seeds in the repository stay as they are.
work=$build/fuzz-corpus/$target
mkdir -p "$work"
export QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=1 QT_FONT_DPI=96 TZ=UTC LC_ALL=C.UTF-8
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS=suppressions=$supp/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp
cd "$work"
exec "$build/tests/fuzz/${target}_fuzzer" -max_total_time="$seconds" -print_final_stats=1 "$work" "$seeds"
