#!/usr/bin/env bash
# tarn.exe as a person meets it, under Wine on an X display against devserver, driven with
# xdotool and checked on the screen (xwininfo, screenshots, pixels), in what devserver saw, in
# what reached the default browser, and, for texts X does not show, with shell_probe.exe:
#   the bar appears at the left edge at its place and size; devserver sees the usage ping once;
#   the greeting strip shows and goes; with the mouse away the bar slides to a 2-pixel sliver
#   after about 3 s and comes back when the mouse touches the left edge; hovering the music
#   button shows MusicPanel beside the bar, leaving it hides it; a music channel opens
#   MediaWindow centred with its size and its caption in the "当前频道" label; next/previous
#   step through the playlist; a default-browser channel reaches the default browser; the bar
#   shows through the colour-keyed count badge; the settings button shows SettingsWindow; the
#   close button asks in ExitConfirm, whose cancel puts it away; the bar closes with exit code 0.
#   Then, signed in from a stored user.ini, tarn meets the Weibo service's hostile answers (an
#   avatar past its cap, polls answered without end, past the cap, with silence, with a dropped
#   line; a sign-in whose verification answers without end or past the cap) and stays responsive,
#   signed in and bounded in memory, and follows the service again when the fault ends.
# usage: shell_bar_test.sh TARN_EXE SHELL_PROBE_EXE
# Run by ctest inside scripts/test.sh (which provides DISPLAY, the Wine prefix and devserver);
# alone it starts what is missing. Screenshots go to shell-e2e/shots beside the build's bin folder.
tarn_exe=$(realpath "$1")
probe_exe=$(realpath "$2")
source "$(dirname "$0")/../../scripts/common.sh"
set +e
source "$(dirname "$0")/screen_steps.sh"
trap 'screen_cleanup' EXIT
screen_setup shell-e2e

bar_left() { geometry "$bar" | cut -d' ' -f1; }
bar_at() { [ "$(bar_left)" = "$1" ]; }
media_title_is() { [ "$(probe windows | awk '$1 == "NimboMediaWindow" {$1=$2=$3=$4=$5=""; sub(/^ +/, ""); print}')" = "$1" ]; }

