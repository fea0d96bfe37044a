#!/usr/bin/env bash
# tarn.exe worked from the keyboard alone, under Wine on an X display against devserver: the
# pointer stays far from the bar while another program (Wine's notepad) has the keyboard, and
# xdotool presses keys as a person does. The hot key brings the docked bar out and holds it there;
# Enter opens the music panel, Tab and Enter start a channel, whose browser window and page load
# are what the click test sees; Esc closes it. Then a partner channel through the arrows reaches
# the default browser, the hide button sends the bar to the tray and the hot key brings it back,
# and Enter on the close button and on the exit question ends tarn with exit code 0.
# usage: shell_keys_test.sh TARN_EXE SHELL_PROBE_EXE
# Run by ctest inside scripts/test.sh (which provides DISPLAY, the Wine prefix and devserver);
# alone it starts what is missing. Screenshots go to shell-keys/shots beside the build's bin folder.
tarn_exe=$(realpath "$1")
probe_exe=$(realpath "$2")
source "$(dirname "$0")/../../scripts/common.sh"
set +e
source "$(dirname "$0")/screen_steps.sh"
notepad_pid=""
trap '[ -n "$notepad_pid" ] && kill "$notepad_pid" >/dev/null 2>&1; screen_cleanup' EXIT
screen_setup shell-keys
capture_default_browser
opened() { grep -qF -- "$1" "$work/opened.txt"; }

bar_left() { geometry "$(window_id Nimbo)" | cut -d' ' -f1; }
bar_at() { [ "$(bar_left)" = "$1" ]; }
away() { mouse 900 900; }
key() {  # key KEYS...: pressed one after the other, as a person types them
  local k
  for k in "$@"; do
    xdotool key "$k"
    sleep 0.3
  done
}
# The other program the person works in: it has the keyboard when the hot key is pressed.
other_program() {
  local id
  id=$(xdotool search --onlyvisible --name 'Notepad' 2>/dev/null | head -n 1)
  [ -n "$id" ] && xdotool windowfocus --sync "$id" >/dev/null 2>&1
  sleep 0.3
}

start_tarn() {
  NIMBO_SERVER_ROOT="$NIMBO_DEVSERVER" NIMBO_CHANNEL_ROOT="$NIMBO_DEVSERVER" \
    NIMBO_WEIBO_WEB_ROOT="$NIMBO_DEVSERVER/weibo-web" \
    timeout 600 "$WINE" "$work/run/tarn.exe" >>"$work/tarn.out" 2>&1 &
  tarn_pid=$!
  until_true 20 visible Nimbo
}

cp "$tarn_exe" "$work/run/tarn.exe"
nimbo_devserver_control POST requests/clear >/dev/null
away
timeout 600 "$WINE" notepad >/dev/null 2>&1 &
notepad_pid=$!
until_true 20 visible 'Untitled - Notepad'
start_tarn
echo "tarn worked from the keyboard (devserver $NIMBO_DEVSERVER)"
expect "the bar appears" visible Nimbo
expect "... and docks with the pointer away" until_true 8 bar_at -62
expect "another program has the keyboard" test -n "$(window_id 'Untitled - Notepad')"

# ---- a channel by hot key, Enter, Tab, Enter and Esc ----
other_program
key ctrl+alt+n
expect "Ctrl+Alt+N brings the bar out" until_true 3 bar_at 0
sleep 2
expect "... and holds it there with the pointer away" bar_at 0
shot hot-key
key Return
expect "Enter on the focused music button opens MusicPanel" until_true 3 visible MusicPanel
shot music-panel
key Tab Return
expect "Tab, Enter: 一听音乐 opens MediaWindow" until_true 5 visible "一听音乐"
expect "... loading its page from devserver" until_true 5 hits_above /channels/music-1.html 0
expect "... and MusicPanel is gone" hidden MusicPanel
shot channel-by-keys
key Escape
expect "Esc closes the browser window" until_true 5 test -z "$(probe windows | grep NimboMediaWindow)"
expect "... and the bar docks again" until_true 5 bar_at -62

# ---- a partner channel through the arrows ----
other_program
key ctrl+alt+n
until_true 3 bar_at 0
key Down Down Right
expect "Down, Down, Right: ShoppingPanel opens" until_true 3 visible ShoppingPanel
key Right Right Return  # 淘宝秒杀: row 1, column 3, a partner link
expect "Right, Right, Enter: 淘宝秒杀 reaches the default browser" until_true 10 opened "/channels/shopping-2.html"
expect "... and ShoppingPanel is gone" until_true 3 hidden ShoppingPanel
key Escape  # the focus went back to the shopping button: Esc lets the bar go
expect "Esc on the bar lets it dock" until_true 5 bar_at -62

# ---- to the tray and back ----
other_program
key ctrl+alt+n
until_true 3 bar_at 0
key Up Up Up Up Return  # music, login, close, pin, hide
expect "Enter on the hide button sends the bar to the tray" until_true 3 hidden Nimbo
other_program
key ctrl+alt+n
expect "the hot key brings it back from the tray" until_true 3 visible Nimbo
expect "... with the count badge" until_true 3 visible CountBadge
shot back-from-tray

# ---- the exit question ----
key Up Up Return  # music, login, close
expect "Enter on the close button asks" until_true 3 visible ExitConfirm
key Tab Return
expect "Tab, Enter: the cancel button keeps tarn" until_true 3 hidden ExitConfirm
expect "... running" kill -0 "$tarn_pid"
key Return Return
expect "Enter, Enter: the exit question's OK ends tarn" until_true 10 eval '! kill -0 $tarn_pid 2>/dev/null'
kill -0 "$tarn_pid" 2>/dev/null && probe close  # not ended: closed, so the script goes on
tarn_exit_code
expect "... with exit code 0" test "$code" = 0

screen_verdict "keyboard checks"
