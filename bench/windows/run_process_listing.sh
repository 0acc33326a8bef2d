#!/usr/bin/env bash
# Builds the process-listing benchmark for Windows and runs it under Wine in a fresh prefix:
# once with no extra processes, once with 200 extra stand-ins (started and ended by the bench).
# Usage: bench/windows/run_process_listing.sh [build dir] [repeats]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/bench-windows}"
repeats="${2:-200}"

cmake --preset windows -B "$build" >/dev/null
cmake --build "$build" -j2 --target process_listing_bench

source scripts/wine-env "$build"
wine_fresh_prefix
trap wine_stop EXIT
bench="$build/bench/windows/process_listing_bench.exe"
for extra in 0 200; do
    echo "== $extra extra processes"
    xvfb-run -a "$WINE_LOADER" "$bench" "$extra" "$repeats"
done
