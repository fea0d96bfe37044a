#!/usr/bin/env bash
# Benchmark (not a test) of tarn.exe's memory over a long signed-in run, under Wine on a private
# Xvfb against devserver:
#   tarn signs in from a stored user.ini; devserver's unread counts grow every NOTICE seconds (a
#   notice strip each time), and every HOVER seconds the pointer hovers the four panel buttons in
#   turn, as a person at the desk would.
#   first hover: resident set after the first round of hovers minus before it (signed in, idle);
#   drift:       least-squares slope of the resident set, MB/hour, from the first notice after the
#                first round (each kind of work done once: what it sets up once is no drift) to
#                the end;
#   threads:     the process's thread count at the start (signed in) and at the end.
# usage: bench/shell/soak_bench.sh [MINUTES]   (default 30; NIMBO_BUILD as for the other scripts;
#   NIMBO_SOAK_NOTICE and NIMBO_SOAK_HOVER set the two periods in seconds, 60 and 180;
#   NIMBO_SOAK_EXE measures that tarn.exe instead of this build's, for example an earlier one
#   beside it, each soak with a Wine prefix of its own: NIMBO_WINEPREFIX)
# Memory of a Wine process settles for a while after each new kind of work; the slope is only
# worth something over 20 minutes or more.
source "$(dirname "$0")/../../scripts/common.sh"
trap 'nimbo_cleanup' EXIT
set +e
minutes=${1:-30}
notice_every=${NIMBO_SOAK_NOTICE:-60}
hover_every=${NIMBO_SOAK_HOVER:-180}
sample_every=15

nimbo_need_packages "${NIMBO_WINDOWS_PACKAGES[@]}" googletest python3-oauthlib
exe=${NIMBO_SOAK_EXE:-}
if [ -z "$exe" ]; then
  nimbo_build_windows tarn >/dev/null
  exe="$NIMBO_BUILD/win/bin/tarn.exe"
fi
work="$NIMBO_BUILD/win/shell-soak${NIMBO_SOAK_EXE:+-$(basename "$(dirname "$exe")")}"
rm -rf "$work" && mkdir -p "$work/soak" "$work/www"
# Its own folder name: the start-up benchmark ends every ".../run/tarn.exe" it finds, which would
# end a soak running beside it.
cp "$exe" "$work/soak/tarn.exe"  # alone: no update.exe to start
echo '<html>ping</html>' >"$work/www/tongji.html"
nimbo_start_devserver "$work/www" || exit 1
nimbo_start_xvfb || exit 1
nimbo_wine_start
export WINEDEBUG=-all WINEDLLOVERRIDES="mshtml="
# The steps of a person at the screen (mouse, until_true, visible, hits, ...).
tarn_exe="$work/soak/tarn.exe" probe_exe=""
source "$NIMBO_ROOT/tests/e2e/screen_steps.sh"

uid=1904178193
unread=/weibo/statuses/unread.xml
nimbo_devserver_control POST tokens '{"token": "soaktoken", "secret": "soaksecret", "kind": "access"}' >/dev/null
nimbo_devserver_control POST counts '{"status": 0, "followers": 0, "comments": 0, "dm": 0, "mentions": 0}' >/dev/null
printf '[config]\r\nuid=%s\r\nsina_token=soaktoken\r\nsina_secret=soaksecret\r\n' "$uid" >"$work/soak/user.ini"

mouse 640 900
NIMBO_SERVER_ROOT="$NIMBO_DEVSERVER" NIMBO_CHANNEL_ROOT="$NIMBO_DEVSERVER" NIMBO_WEIBO_API_ROOT="$NIMBO_DEVSERVER/weibo/" \
  NIMBO_WEIBO_SHARE_ROOT="$NIMBO_DEVSERVER/share" "$WINE" "$work/soak/tarn.exe" >"$work/tarn.out" 2>&1 &
until_true 30 visible Nimbo || { echo "no bar: giving up"; exit 1; }
bar=$(window_id Nimbo)
tarn=$(pgrep -f "$work/soak/tarn\.exe" | head -n 1)  # this run's, not another build's
[ -n "$tarn" ] || { echo "no tarn process: giving up"; exit 1; }

