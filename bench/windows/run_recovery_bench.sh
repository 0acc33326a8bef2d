#!/usr/bin/env bash
# How fast the program brings the tools back, and how fast it first starts them, under Wine, in
# a fresh prefix of the bench's own on one virtual display:
#   (a) recovery: interval 60, the four tools steady; ten kills with taskkill /F taking the four
#       tools in turn, 15 s apart; the time from each tool's end until a new process of it is
#       listed (goal: median <= 1 s, maximum <= 2 s);
#   (b) a tool that ends by itself about 2 s after every start, interval 5, for two minutes: how
#       many times it is started (goal: no more than one start per interval, plus one);
#   (c) launch: the time from launching tarrowind.exe until all four stand-ins run, against the
#       floor, Wine starting five stand-ins in a row, each once the previous one is listed
#       (supervision_probe.exe floor, itself launched from here), median of each over
#       alternating runs (goal: at most 1.2 times the floor).
# The end points of (c) are the stand-ins' journal lines, written once each has started; (a)
# and (b) are watched from the Windows side by supervision_probe.exe, which lists processes
# every 20 ms and tells them apart by id and creation time.
# The Wine server stays up for the whole run. With desktop "held" (the default) so does its
# desktop process (explorer.exe), as the shell does on Windows: a hidden window of
# supervision_probe.exe holds it. With "cold", every launch of (c) begins without it, the way a
# program launched alone into a quiet Wine server finds things: the program's first window then
# starts the desktop process, and the floor, which has no window, never does.
# Usage: bench/windows/run_recovery_bench.sh [build dir] [parts, e.g. abc or c] [launch runs]
#                                            [desktop: held or cold]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/bench-recovery}"
parts="${2:-abc}"
runs="${3:-7}"
desktop="${4:-held}"
case $desktop in held | cold) ;; *) echo "desktop is held or cold, not $desktop" >&2; exit 2 ;; esac

cmake --preset windows -B "$build" >/dev/null
cmake --build "$build" -j2 --target tarrowind standin supervision_probe

source scripts/wine-env "$build"
wine_fresh_prefix

root=$(cd "$build" && pwd)/recovery-bench
rm -rf "$root"
mkdir -p "$root"
# The stand-in is built into the test kit's folder.
standin=$build/kit/standin.exe
probe=$(cd "$build/bench/windows" && pwd)/supervision_probe.exe

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
trap 'wine_stop; kill $xvfb_pid 2>/dev/null || true' EXIT
sleep 1

# Pauses without starting a process, so that polling does not take the CPU it measures: a read
# from a pipe that nobody writes to, with a time-out.
pause_fifo=$(mktemp -u)
mkfifo "$pause_fifo"
exec {pause_fd}<>"$pause_fifo"
rm "$pause_fifo"
pause() { read -r -t "$1" -u "$pause_fd" || true; }

now_ns() { date +%s%N; }

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

tool_keys=(gwlauncher gwtoolbox opentexmod umod)

# make_home <folder> <image prefix> <interval>: the program and four stand-ins writing to one
# journal; the stand-in of gwtoolbox ends by itself after $LIFETIME_SECONDS when that is set.
make_home() {
    local home=$1 prefix=$2 interval=$3
    rm -rf "$home"
    mkdir -p "$home/img"
    cp "$build/tarrowind.exe" "$home/tarrowind.exe"
    cp img/trayicon.ico "$home/img/"
    : >"$home/journal.log"
    local paths="" key
    for key in "${tool_keys[@]}"; do
        mkdir -p "$home/$key"
        cp "$standin" "$home/$key/$prefix$key.exe"
        windows_path "$home/journal.log" >"$home/$key/standin-journal.txt"
        paths+="$key = r'$(windows_path "$home/$key/$prefix$key.exe")'"$'\r\n'
    done
    if [ -n "${LIFETIME_SECONDS:-}" ]; then
        # The stand-in's own convention: <image name without .exe>.lifetime beside it.
        echo "$LIFETIME_SECONDS" >"$home/gwtoolbox/${prefix}gwtoolbox.lifetime"
    fi
    printf '[path]\r\n%s[keepalive]\r\ninterval = %s\r\nactive = True\r\n' "$paths" "$interval" \
        >"$home/config.ini"
}

