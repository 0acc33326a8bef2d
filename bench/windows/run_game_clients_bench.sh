#!/usr/bin/env bash
# Builds the game-clients benchmark for Windows and runs it under Wine in a fresh prefix.
# Usage: bench/windows/run_game_clients_bench.sh [build dir] [repeats]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/bench-windows}"
repeats="${2:-20}"

cmake --preset windows -B "$build" >/dev/null
cmake --build "$build" -j8 --target game_clients_bench

source scripts/wine-env "$build"
wine_fresh_prefix
trap wine_stop EXIT
xvfb-run -a "$WINE_LOADER" "$build/bench/windows/game_clients_bench.exe" "$repeats"
