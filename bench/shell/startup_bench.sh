#!/usr/bin/env bash
# Benchmark (not a test) of tarn.exe against a minimal Win32 program showing one window of
# MainBar's size, both under Wine on a private Xvfb, in one run:
#   start-up: from the wine64 command until the window is mapped on the X screen (median of N);
#   memory:   resident set of the program's process after 10 s idle;
#   idle CPU: user + system time of that process over the next 60 s, in % of one core.
# tarn runs against devserver (usage ping and update manifest answered) with the mouse away,
# so its bar docks and DockTimer ticks every 100 ms as on a desk.
# usage: bench/shell/startup_bench.sh [RUNS]   (NIMBO_BUILD as for the other scripts)
source "$(dirname "$0")/../../scripts/common.sh"
trap nimbo_cleanup EXIT
set +e  # measurements go on when a process has already gone
runs=${1:-5}
idle_first=${NIMBO_BENCH_SETTLE:-10}
idle_window=${NIMBO_BENCH_IDLE:-60}

nimbo_need_packages "${NIMBO_WINDOWS_PACKAGES[@]}" googletest python3-oauthlib
nimbo_build_windows tarn >/dev/null
work="$NIMBO_BUILD/win/shell-bench"
rm -rf "$work" && mkdir -p "$work/run" "$work/www"
cp "$NIMBO_BUILD/win/bin/tarn.exe" "$work/run/tarn.exe"  # alone: no update.exe to start
x86_64-w64-mingw32-g++-posix -O2 -static -municode -mwindows -Wl,--file-alignment=4096 -s -o "$work/run/minimal.exe" \
  "$NIMBO_ROOT/bench/shell/minimal_window.cpp"
echo '<html>ping</html>' >"$work/www/tongji.html"
nimbo_start_devserver "$work/www"
nimbo_start_xvfb
nimbo_wine_start
export NIMBO_SERVER_ROOT="$NIMBO_DEVSERVER" NIMBO_CHANNEL_ROOT="$NIMBO_DEVSERVER"
xdotool mousemove 900 900 mousemove_relative 1 0

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# start_ms EXE TITLE: ms from the command until TITLE is mapped; the program is left running.
start_ms() {
  local t0 i
  t0=$(now_ms)
  "$WINE" "$work/run/$1" >/dev/null 2>&1 &
  for i in $(seq 1 3000); do
    xdotool search --onlyvisible --name "^$2\$" >/dev/null 2>&1 && break
    sleep 0.005
  done
  echo $(($(now_ms) - t0))
}
pid_of() { pgrep -f "run/$1" | head -n 1; }
# Ends a program as Windows would (WM_CLOSE to its windows); a killed Wine process can leave the
# next start waiting.
stop() {
  local i p
  timeout 20 "$WINE" taskkill /im "$1" >/dev/null 2>&1
  for i in $(seq 1 50); do
    [ -z "$(pgrep -f "run/$1")" ] && break
    sleep 0.1
  done
  for p in $(pgrep -f "run/$1"); do kill -9 "$p" 2>/dev/null; done
  sleep 0.5
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

title_of() { if [ "$1" = tarn.exe ]; then echo Nimbo; else echo Minimal; fi; }
# Start-up runs alternate between the two programs, so that a busy machine weighs on both alike.
declare -A start rss cpu samples
for i in $(seq 1 "$runs"); do
  for exe in minimal.exe tarn.exe; do
    samples[$exe]+="$(start_ms "$exe" "$(title_of "$exe")") "
    stop "$exe"
  done
done
for exe in minimal.exe tarn.exe; do
  start[$exe]=$(printf '%s\n' ${samples[$exe]} | median)
done
for exe in minimal.exe tarn.exe; do
  title=$(title_of "$exe")
  start_ms "$exe" "$title" >/dev/null
  xdotool mousemove 900 900 mousemove_relative 1 0
  sleep "$idle_first"
  pid=$(pid_of "$exe")
  rss[$exe]=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
  t0=$(ticks "$pid")
  sleep "$idle_window"
  t1=$(ticks "$pid")
  hz=$(getconf CLK_TCK)
  cpu[$exe]=$(awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$idle_window" 'BEGIN {printf "%.3f", 100 * d / hz / s}')
  stop "$exe"
  echo "$exe: start-up ${start[$exe]} ms (median of $runs: ${samples[$exe]}), RSS ${rss[$exe]} KiB, idle CPU ${cpu[$exe]} %"
done
awk -v ts="${start[tarn.exe]}" -v ms="${start[minimal.exe]}" -v tr="${rss[tarn.exe]}" -v mr="${rss[minimal.exe]}" \
  -v tc="${cpu[tarn.exe]}" 'BEGIN {
  printf "start-up ratio %.2f (goal <= 1.3), memory ratio %.2f (goal <= 2), tarn idle CPU %.3f %% (goal < 0.5)\n",
    ts / ms, tr / mr, tc }'