bar_at() { [ "$(geometry "$bar" | cut -d' ' -f1)" = "$1" ]; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$tarn/status" 2>/dev/null; }
threads() { awk '/^Threads:/ {print $2}' "/proc/$tarn/status" 2>/dev/null; }
alive() { [ -e "/proc/$tarn/status" ]; }
now_s() { date +%s; }
# hover_panels: the pointer calls the bar back, rests on each panel button until its panel
# shows, and goes away again.
hover_panels() {
  local y panel y_panel
  for y_panel in "195 MusicPanel" "250 VideoPanel" "305 ShoppingPanel" "360 LifePanel"; do
    read -r y panel <<<"$y_panel"
    mouse 0 "$y"
    until_true 3 bar_at 0
    mouse 30 "$y"
    until_true 3 visible "$panel" || echo "  ($panel did not show)"
    sleep 1
  done
  mouse 640 900
  until_true 5 bar_at -62
}
round=0
notices=0
# grow_counts: the service counts more; the next poll (every 10 s) brings the notice strip.
grow_counts() {
  round=$((round + 1))
  nimbo_devserver_control POST counts \
    "{\"followers\": $round, \"comments\": $((round * 2)), \"dm\": $round, \"mentions\": $((round * 3))}" >/dev/null
  until_true 15 visible ToastWindow && notices=$((notices + 1))
}

# Signed in: the login button, then the first polls.
mouse 0 127
until_true 3 bar_at 0
click 31 127
mouse 640 900
until_true 30 hits_above "$unread" 1 || { echo "tarn did not sign in: giving up"; exit 1; }
sleep 15
rss_start=$(rss_kb)
threads_start=$(threads)
echo "signed in: RSS $rss_start KiB, $threads_start threads"
hover_panels
sleep 5
rss_hovered=$(rss_kb)
echo "after the first hover of the four panels: RSS $rss_hovered KiB"
grow_counts
until_true 15 hidden ToastWindow
echo "after the first notice: RSS $(rss_kb) KiB"

samples="$work/samples.txt"  # seconds since the first notice, KiB
began=$(now_s)
end=$((began + minutes * 60))
next_notice=$((began + notice_every))
next_hover=$((began + hover_every))
next_report=$((began + 300))
echo "0 $(rss_kb)" >"$samples"
while [ "$(now_s)" -lt "$end" ] && alive; do
  t=$(now_s)
  if [ "$t" -ge "$next_notice" ]; then grow_counts; next_notice=$((next_notice + notice_every)); fi
  if [ "$t" -ge "$next_hover" ]; then hover_panels; next_hover=$((next_hover + hover_every)); fi
  echo "$(($(now_s) - began)) $(rss_kb)" >>"$samples"
  if [ "$t" -ge "$next_report" ]; then
    echo "  $(((t - began) / 60)) min: RSS $(rss_kb) KiB, $(threads) threads, $round count changes"
    next_report=$((next_report + 300))
  fi
  sleep "$sample_every"
done
alive || { echo "tarn ended during the soak"; exit 1; }
rss_end=$(rss_kb)
threads_end=$(threads)
hits_now=$(hits "$unread")
echo "end after $(( ($(now_s) - began) / 60 )) min: RSS $rss_end KiB, $threads_end threads, $round count changes," \
  "$notices notice strips seen, $hits_now polls"

# Least-squares slope of the samples, KiB per second, as MB per hour.
drift=$(awk 'NF == 2 && $2 != "" {n++; sx += $1; sy += $2; sxx += $1 * $1; sxy += $1 * $2}
  END {d = n * sxx - sx * sx; if (n < 3 || d == 0) print 0; else printf "%.3f", (n * sxy - sx * sy) / d * 3600 / 1024}' "$samples")
first_hover=$(awk -v a="$rss_start" -v b="$rss_hovered" 'BEGIN {printf "%.2f", (b - a) / 1024}')
echo "first hover $first_hover MB (goal <= 2), drift $drift MB per hour over $minutes min (goal <= 0.2)," \
  "threads $threads_start -> $threads_end"
echo "FIGURE first_hover_mb $first_hover"
echo "FIGURE drift_mb_per_hour $drift"
echo "FIGURE threads_start $threads_start"
echo "FIGURE threads_end $threads_end"