read -r screen_w screen_h < <(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')

# The default browser is a script that writes down what it is given.
capture_default_browser

# tarn alone in its folder: no update.exe beside it, so its update check starts nothing here.
cp "$tarn_exe" "$work/run/tarn.exe"
nimbo_devserver_control POST requests/clear >/dev/null
mouse 640 900
NIMBO_SERVER_ROOT="$NIMBO_DEVSERVER" NIMBO_CHANNEL_ROOT="$NIMBO_DEVSERVER" \
  NIMBO_WEIBO_SHARE_ROOT="$NIMBO_DEVSERVER/share" timeout 300 "$WINE" "$work/run/tarn.exe" >"$work/tarn.out" 2>&1 &
tarn_pid=$!
started=$(date +%s%N)

echo "shell end to end (screen ${screen_w}x${screen_h}, devserver $NIMBO_DEVSERVER)"
expect "the bar appears" until_true 20 visible Nimbo
bar=$(window_id Nimbo)
[ -n "$bar" ] || { echo "no bar: giving up"; exit 1; }
appeared_ms=$((($(date +%s%N) - started) / 1000000))
expect "at the left edge, 0,75, 64 x 571" test "$(geometry "$bar")" = "0 75 64 571"
mouse 640 900  # the pointer away, where Wine sees it
expect "the greeting strip shows" until_true 3 visible ToastWindow
shot greeting
expect "the greeting strip goes" until_true 5 hidden ToastWindow
expect "the bar slides to a 2-pixel sliver with the mouse away" until_true 6 bar_at -62
slid_ms=$((($(date +%s%N) - started) / 1000000))
expect "... about 3 s after start (bar at ${appeared_ms} ms, slid at ${slid_ms} ms)" \
  test $((slid_ms - appeared_ms)) -ge 2000 -a $((slid_ms - appeared_ms)) -le 5500
shot docked
expect "a sliver of the bar stays on the screen" test "$(pixel "$work/shots/docked.png" 1 400)" != "$(pixel "$work/shots/docked.png" 10 400)"
expect "devserver saw the usage ping" until_true 10 hits_are /tongji.html 1

mouse 0 400
expect "the bar comes back when the mouse touches the left edge" until_true 3 bar_at 0
mouse 30 195  # the music button: 4..60, 92..148 in the bar
expect "hovering the music button shows MusicPanel" until_true 3 visible MusicPanel
expect "... beside the bar (64,115 370 x 333)" test "$(geometry "$(window_id MusicPanel)")" = "64 115 370 333"
shot music-panel
# CountBadge (bar 2..62, 417..506) is colour-keyed: where it has no text the bar shows through.
badge_px=$(pixel "$work/shots/music-panel.png" 32 $((75 + 504)))
expect "the bar shows through the count badge ($badge_px)" \
  test "$badge_px" != "srgb(255,0,255)" -a "$badge_px" != "srgb(0,0,0)"
mouse 424 215  # x = 360 in the panel: past its right edge strip
expect "leaving it hides MusicPanel" until_true 3 hidden MusicPanel
expect "... and the bar slides out" until_true 3 bar_at -62

mouse 0 195
until_true 3 bar_at 0
mouse 30 195
until_true 3 visible MusicPanel
click 368 195  # QQ音乐: row 1, column 4 of the panel
expect "a music channel opens MediaWindow" until_true 5 visible "QQ音乐"
expect "... centred with the channel's size (800 x 580)" \
  test "$(geometry "$(window_id "QQ音乐")")" = "$(((screen_w - 800) / 2)) $(((screen_h - 580) / 2)) 800 580"
expect "... and its caption in the 当前频道 label" test "$(probe label)" = "QQ音乐"
expect "... loading the channel's page" until_true 5 hits_above /channels/music-3.html 0
shot media-window
mouse 0 486
until_true 3 bar_at 0
click 53 486  # next: 43..63, 402..420 in the bar
expect "next starts channel 5" until_true 5 media_title_is "Ting电台"
expect "... the label follows" test "$(probe label)" = "Ting电台"
click 14 486  # previous: 4..24
expect "previous goes back to channel 4" until_true 5 media_title_is "QQ音乐"
click 33 486  # play/stop: 23..43
expect "play/stop closes MediaWindow" until_true 5 test -z "$(probe windows | grep NimboMediaWindow)"

mouse 0 305
until_true 3 bar_at 0
mouse 30 305  # the shopping button: 4..60, 202..258
expect "hovering the shopping button shows ShoppingPanel" until_true 3 visible ShoppingPanel
click 286 305  # 淘宝秒杀: row 1, column 3, a partner link
expect "a default-browser channel reaches the default browser" \
  until_true 10 grep -q "/channels/shopping-2.html" "$work/opened.txt"
shot after-partner-link

mouse 0 600
until_true 3 bar_at 0
mouse 28 600  # the settings button: 0..56, 512..568
expect "hovering the settings button shows SettingsWindow" until_true 3 visible SettingsWindow
shot settings-window
click 52 86  # the close button: 42..62, 2..20
expect "the close button asks in ExitConfirm" until_true 3 visible ExitConfirm
shot exit-confirm
click 304 128  # its cancel button: 215..265, 31..56 of ExitConfirm at 64,85
expect "... and its cancel button puts it away" until_true 3 hidden ExitConfirm

probe close
wait "$tarn_pid"
code=$?
tarn_pid=""
expect "the bar closes and tarn ends with exit code 0" test "$code" = 0
expect "one usage ping in the whole run" test "$(hits /tongji.html)" = 1

# ---- The Weibo account against hostile answers ----
# Signed in from a stored user.ini, tarn meets each hostile answer of the service in turn: its bar
# still answers and still shows a panel on hover, the account stays (user.ini unchanged, the polls
# go on), its memory stays bounded, and the counters follow the service again once the fault ends.
unread=/weibo/statuses/unread.xml
verify=/weibo/account/verify_credentials.xml
uid=1904178193
followers() { probe counts | cut -d' ' -f2; }
followers_are() { [ "$(followers)" = "$1" ]; }
bar_answers() { timeout 20 "$WINE" "$probe_exe" answers >/dev/null 2>&1; }
# The most memory tarn's process has held so far (its peak resident set), in kB; nothing when the
# process watched is not tarn.exe.
peak_kb() {
  tr '\0' ' ' <"/proc/$tarn_wine/cmdline" 2>/dev/null | grep -q 'tarn\.exe' &&
    awk '/^VmHWM:/ {print $2}' "/proc/$tarn_wine/status" 2>/dev/null
}
start_tarn() {
  NIMBO_SERVER_ROOT="$NIMBO_DEVSERVER" NIMBO_CHANNEL_ROOT="$NIMBO_DEVSERVER" NIMBO_WEIBO_API_ROOT="$NIMBO_DEVSERVER/weibo/" \
    NIMBO_WEIBO_SHARE_ROOT="$NIMBO_DEVSERVER/share" timeout 600 "$WINE" "$work/run/tarn.exe" >>"$work/tarn.out" 2>&1 &
  tarn_pid=$!
  until_true 20 visible Nimbo
  bar=$(window_id Nimbo)
  tarn_wine=$(pgrep -P "$tarn_pid" | head -n 1)  # the Wine process that is tarn.exe
}
press_login() {  # the login button at 7,28 (48 x 48) of the bar at 0,75
  mouse 0 127
  until_true 3 bar_at 0
  click 31 127
}
panel_on_hover() {
  mouse 0 195
  until_true 3 bar_at 0 && mouse 30 195 && until_true 3 visible MusicPanel
  local shown=$?
  mouse 640 900
  return $shown
}
memory_bounded() {  # memory_bounded KB: the peak at most 50 MB past KB
  local now
  now=$(peak_kb)
  echo "        peak resident ${now:-?} kB (signed in: $1 kB)"
  [ -n "$now" ] && [ "$now" -le $(($1 + 51200)) ]
}
nimbo_devserver_control POST faults/clear >/dev/null
nimbo_devserver_control POST tokens '{"token": "e2etoken", "secret": "e2esecret", "kind": "access"}' >/dev/null
nimbo_devserver_control POST counts '{"status": 0, "followers": 1, "comments": 0, "dm": 0, "mentions": 0}' >/dev/null
printf '[config]\r\nuid=%s\r\nsina_token=e2etoken\r\nsina_secret=e2esecret\r\n' "$uid" >"$work/run/user.ini"
# The avatar is far past its cap: the sign-in goes on with the default one.
nimbo_devserver_control POST faults "{\"path\": \"/weibo/avatar/$uid.png\", \"oversize\": 3145728, \"times\": 0}" >/dev/null
start_tarn
echo "the Weibo account against hostile answers"
press_login
expect "signed in with an avatar past its cap" until_true 20 followers_are 1
expect "... the avatar was asked for" test "$(hits "/weibo/avatar/$uid.png")" -ge 1
expect "... the bar answers" bar_answers
expect "... user.ini holds the account" until_true 5 grep -q "uid=$uid" "$work/run/user.ini"
nimbo_devserver_control POST faults/clear >/dev/null
sleep 1
cp "$work/run/user.ini" "$work/user.ini.signed-in"
signed_in_kb=$(peak_kb)
shot signed-in

# unread_phase NAME FAULT FOLLOWERS: the poll meets FAULT; then the service counts FOLLOWERS.
last=1
unread_phase() {
  local name=$1 fault=$2 n=$3 began before
  began=$(date +%s)
  before=$(hits $unread)
  nimbo_devserver_control POST faults "{\"path\": \"$unread\", $fault, \"times\": 0}" >/dev/null
  nimbo_devserver_control POST counts "{\"followers\": $n}" >/dev/null
  expect "$name: the polls meet it" until_true 15 hits_above $unread "$before"
  sleep 2
  expect "$name: the bar answers" bar_answers
  expect "$name: ... and shows its panel on hover" panel_on_hover
  expect "$name: the counters keep what they showed" test "$(followers)" = "$last"
  expect "$name: user.ini is unchanged" cmp -s "$work/run/user.ini" "$work/user.ini.signed-in"
  expect "$name: memory stays bounded" memory_bounded "$signed_in_kb"
  nimbo_devserver_control POST faults/clear >/dev/null
  # A stalled poll first runs into its time-out (30 s), then the next one comes 10 s later.
  expect "$name: the counters follow the service again" until_true 50 followers_are "$n"
  expect "$name: ... still signed in, user.ini unchanged" cmp -s "$work/run/user.ini" "$work/user.ini.signed-in"
  echo "        phase took $(($(date +%s) - began)) s"
  last=$n
}
unread_phase "a body without end" '"endless": true' 11
unread_phase "a body past the cap" '"oversize": 9437184' 12
unread_phase "headers, then silence" '"stall": true, "stall_seconds": 40' 13
unread_phase "a dropped connection" '"drop_after_bytes": 0' 14
shot after-hostile-polls

# A sign-in whose verification answers past the cap or without end is no answer: the stored
# account stays for the next press, which signs in once the service answers again.
probe close
wait "$tarn_pid"
nimbo_devserver_control POST faults "[{\"path\": \"$verify\", \"endless\": true}, {\"path\": \"$verify\", \"oversize\": 9437184}]" >/dev/null
start_tarn
for what in "without end" "past the cap"; do
  before=$(hits $verify)
  press_login
  expect "a verification $what: asked for" until_true 20 hits_above $verify "$before"
  sleep 3
  expect "... the bar answers" bar_answers
  expect "... no sign-in: the counters show nothing of the account" test "$(followers)" = 0
  expect "... user.ini is kept" cmp -s "$work/run/user.ini" "$work/user.ini.signed-in"
done
press_login
expect "the service answering again, the same user.ini signs in" until_true 20 followers_are "$last"
probe close
tarn_exit_code
expect "tarn ends with exit code 0 after the hostile answers" test "$code" = 0

screen_verdict "shell end-to-end checks"
