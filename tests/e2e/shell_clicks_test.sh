#!/usr/bin/env bash
# Every control of tarn.exe clicked where a person clicks it, under Wine on an X display against
# devserver, with xdotool at screen coordinates; each effect is checked as the person sees it: a
# window appears or goes (X, or shell_probe.exe for what X does not tell), an address reaches the
# default browser (a script that writes down what it is given), devserver receives the request,
# config.ini or the registry changes, the screen shows the counters.
#   Signed out: pin and unpin, hide to the tray and back by the tray icon, one channel of each of
#   the four panels (hovered from its bar button), a pointer flicked away from a panel button, the
#   player's previous, next and play/stop, a browser frame's share, maximise, restore, minimise
#   and close, a browser frame's "open in my browser", Alt+F4 on a browser window, the settings
#   window's four switches and follow button (channels in the default browser opening no window),
#   the settings button's own page, the tray icon's menu, the exit question's cancel, Esc and OK.
#   Signed in from a stored user.ini with counts from devserver: the login button, the badge over
#   the bar after clicks on the bar, the five counters, the avatar, the logout button, and Enter
#   on the exit question, which ends tarn with exit code 0.
# usage: shell_clicks_test.sh TARN_EXE SHELL_PROBE_EXE
# Run by ctest inside scripts/test.sh (which provides DISPLAY, the Wine prefix and devserver);
# alone it starts what is missing. Screenshots go to shell-clicks/shots beside the build's bin folder.
tarn_exe=$(realpath "$1")
probe_exe=$(realpath "$2")
source "$(dirname "$0")/../../scripts/common.sh"
set +e
source "$(dirname "$0")/screen_steps.sh"
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
trap 'timeout 30 "$WINE" reg delete "$run_key" /v tarn /f >/dev/null 2>&1; screen_cleanup' EXIT
screen_setup shell-clicks
capture_default_browser
timeout 30 "$WINE" reg delete "$run_key" /v tarn /f >/dev/null 2>&1
opened() { grep -qF -- "$1" "$work/opened.txt"; }
opened_count() { grep -cF -- "$1" "$work/opened.txt"; }

# The bar is at 0,75 (64 x 571); its controls' places are the designer's (bar coordinates + 0,75).
bar_top=75
bar_left() { geometry "$(window_id Nimbo)" | cut -d' ' -f1; }
bar_at() { [ "$(bar_left)" = "$1" ]; }
bar_out() {  # the bar back at the left edge, the pointer on it
  mouse 0 "$1"
  until_true 3 bar_at 0
}
hover() {  # hover X Y WINDOW: the bar out, the pointer on a bar button, WINDOW shown
  bar_out "$2"
  mouse "$1" "$2"
  until_true 3 visible "$3" && return 0
  shot "hover-failed-$3"
  return 1
}
shown_by_probe() { probe windows | grep -q "^Nimbo$1 "; }
probe_rect() { probe windows | awk -v c="Nimbo$1" '$1 == c {print $2, $3, $4, $5; exit}'; }
away() { mouse 900 900; }

uid=1904178193
web=$NIMBO_DEVSERVER/weibo-web
start_tarn() {
  NIMBO_SERVER_ROOT="$NIMBO_DEVSERVER" NIMBO_CHANNEL_ROOT="$NIMBO_DEVSERVER" NIMBO_WEIBO_API_ROOT="$NIMBO_DEVSERVER/weibo/" \
    NIMBO_WEIBO_SHARE_ROOT="$NIMBO_DEVSERVER/share" NIMBO_WEIBO_WEB_ROOT="$web" \
    timeout 600 "$WINE" "$work/run/tarn.exe" >>"$work/tarn.out" 2>&1 &
  tarn_pid=$!
  until_true 20 visible Nimbo
}

cp "$tarn_exe" "$work/run/tarn.exe"
nimbo_devserver_control POST faults/clear >/dev/null
nimbo_devserver_control POST requests/clear >/dev/null
away
start_tarn
echo "every control clicked (devserver $NIMBO_DEVSERVER)"
expect "the bar appears" visible Nimbo
until_true 6 hidden ToastWindow
until_true 6 bar_at -62

# ---- the bar's own buttons ----
bar_out 86
click 31 86  # pin: 21..41, 2..20
away
sleep 1.5
expect "pin: the bar stays out with the pointer away" bar_at 0
shot pinned
bar_out 86
click 31 86
away
expect "unpin: the bar slides in again" until_true 3 bar_at -62