# make_floor_home <folder> <image prefix>: five stand-ins writing to one journal.
make_floor_home() {
    local home=$1 prefix=$2 i
    rm -rf "$home"
    mkdir -p "$home"
    : >"$home/journal.log"
    for i in 1 2 3 4 5; do
        mkdir -p "$home/s$i"
        cp "$standin" "$home/s$i/${prefix}s$i.exe"
        windows_path "$home/journal.log" >"$home/s$i/standin-journal.txt"
    done
}

journal_lines=0
count_journal() {
    local -a lines
    mapfile -t lines <"$1/journal.log"
    journal_lines=${#lines[@]}
}

# wait_journal <home> <lines>: polls every 5 ms; fails after 30 s.
wait_journal() {
    local deadline=$(($(now_ns) + 30000000000))
    while :; do
        count_journal "$1"
        [ "$journal_lines" -ge "$2" ] && return 0
        if [ "$(now_ns)" -gt "$deadline" ]; then
            echo "only $journal_lines of $2 stand-ins started in 30 s ($1)" >&2
            return 1
        fi
        pause 0.005
    done
}

# In the background, and out of the shell's job table: end_home ends it, and the shell should
# not announce that.
start_program() {  # <home>
    (cd "$1" && exec "$WINE_LOADER" "$(windows_path "$1")\\tarrowind.exe" >/dev/null 2>&1) &
    disown $!
}

# Ends the Wine processes started from <home> (the program, its stand-ins), by Linux process id.
end_home() {
    local home_win pid
    home_win=$(windows_path "$1")
    for pid in $(pgrep -f 'exe' || true); do
        if { tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null | grep -qF "$home_win"; then
            kill -KILL "$pid" 2>/dev/null || true
        fi
    done
}

# The desktop process of this prefix, if it runs (other prefixes may have theirs).
desktop_process() {
    local pid
    for pid in $(pgrep -f 'explorer.exe' || true); do
        if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
            echo "$pid"
        fi
    done
}

# Between two launches: one second to settle and, for a cold desktop, until Wine has closed it
# (about a second after its last window has gone).
settle() {
    pause 1
    if [ "$desktop" = cold ]; then
        local i
        for ((i = 0; i < 50; i++)); do
            [ -z "$(desktop_process)" ] && return 0
            pause 0.1
        done
        echo "the desktop process did not end" >&2
    fi
}

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
verdict() { if [ "$1" = 1 ]; then echo met; else echo "NOT met"; fi; }

summary=()

"$WINESERVER" -p
if [ "$desktop" = held ]; then
    "$WINE_LOADER" "$probe" hold >"$root/hold.out" 2>/dev/null &
    for ((i = 0; i < 600; i++)); do
        grep -q ready "$root/hold.out" 2>/dev/null && break
        pause 0.1
    done
fi

if [[ $parts == *a* ]]; then
    echo "== (a) recovery: interval 60, ten kills 15 s apart"
    home=$root/recovery
    make_home "$home" R 60
    start_program "$home"
    wait_journal "$home" 4
    names=()
    for key in "${tool_keys[@]}"; do names+=("R$key.exe"); done
    "$WINE_LOADER" "$probe" recover 10 15 "${names[@]}" 2>/dev/null | tr -d '\r' |
        tee "$root/recovery.out"
    end_home "$home"
    mapfile -t back < <(awk '$1 == "kill" {print ($4 == "none" ? 1e9 : $4)}' "$root/recovery.out")
    if [ "${#back[@]}" -gt 0 ]; then
        med=$(median "${back[@]}")
        max=$(printf '%s\n' "${back[@]}" | sort -n | tail -n 1)
        show() { if [ "$1" -ge 1000000000 ]; then echo "not back within 14.5 s"; else echo "$1 ms"; fi; }
        met=$(awk -v m="$med" -v x="$max" 'BEGIN {print (m <= 1000 && x <= 2000) ? 1 : 0}')
        summary+=("(a) recovery after a kill, ${#back[@]} kills: median $(show "$med"), max $(show "$max"); goal median <= 1000 ms, max <= 2000 ms: $(verdict "$met")")
    else
        summary+=("(a) recovery: no kill was made: NOT met")
    fi
fi

if [[ $parts == *b* ]]; then
    echo "== (b) gwtoolbox ends 2 s after each start, interval 5, two minutes"
    home=$root/quitting
    LIFETIME_SECONDS=2 make_home "$home" Q 5
    "$WINE_LOADER" "$probe" count 120 Qgwtoolbox.exe 2>/dev/null | tr -d '\r' >"$root/count.out" &
    probe_job=$!
    for ((i = 0; i < 600; i++)); do
        grep -q ready "$root/count.out" && break
        pause 0.05
    done
    start_program "$home"
    wait "$probe_job"
    end_home "$home"
    starts=$(awk '$1 == "starts" {print $2}' "$root/count.out")
    journal=$(grep -c '^Qgwtoolbox.exe' "$home/journal.log" || true)
    echo "listed starts: $starts; journal lines: $journal"
    limit=$((120 / 5 + 1))
    summary+=("(b) a tool that quits after 2 s, interval 5, 120 s: ${starts:-?} starts; goal <= $limit: $(verdict "$([ "${starts:-999}" -le $limit ] && echo 1)")")
fi

if [[ $parts == *c* ]]; then
    echo "== (c) launch until four stand-ins run, against five stand-ins in a row ($runs runs each, desktop $desktop)"
    floor_run() {  # <run name>; prints milliseconds
        local home=$root/floor-$1 i args=()
        make_floor_home "$home" "F$1"
        for i in 1 2 3 4 5; do args+=("$(windows_path "$home/s$i/F$1s$i.exe")"); done
        local t0
        t0=$(now_ns)
        (cd "$home" && exec "$WINE_LOADER" "$probe" floor "${args[@]}" >/dev/null 2>&1) &
        local starter=$!
        wait_journal "$home" 5
        echo $((($(now_ns) - t0) / 1000000))
        wait "$starter" 2>/dev/null || true
        end_home "$home"
    }
    program_run() {  # <run name>; prints milliseconds
        local home=$root/launch-$1 t0
        make_home "$home" "L$1" 60
        t0=$(now_ns)
        start_program "$home"
        wait_journal "$home" 4
        echo $((($(now_ns) - t0) / 1000000))
        end_home "$home"
    }
    # One of each first, not counted: caches and the server settle.
    floor_run warm >/dev/null
    settle
    program_run warm >/dev/null
    settle
    floors=()
    launches=()
    for ((run = 1; run <= runs; run++)); do
        floors+=("$(floor_run "$run")")
        settle
        launches+=("$(program_run "$run")")
        settle
    done
    echo "floor, five stand-ins in a row, ms: ${floors[*]}"
    echo "tarrowind.exe until four stand-ins run, ms: ${launches[*]}"
    floor=$(median "${floors[@]}")
    launch=$(median "${launches[@]}")
    ratio=$(awk -v l="$launch" -v f="$floor" 'BEGIN {printf("%.2f", l / f)}')
    met=$(awk -v r="$ratio" 'BEGIN {print (r <= 1.2) ? 1 : 0}')
    summary+=("(c) launch, desktop $desktop: median $launch ms against a floor of $floor ms: ratio $ratio; goal <= 1.20: $(verdict "$met")")
fi

echo "== summary"
printf '%s\n' "${summary[@]}"
