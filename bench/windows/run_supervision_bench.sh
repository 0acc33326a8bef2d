#!/usr/bin/env bash
# The supervision loop's costs under Wine, in a fresh prefix of the bench's own:
#   1. time from launch until all four stand-in tools run (repeated, both builds);
#   2. CPU time and context switches of the program over 60 s of idle keep-alive (interval 30),
#      the real build (one wait on a condition variable) beside a build whose wait ticks every
#      second, both running at the same time;
#   3. private bytes while passes run back to back (interval 1) for a few minutes.
# CPU time and context switches are read from Linux (/proc of the program's Wine process, all
# its threads); private bytes from the Windows side (GetProcessMemoryInfo's PrivateUsage,
# through private_bytes.exe), with the Wine process's RssAnon beside it. Wine (8.0) reports
# PrivateUsage as 0, so there RssAnon is the figure to read; the RssAnon of a stand-in tool, a
# program that does nothing at all, is printed as Wine's own share of it.
# Usage: bench/windows/run_supervision_bench.sh [build dir] [launch repeats] [memory minutes]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/bench-windows}"
repeats="${2:-5}"
minutes="${3:-3}"

cmake --preset windows -B "$build" >/dev/null
cmake --build "$build" -j2 --target tarrowind tarrowind_tickwait private_bytes standin

source scripts/wine-env "$build"
wine_fresh_prefix
trap wine_stop EXIT

root=$(cd "$build" && pwd)/supervision-bench
# The stand-in is built into the test kit's folder.
standin=$build/kit/standin.exe
helper="$build/bench/windows/private_bytes.exe"
# One virtual display for the whole run.
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
trap 'wine_stop; kill $xvfb_pid 2>/dev/null || true' EXIT
sleep 1

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# make_home <folder> <exe> <interval> <image prefix>: a home with the program and four stand-ins.
make_home() {
    local home=$1 exe=$2 interval=$3 prefix=$4
    rm -rf "$home"
    mkdir -p "$home"
    cp "$exe" "$home/tarrowind.exe"
    : >"$home/journal.log"
    local paths="" key
    for key in gwlauncher gwtoolbox opentexmod umod; do
        mkdir -p "$home/$key"
        cp "$standin" "$home/$key/$prefix$key.exe"
        windows_path "$home/journal.log" >"$home/$key/standin-journal.txt"
        paths+="$key = r'$(windows_path "$home/$key/$prefix$key.exe")'"$'\r\n'
    done
    printf '[path]\r\n%s[keepalive]\r\ninterval = %s\r\nactive = True\r\n' "$paths" "$interval" \
        >"$home/config.ini"
}

# The Linux process of the program started from <home> (its Wine process).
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

start_program() {  # <home>; runs in the background
    (cd "$1" && exec "$WINE_LOADER" "$(windows_path "$1")\\tarrowind.exe") &
}

journal_lines() { wc -l <"$1/journal.log"; }

now() { date +%s.%N; }

# CPU time (utime+stime, in clock ticks) and context switches of every thread of a process.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
ctx_switches() {
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^voluntary_ctxt_switches/ {v += $2} /^nonvoluntary_ctxt_switches/ {n += $2}
             END {print v, n}'
}

echo "== 1. launch until all four stand-ins run ($repeats runs each)"
for variant in tarrowind tarrowind_tickwait; do
    times=()
    for ((run = 1; run <= repeats; run++)); do
        home=$root/launch-$variant
        exe=$build/tarrowind.exe
        [ $variant = tarrowind_tickwait ] && exe=$build/bench/windows/tarrowind_tickwait.exe
        make_home "$home" "$exe" 60 "L$run"
        t0=$(now)
        start_program "$home"
        while [ "$(journal_lines "$home")" -lt 4 ]; do sleep 0.01; done
        t1=$(now)
        times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf("%.3f", b - a)}')")
        wine_stop
    done
    printf '%s: launch to four running, seconds: %s\n' "$variant" "${times[*]}"
    printf '%s\n' "${times[@]}" | sort -n | awk -v v="$variant" \
        '{a[NR] = $1} END {printf("%s: median %.3f s, min %.3f s\n", v, a[int((NR + 1) / 2)], a[1])}'
done

echo "== 2. 60 s of idle keep-alive, interval 30, both builds side by side"
hz=$(getconf CLK_TCK)
declare -A pids
for variant in tarrowind tarrowind_tickwait; do
    home=$root/idle-$variant
    exe=$build/tarrowind.exe
    [ $variant = tarrowind_tickwait ] && exe=$build/bench/windows/tarrowind_tickwait.exe
    make_home "$home" "$exe" 30 "I${variant#tarrowind}"
    start_program "$home"
done
for variant in tarrowind tarrowind_tickwait; do
    home=$root/idle-$variant
    while [ "$(journal_lines "$home")" -lt 4 ]; do sleep 0.1; done
    pids[$variant]=$(linux_pid_of "$home")
done
sleep 5  # past the first pass
declare -A cpu0 ctx0
for variant in tarrowind tarrowind_tickwait; do
    cpu0[$variant]=$(cpu_ticks "${pids[$variant]}")
    ctx0[$variant]=$(ctx_switches "${pids[$variant]}")
done
sleep 60
for variant in tarrowind tarrowind_tickwait; do
    pid=${pids[$variant]}
    cpu1=$(cpu_ticks "$pid")
    read -r v0 n0 <<<"${ctx0[$variant]}"
    read -r v1 n1 <<<"$(ctx_switches "$pid")"
    awk -v name="$variant" -v t="$((cpu1 - cpu0[$variant]))" -v hz="$hz" -v v=$((v1 - v0)) \
        -v n=$((n1 - n0)) 'BEGIN {
            printf("%s: CPU %.2f s in 60 s = %.3f%% of one core; context switches %d voluntary, %d involuntary\n",
                   name, t / hz, 100 * t / hz / 60, v, n) }'
done
wine_stop

echo "== 3. private bytes while passes run back to back (interval 1, $minutes min)"
home=$root/memory
make_home "$home" "$build/tarrowind.exe" 1 "M"
start_program "$home"
while [ "$(journal_lines "$home")" -lt 4 ]; do sleep 0.1; done
pid=$(linux_pid_of "$home")
for ((second = 0; second <= minutes * 60; second += 30)); do
    read -r wpid private working <<<"$("$WINE_LOADER" "$helper" tarrowind.exe | tr -d '\r' | head -n 1)"
    rss=$(awk '/^RssAnon/ {print $2}' "/proc/$pid/status")
    printf 'at %4d s: private bytes %s (%.2f MB), working set %s, Linux RssAnon %s kB\n' \
        "$second" "$private" "$(awk -v p="$private" 'BEGIN {print p / 1048576}')" "$working" "$rss"
    [ "$second" -lt $((minutes * 60)) ] && sleep 30
done
standin_pid=$(pgrep -f 'Mgwlauncher.exe' | head -n 1 || true)
if [ -n "$standin_pid" ]; then
    printf 'Wine baseline: RssAnon of a stand-in tool that does nothing: %s kB\n' \
        "$(awk '/^RssAnon/ {print $2}' "/proc/$standin_pid/status")"
fi
wine_stop