bar_out 83
click 11 83  # hide to the tray: 1..21, -1..17
expect "the hide button sends the bar to the tray" until_true 3 hidden Nimbo
shot hidden-to-tray
tray=$(xdotool search --name '^Wine System Tray$' 2>/dev/null | head -n 1)
read -r tray_x tray_y tray_w tray_h < <(geometry "$tray")
expect "the tray icon is on the screen (${tray_w:-?} x ${tray_h:-?} at ${tray_x:-?},${tray_y:-?})" test -n "$tray"
if [ -n "$tray" ]; then
  click $((tray_x + 8)) $((tray_y + tray_h / 2))
  expect "a left click on the tray icon brings the bar back" until_true 3 visible Nimbo
  expect "... with the count badge" until_true 3 visible CountBadge
  # The program menu on the right button: "Nimbo官网", the third item, opens the web site.
  before=$(opened_count "$NIMBO_DEVSERVER")
  click $((tray_x + 8)) $((tray_y + tray_h / 2)) 3
  sleep 0.5
  shot tray-menu
  # The menu is tarn's one unnamed window of a menu's size on the screen.
  menu=$(timeout 10 xwininfo -root -children | awk '/\(has no name\): \("tarn.exe"/ {split($7, g, /[x+]/);
    if (g[1] > 60 && g[1] < 400 && g[2] > 40 && g[2] < 200) {print $1; exit}}')
  read -r menu_x menu_y menu_w menu_h < <(geometry "$menu")
  expect "the right button opens the program menu (${menu_w:-?} x ${menu_h:-?})" test -n "$menu"
  if [ -n "$menu" ]; then
    click $((menu_x + menu_w / 2)) $((menu_y + menu_h / 2))  # the third of five items
    expect "... whose web-site item reaches the default browser" \
      until_true 5 test "$(opened_count "$NIMBO_DEVSERVER")" -gt "$before"
  fi
  xdotool key Escape  # a menu left open would hold the pointer
fi
away
until_true 6 bar_at -62

# ---- a pointer flicked away from a panel button ----
for far in "640 900" "1000 300"; do
  hover 32 195 MusicPanel
  # shellcheck disable=SC2086
  xdotool mousemove $far
  sleep 0.05
  xdotool mousemove_relative 1 0
  expect "a flick to $far from the music button closes MusicPanel" until_true 3 hidden MusicPanel
  expect "... and the bar slides in" until_true 3 bar_at -62
done

# ---- one channel of each panel ----
hover 32 195 MusicPanel
click 127 195  # 酷狗音乐: row 1, column 1 of MusicPanel at 64,115
expect "music: 酷狗音乐 opens MediaWindow" until_true 5 visible "酷狗音乐"
expect "... loading its page from devserver" until_true 5 hits_above /channels/music-0.html 0
shot music-channel
bar_out 486
click 53 486  # next: 43..63, 402..420
expect "next: 一听音乐" until_true 5 visible "一听音乐"
click 14 486  # previous: 4..24
expect "previous: 酷狗音乐 again" until_true 5 visible "酷狗音乐"
click 33 486  # play/stop: 23..43
expect "play/stop closes MediaWindow" until_true 5 test -z "$(probe windows | grep NimboMediaWindow)"

hover 32 250 VideoPanel
click 127 250  # 奇艺高清视频: row 1, column 1 of VideoPanel at 64,170
expect "video: 奇艺高清视频 opens MediaWindow" until_true 5 visible "奇艺高清视频"
expect "... loading its page from devserver" until_true 5 hits_above /channels/video-0.html 0
media=$(window_id "奇艺高清视频")
read -r mx my mw mh < <(geometry "$media")
shot video-channel
# The skinned frame's buttons along the banner's right end: close (40 wide), maximise/restore,
# minimise, then the share button (27 each), 1..20 from the top; left of help, "open in my browser".
before=$(opened_count "/channels/video-0.html")
click $((mx + mw - 166)) $((my + 10))
expect "the frame's open-in-my-browser button hands the page to the default browser" \
  until_true 20 test "$(opened_count "/channels/video-0.html")" -gt "$before"
expect "... and the window stays" visible "奇艺高清视频"
before=$(opened_count "/share/share.php")
click $((mx + mw - 112)) $((my + 10))
expect "the frame's share button reaches the Weibo share page" \
  until_true 5 test "$(opened_count "/share/share.php")" -gt "$before"
click $((mx + mw - 58)) $((my + 10))
expect "maximise fills the screen" until_true 5 test "$(geometry "$media" | cut -d' ' -f3)" -ge 1200
shot maximised
read -r bx by bw bh < <(geometry "$media")
click $((bx + bw - 58)) $((by + 10))
expect "restore gives back its size ($mw x $mh)" until_true 5 test "$(geometry "$media" | cut -d' ' -f3,4)" = "$mw $mh"
read -r mx my mw mh < <(geometry "$media")
click $((mx + mw - 85)) $((my + 10))
narrow() { [ "$(geometry "$1" | cut -d' ' -f3)" -lt 300 ]; }
expect "minimise leaves only its small title on the screen" until_true 5 narrow "$media"
shot minimised

