# Steps of a person at the screen for the end-to-end scripts, sourced after scripts/common.sh:
# the test's folder, devserver, display and Wine prefix; pointer moves and clicks with xdotool,
# waiting, windows as X shows them, screenshots and pixels, checks that count failures. Needs
# $tarn_exe and $probe_exe.

# screen_setup NAME: $work = NAME beside the build's bin folder, emptied, with run/, shots/ and
# www/; devserver, the display and the Wine prefix, each started only when the caller's
# environment (scripts/test.sh) has none. screen_cleanup stops tarn ($tarn_pid) and only what
# screen_setup started, and forgets the captured default browser.
own_prefix=""
screen_setup() {
  work="$(dirname "$(dirname "$tarn_exe")")/$1"
  rm -rf "$work"
  mkdir -p "$work/run" "$work/shots" "$work/www"
  if [ -z "${NIMBO_DEVSERVER:-}" ]; then
    echo '<html>ping</html>' >"$work/www/tongji.html"
    nimbo_start_devserver "$work/www" || exit 1
  fi
  nimbo_display_works || nimbo_start_xvfb || exit 1
  if [ -z "${WINEPREFIX:-}" ]; then
    own_prefix=1
    nimbo_wine_start
  fi
  export WINEDEBUG=-all WINEDLLOVERRIDES="mshtml="
}
screen_cleanup() {
  [ -n "${tarn_pid:-}" ] && kill "$tarn_pid" >/dev/null 2>&1
  [ -n "${WINEPREFIX:-}" ] && timeout 30 "$WINE" reg delete 'HKCU\Software\Wine\WineBrowser' /v Browsers /f \
    >/dev/null 2>&1
  if [ -n "$own_prefix" ]; then timeout 30 "$WINESERVER" -k >/dev/null 2>&1; fi
  [ -n "$NIMBO_XVFB_PID" ] && kill "$NIMBO_XVFB_PID" >/dev/null 2>&1
  [ -n "$NIMBO_DEVSERVER_PID" ] && kill "$NIMBO_DEVSERVER_PID" >/dev/null 2>&1
}
# The default browser becomes a script that writes what it is given to $work/opened.txt.
capture_default_browser() {
  cat >"$work/browser.sh" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >>"$work/opened.txt"
EOF
  chmod +x "$work/browser.sh"
  touch "$work/opened.txt"
  timeout 30 "$WINE" reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /t REG_SZ /d "$work/browser.sh" /f \
    >/dev/null 2>&1
}

failures=0
expect() {  # expect WHAT COMMAND...: runs the check, prints ok or FAIL, counts failures
  local what=$1
  shift
  if "$@"; then printf '  ok    %s\n' "$what"; else printf '  FAIL  %s\n' "$what"; failures=$((failures + 1)); fi
}
# until_true SECONDS COMMAND...: polls every 0.1 s; each try runs the command again.
until_true() {
  local limit=$1 i
  shift
  for i in $(seq 1 $((limit * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
# A jump followed by a one-pixel move: Wine sees the pointer only when it moves.
mouse() {
  if [ "$1" -gt 0 ]; then
    xdotool mousemove $(($1 - 1)) "$2" mousemove_relative 1 0
  else
    xdotool mousemove 1 "$2" mousemove_relative -- -1 0
  fi
  sleep 0.2
}
click() {  # click X Y [BUTTON]
  mouse "$1" "$2"
  xdotool click "${3:-1}"
  sleep 0.3
}
hits() {  # hits PATH: how often devserver served PATH
  nimbo_devserver_control GET hits | /usr/bin/python3 -c 'import json,sys; print(json.load(sys.stdin).get(sys.argv[1], 0))' "$1"
}
# Checks for until_true, which repeats a command, not the words it was given: each looks again.
hits_are() { [ "$(hits "$1")" = "$2" ]; }
hits_above() { [ "$(hits "$1")" -gt "$2" ]; }
window_id() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
visible() { [ -n "$(window_id "$1")" ]; }
hidden() { ! visible "$1"; }
geometry() {  # geometry ID: "left top width height" as X shows the window (nothing without an ID:
  [ -n "$1" ] || return 0  # xwininfo would wait for a click on a window)
  timeout 10 xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2}
    /Height:/ {h=$2} END {print x, y, w, h}'
}
pixel() { /usr/bin/convert "$1" -format "%[pixel:p{$2,$3}]" info:; }
shot() { import -window root "$work/shots/$1.png"; }
probe() { timeout 20 "$WINE" "$probe_exe" "$@" 2>/dev/null | tr -d '\r'; }
# Waits for tarn ($tarn_pid) to end: its exit code in $code.
tarn_exit_code() {
  wait "$tarn_pid"
  code=$?
  tarn_pid=""
}
# The script's end: exit code 1 when a check failed.
screen_verdict() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed; screenshots in $work/shots"
    exit 1
  fi
  echo "all $1 passed"
}
