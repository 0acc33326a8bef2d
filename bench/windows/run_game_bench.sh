#!/usr/bin/env bash
# What watching the game costs and how soon it acts, under Wine, with the stand-ins of the game
# (a client whose window shows 700 ms after its start, the launcher and Toolbox's DLL):
#   (a) one launcher run, `GWToolbox.exe /pid N /quiet`, on a client that shows its window,
#       with no tarrowind.exe running: the floor of (b);
#   (b) with tarrowind.exe running (gwtoolbox_in_each_client on), from a new client's window
#       showing to Toolbox in it, median of the rounds; goal: within (a) plus half a second;
#   (c) the CPU time of tarrowind.exe over the given seconds with two clients running, Toolbox
#       in both, keep-alive on (interval 60): goal under 0.1 % of one core, as without the game.
# Times are taken on the Windows side (bench/windows/game_probe.cpp); CPU time from Linux
# (/proc of the program's Wine process, all its threads).
# Usage: bench/windows/run_game_bench.sh [build dir] [rounds] [seconds]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/bench-windows}"
rounds="${2:-10}"
seconds="${3:-120}"

cmake --preset windows -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target tarrowind standin gw_standin gwtoolbox_standin \
    gwtoolbox_dll game_probe

source scripts/wine-env "$build" wineprefix-game-bench
wine_fresh_prefix
root=$(cd "$build" && pwd)/game-bench
kit=$build/kit
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
trap 'wine_stop; kill $xvfb_pid 2>/dev/null || true' EXIT
sleep 1

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

rm -rf "$root"
mkdir -p "$root/tools" "$root/game"
cp "$build/tarrowind.exe" "$root/tarrowind.exe"
cp "$build/bench/windows/game_probe.exe" "$root/game_probe.exe" 2>/dev/null ||
    cp "$(find "$build" -name game_probe.exe | head -n 1)" "$root/game_probe.exe"
for tool in Launcher TexMod uMod; do
    cp "$kit/standin.exe" "$root/tools/$tool.exe"
done
cp "$kit/gwtoolbox_standin.exe" "$root/tools/GWToolbox.exe"
cp "$kit/GWToolboxdll.dll" "$root/tools/GWToolboxdll.dll"
cp "$kit/gw_standin.exe" "$root/game/Gw.exe"
: >"$root/journal.log"
windows_path "$root/journal.log" >"$root/tools/standin-journal.txt"
windows_path "$root/journal.log" >"$root/game/standin-journal.txt"
tools=$(windows_path "$root/tools")
printf '[path]\r\ngwlauncher = r'"'"'%s\\Launcher.exe'"'"'\r\ngwtoolbox = r'"'"'%s\\GWToolbox.exe'"'"'\r\nopentexmod = r'"'"'%s\\TexMod.exe'"'"'\r\numod = r'"'"'%s\\uMod.exe'"'"'\r\n[keepalive]\r\ninterval = 60\r\nactive = True\r\n[settings]\r\ngwtoolbox_in_each_client = True\r\n' \
    "$tools" "$tools" "$tools" "$tools" >"$root/config.ini"
client=$(windows_path "$root/game/Gw.exe")
probe() { (cd "$root" && "$WINE_LOADER" "$(windows_path "$root")\\game_probe.exe" "$@"); }

echo "== (a) one launcher run, without tarrowind.exe"
probe launcher "$client" "$(windows_path "$root/tools")\\GWToolbox.exe" "$rounds"

echo "== (b) a new client's window shown -> Toolbox in it, with tarrowind.exe running"
(cd "$root" && exec "$WINE_LOADER" "$(windows_path "$root")\\tarrowind.exe") &
for _ in $(seq 1 600); do
    [ "$(grep -c -E '^(Launcher|TexMod|uMod)\.exe' "$root/journal.log")" -ge 3 ] && break
    sleep 0.1
done
probe toolbox "$client" "$rounds"

echo "== (c) idle cost with two clients, Toolbox in both, keep-alive on"
linux_pid=""
for pid in $(pgrep -f 'tarrowind.exe' || true); do
    if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF "$(windows_path "$root")"; then
        linux_pid=$pid
    fi
done
[ -n "$linux_pid" ] || { echo "run_game_bench: tarrowind.exe is not running" >&2; exit 1; }
"$WINE_LOADER" "$client" &
"$WINE_LOADER" "$client" &
sleep 10  # both windows shown, Toolbox put into both
loaded=$(grep -c '^loaded' "$root/tools/GWToolboxdll.loads" || true)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
cpu0=$(cpu_ticks "$linux_pid")
sleep "$seconds"
t=$(($(cpu_ticks "$linux_pid") - cpu0))
awk -v t="$t" -v hz="$hz" -v s="$seconds" 'BEGIN {
    share = 100 * t / hz / s
    printf("idle with two clients: CPU %.2f s in %d s = %.3f%% of one core (goal under 0.1%%: %s)\n",
           t / hz, s, share, share < 0.1 ? "met" : "NOT met") }'
echo "Toolbox loads in all: $loaded (the last two are the idle phase's clients)"