hover 32 360 LifePanel
click 127 443  # 地图: row 2, column 1 of LifePanel at 64,280
expect "life: 地图 opens LifeWindow" until_true 5 visible "地图"
expect "... loading its page from devserver" until_true 5 hits_above /channels/life-4.html 0
life=$(window_id "地图")
read -r lx ly lw lh < <(geometry "$life")
click $((lx + lw - 25)) $((ly + 10))
expect "the frame's close button closes LifeWindow" until_true 5 hidden "地图"

hover 32 305 ShoppingPanel
click 286 305  # 淘宝秒杀: row 1, column 3 of ShoppingPanel at 64,225, a partner link
expect "shopping: 淘宝秒杀 reaches the default browser" until_true 10 opened "/channels/shopping-2.html"
hover 32 305 ShoppingPanel
click 127 305  # 网购商城导航: row 1, column 1, LifeWindow
expect "shopping: 网购商城导航 opens LifeWindow" until_true 5 visible "网购商城导航"
read -r lx ly lw lh < <(geometry "$(window_id "网购商城导航")")
click $((lx + 100)) $((ly + 12))  # on its banner: the window takes the keyboard
xdotool key alt+F4
expect "Alt+F4 closes the browser window" until_true 5 hidden "网购商城导航"

# ---- the settings window and the settings button ----
hover 28 615 SettingsWindow  # the settings button: 0..56, 512..568
shot settings-window
click 134 614  # start at log-on: 15..126, 50..76 of SettingsWindow at 64,551
autorun_set() { timeout 30 "$WINE" reg query "$run_key" /v tarn 2>/dev/null | tr -d '\r' | grep -qi 'tarn\.exe'; }
expect "the start-at-log-on switch writes the Run value" until_true 5 autorun_set
expect "... and config.ini says autorun=1" until_true 3 grep -q 'autorun=1' "$work/run/config.ini"
hover 28 615 SettingsWindow
click 134 614
expect "pressed again, the Run value goes" until_true 5 eval '! autorun_set'
hover 28 615 SettingsWindow
click 268 614  # the notice switch: 139..269
expect "the notice switch writes message=0 to config.ini" until_true 3 grep -q 'message=0' "$work/run/config.ini"
hover 28 615 SettingsWindow
click 268 614
expect "... and back to message=1" until_true 3 grep -q 'message=1' "$work/run/config.ini"
hover 28 615 SettingsWindow
click 134 584  # do not disturb: 15..126, 20..46
expect "the do-not-disturb switch writes do_not_disturb=1" until_true 3 grep -q 'do_not_disturb=1' "$work/run/config.ini"
hover 28 615 SettingsWindow
click 134 584
expect "... and back to do_not_disturb=0" until_true 3 grep -q 'do_not_disturb=0' "$work/run/config.ini"
hover 28 615 SettingsWindow
click 300 584  # channels in my browser: 139..349, 20..46
expect "the channels-in-my-browser switch writes open_in_browser=1" \
  until_true 3 grep -q 'open_in_browser=1' "$work/run/config.ini"
before=$(opened_count "/channels/music-1.html")
hover 32 195 MusicPanel
click 204 195  # 一听音乐: row 1, column 2
away
expect "... then a channel goes to the default browser" \
  until_true 20 test "$(opened_count "/channels/music-1.html")" -gt "$before"
sleep 1
expect "... and opens no browser window" test -z "$(probe windows | grep NimboMediaWindow)"
hover 28 615 SettingsWindow
click 300 584
expect "... and back to open_in_browser=0" until_true 3 grep -q 'open_in_browser=0' "$work/run/config.ini"
hover 28 615 SettingsWindow
click 378 614  # follow: 279..349
expect "the follow button opens the account's page" until_true 5 opened "$web/nimbo"
hover 28 615 SettingsWindow
before=$(opened_count "$NIMBO_DEVSERVER")
click 28 615
expect "the settings button opens the product's web site" \
  until_true 10 test "$(opened_count "$NIMBO_DEVSERVER")" -gt "$before"

