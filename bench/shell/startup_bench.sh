#!/usr/bin/env bash
# Benchmark (not a test) of tarn.exe against a minimal Win32 program showing one window of
# MainBar's size, both under Wine on a private Xvfb, in one run:
#   start-up: from the wine64 command until the window is mapped on the X screen (median of N);
#   ready:    for tarn, from the same command until the bar answers a hover: the mouse goes onto
#             the music button as soon as the bar is mapped, and MusicPanel is mapped beside it
#             once the start-up sequence is over (median of N);
#   memory:   resident set of the program's process after 10 s idle;
#   idle CPU: user + system time of that process over the next 60 s, in % of one core.
# tarn runs against devserver (usage ping and update manifest answered) with the mouse away,
# so its bar docks and DockTimer ticks every 100 ms as on a desk.
# Each program is started once untimed first: Wine's own first start of a program is not the
# program's, and tarn keeps its bar's first picture from that start for the next ones, as after the
# first start on a desk.
# usage: bench/shell/startup_bench.sh [RUNS]   (NIMBO_BUILD as for the other scripts)
#   NIMBO_BENCH_TARN=path: time that tarn.exe instead of the one built here (an older build, say);
#   NIMBO_READY_REF_MS: the ready time of the reference build, printed as startup_ready_ref_ms;
#   by default 1085, the median measured on the 2-core build machine for the build before the
#   bar's first picture was kept (time that build with NIMBO_BENCH_TARN for a reference of yours).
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
cp "${NIMBO_BENCH_TARN:-$NIMBO_BUILD/win/bin/tarn.exe}" "$work/run/tarn.exe"  # alone: no update.exe to start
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
# ready_ms T0: ms from T0 until a hover over the bar's music button shows MusicPanel, moving the
# mouse a pixel each time so that every try is a new mouse move for the bar; "" when it never does.
ready_ms() {
  local i
  for i in $(seq 1 1000); do
    xdotool mousemove 32 $((195 + i % 2))
    if xdotool search --onlyvisible --name '^MusicPanel$' >/dev/null 2>&1; then
      echo $(($(now_ms) - $1))
      return
    fi
    sleep 0.005
  done
}
# timed_start EXE TITLE: start-up ms, and for tarn " ready-ms"; the program is left running.
timed_start() {
  local t0 up
  t0=$(now_ms)
  up=$(start_ms "$1" "$2")
  if [ "$1" = tarn.exe ]; then
    echo "$((t0 + up)) $up $(ready_ms "$t0")"
  else
    echo "$((t0 + up)) $up"
  fi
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
ready_samples=""
for exe in minimal.exe tarn.exe; do
  start_ms "$exe" "$(title_of "$exe")" >/dev/null
  stop "$exe"
done
for i in $(seq 1 "$runs"); do
  for exe in minimal.exe tarn.exe; do
    xdotool mousemove 900 900 mousemove_relative 1 0
    read -r _ up ready <<<"$(timed_start "$exe" "$(title_of "$exe")")"
    samples[$exe]+="$up "
    [ "$exe" = tarn.exe ] && ready_samples+="${ready:-0} "
    stop "$exe"
  done
done
xdotool mousemove 900 900 mousemove_relative 1 0
for exe in minimal.exe tarn.exe; do
  start[$exe]=$(printf '%s\n' ${samples[$exe]} | median)
done
ready=$(printf '%s\n' $ready_samples | median)
echo "tarn.exe: ready (hover answered) $ready ms (median of $runs: $ready_samples; 0 = never)"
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
  -v tc="${cpu[tarn.exe]}" -v ready="$ready" -v ref="${NIMBO_READY_REF_MS:-1085}" 'BEGIN {
  printf "start-up ratio %.2f (goal <= 1.3), memory ratio %.2f (goal <= 2), tarn idle CPU %.3f %% (goal < 0.5)\n",
    ts / ms, tr / mr, tc
  printf "tarn ready %d ms (reference build: %d ms, 0 = unknown)\n", ready, ref
  printf "FIGURE startup_ratio %.2f\n", ts / ms
  printf "FIGURE startup_ready_ms %d\n", ready
  printf "FIGURE startup_ready_ref_ms %d\n", ref
  printf "FIGURE memory_ratio %.2f\n", tr / mr
  printf "FIGURE idle_cpu_pct %.3f\n", tc }'
