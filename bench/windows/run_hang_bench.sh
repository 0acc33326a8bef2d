#!/usr/bin/env bash
# What the hang checks cost under Wine: the CPU time of tarrowind.exe over two minutes with
# restart_hung_after set and four stand-in tools whose windows answer (every check sends each
# of them a message), beside a second copy of the program with the option off, both running at
# the same time in a fresh prefix of the bench's own. CPU time is read from Linux (/proc of the
# program's Wine process, all its threads). The goal: under 0.1 % of one core with the option
# on; the figure with it off is the program's idle cost for comparison.
# Usage: bench/windows/run_hang_bench.sh [build dir] [seconds]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/bench-windows}"
seconds="${2:-120}"

cmake --preset windows -B "$build" >/dev/null
cmake --build "$build" -j2 --target tarrowind standin

source scripts/wine-env "$build"
wine_fresh_prefix
root=$(cd "$build" && pwd)/hang-bench
standin=$build/kit/standin.exe
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
trap 'wine_stop; kill $xvfb_pid 2>/dev/null || true' EXIT
sleep 1

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# make_home <folder> <hang line> <image prefix>: the program and four stand-ins with windows
# that answer. The prefix keeps the two copies' tools apart: each copy takes a running program
# of its tool's image name for its own.
make_home() {
    local home=$1 hang_line=$2 prefix=$3 paths="" key
    rm -rf "$home"
    mkdir -p "$home"
    cp "$build/tarrowind.exe" "$home/tarrowind.exe"
    : >"$home/journal.log"
    for key in gwlauncher gwtoolbox opentexmod umod; do
        mkdir -p "$home/$key"
        cp "$standin" "$home/$key/$prefix$key.exe"
        printf '0' >"$home/$key/$prefix$key.hang"
        windows_path "$home/journal.log" >"$home/$key/standin-journal.txt"
        paths+="$key = r'$(windows_path "$home/$key/$prefix$key.exe")'"$'\r\n'
    done
    printf '[path]\r\n%s[keepalive]\r\ninterval = 60\r\nactive = True\r\n%s' "$paths" \
        "$hang_line" >"$home/config.ini"
}

linux_pid_of() {
    local home_win pid
    home_win=$(windows_path "$1")
    for pid in $(pgrep -f 'tarrowind.exe' || true); do
        if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF "${home_win}"; then
            echo "$pid"
            return
        fi
    done
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

hz=$(getconf CLK_TCK)
declare -A pids cpu0
for variant in on off; do
    home=$root/$variant
    if [ $variant = on ]; then
        make_home "$home" $'restart_hung_after = 60\r\n' on
    else
        make_home "$home" "" off
    fi
    (cd "$home" && exec "$WINE_LOADER" "$(windows_path "$home")\\tarrowind.exe") &
done
for variant in on off; do
    home=$root/$variant
    for _ in $(seq 1 600); do
        [ "$(wc -l <"$home/journal.log")" -ge 4 ] && break
        sleep 0.1
    done
    if [ "$(wc -l <"$home/journal.log")" -lt 4 ]; then
        echo "hang checks $variant: the four tools did not start within a minute" >&2
        exit 1
    fi
    pids[$variant]=$(linux_pid_of "$home")
done
sleep 5  # past the first pass and the first round of checks
for variant in on off; do
    cpu0[$variant]=$(cpu_ticks "${pids[$variant]}")
done
sleep "$seconds"
for variant in on off; do
    t=$(($(cpu_ticks "${pids[$variant]}") - cpu0[$variant]))
    awk -v name="$variant" -v t="$t" -v hz="$hz" -v s="$seconds" 'BEGIN {
        share = 100 * t / hz / s
        verdict = name == "on" ? (share < 0.1 ? " (goal under 0.1%: met)" : " (goal under 0.1%: NOT met)") : ""
        printf("hang checks %s: CPU %.2f s in %d s = %.3f%% of one core%s\n", name, t / hz, s, share, verdict) }'
done
for variant in on off; do
    starts=$(wc -l <"$root/$variant/journal.log")
    printf 'hang checks %s: %d tool starts (4: none was ended)\n' "$variant" "$starts"
done