# ---- the exit question: cancel, Esc ----
bar_out 86
click 52 86  # close: 42..62, 2..20
expect "the close button asks in ExitConfirm" until_true 3 visible ExitConfirm
shot exit-confirm
click 304 128  # cancel: 215..265, 31..56 of ExitConfirm at 64,85
expect "... its cancel button puts it away" until_true 3 hidden ExitConfirm
bar_out 86
click 52 86
until_true 3 visible ExitConfirm
xdotool key Escape
expect "... and so does Esc" until_true 3 hidden ExitConfirm
bar_out 86
click 52 86
until_true 3 visible ExitConfirm
click 187 128  # OK: 98..148, 31..56 of ExitConfirm at 64,85
expect "... and its OK button ends tarn" until_true 10 eval '! kill -0 $tarn_pid 2>/dev/null'
kill -0 "$tarn_pid" 2>/dev/null && probe close  # not ended: closed, so the script goes on
tarn_exit_code
expect "... with exit code 0" test "$code" = 0

# ---- signed in: the login button, the badge, the counters, the avatar, logout ----
nimbo_devserver_control POST tokens '{"token": "e2etoken", "secret": "e2esecret", "kind": "access"}' >/dev/null
nimbo_devserver_control POST counts '{"status": 2, "followers": 3, "comments": 4, "dm": 5, "mentions": 6}' >/dev/null
printf '[config]\r\nuid=%s\r\nsina_token=e2etoken\r\nsina_secret=e2esecret\r\n' "$uid" >"$work/run/user.ini"
away
start_tarn
until_true 6 bar_at -62
bar_out 127
click 31 127  # login: 7..55, 28..76
counts_are() { [ "$(probe counts)" = "$1" ]; }
expect "the login button signs in; the badge shows devserver's counts" until_true 20 counts_are "2 3 4 5 6"
away
until_true 6 bar_at -62
# Clicks on the bar bring it forward; the badge must stay over it. The count labels' text is red
# (the counts are not 0) on the keyed background: red pixels in the counts' column show it.
red_in_badge() {
  shot "$1"
  local n
  n=$(/usr/bin/convert "$work/shots/$1.png" -crop 23x85+39+494 +repage -fill black +opaque 'rgb(255,0,0)' \
    -format '%[fx:mean*w*h]' info: 2>/dev/null)
  [ "${n%.*}" -gt 5 ] 2>/dev/null
}
bar_out 486
click 20 200 # the bar's own background between buttons
expect "after a click on the bar the counters are on the screen over it" until_true 3 red_in_badge badge-after-bar-click
bar_out 86
click 31 86
click 31 86  # pin and unpin: two more clicks on the bar
expect "... and after the pin button's clicks" until_true 3 red_in_badge badge-after-pin

rows=("statuses /$uid" "followers /$uid/fans" "comments /comments" "dm /messages" "mentions /atme")
for i in 0 1 2 3 4; do
  read -r what path <<<"${rows[$i]}"
  y=$((75 + 571 - 154 + 2 + 17 * i + 8))
  # A person clicks either the count or its caption: alternate rows take the caption first. The
  # second click, on the other label, finds the count at 0 and opens nothing more.
  first=50 second=20
  [ $((i % 2)) = 1 ] && first=20 second=50
  bar_out "$y"
  before=$(opened_count "$web$path")
  click "$first" "$y"
  expect "the $what counter, clicked at x $first, opens $path" \
    until_true 5 test "$(opened_count "$web$path")" -gt "$before"
  expect "... and shows 0" until_true 3 test "$(probe counts | cut -d' ' -f$((i + 1)))" = 0
  bar_out "$y"
  click "$second" "$y"
  sleep 0.5
  expect "... then, clicked at x $second with its count at 0, opens nothing more" \
    test "$(opened_count "$web$path")" -eq $((before + 1))
done
shot counters-clicked

bar_out 128
before=$(opened_count "$web/$uid")
click 32 128  # the middle of the avatar: 7..57, 28..78
expect "a click in the middle of the avatar opens the user's page" \
  until_true 5 test "$(opened_count "$web/$uid")" -gt "$before"
bar_out 128
mouse 32 128
expect "hovering the avatar shows the profile card" until_true 3 visible ProfileCard
shot profile-card
click 384 127  # logout: 300..340, 22..42 of ProfileFrame at 64,95
expect "the logout button signs out: user.ini is gone" until_true 5 test ! -e "$work/run/user.ini"
expect "... and the counters read 0" until_true 3 counts_are "0 0 0 0 0"

bar_out 86
click 52 86
until_true 3 visible ExitConfirm
xdotool key Return
expect "Enter on the exit question ends tarn" until_true 10 eval '! kill -0 $tarn_pid 2>/dev/null'
kill -0 "$tarn_pid" 2>/dev/null && probe close  # not ended: closed, so the script goes on
tarn_exit_code
expect "... with exit code 0" test "$code" = 0

screen_verdict "click checks"
