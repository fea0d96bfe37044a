#!/usr/bin/env bash
# Installs what is missing, builds the Windows programs and starts tarn.exe under Wine.
# On a working display it runs there until the bar is closed; without one it runs on a private
# Xvfb for a few seconds and writes a screenshot to build/tarn-screenshot.png.
source "$(dirname "$0")/common.sh"
trap nimbo_cleanup EXIT

nimbo_need_packages "${NIMBO_WINDOWS_PACKAGES[@]}" googletest
nimbo_build_windows tarn update
tarn="$NIMBO_BUILD/win/bin/tarn.exe"

# The bar talks to devserver, which stands in for the product web server.
nimbo_need_packages python3-oauthlib
www="$NIMBO_BUILD/win/devserver-run"
mkdir -p "$www"
echo '<html>Nimbo</html>' >"$www/tongji.html"
nimbo_start_devserver "$www"
# Everything the bar reaches goes there: the product pages and login, the channels' stand-in
# pages, the Weibo API and its share page (sign in with "sina1/login.php" in the login window).
export NIMBO_SERVER_ROOT="$NIMBO_DEVSERVER"
export NIMBO_CHANNEL_ROOT="$NIMBO_DEVSERVER"
export NIMBO_WEIBO_API_ROOT="$NIMBO_DEVSERVER/weibo/"
export NIMBO_WEIBO_SHARE_ROOT="$NIMBO_DEVSERVER/share"
nimbo_log "devserver at $NIMBO_DEVSERVER"

if nimbo_display_works; then
  nimbo_wine_prefix
  nimbo_log "starting tarn.exe on $DISPLAY (close the bar to end)"
  "$WINE" "$tarn"
  exit $?
fi

nimbo_start_xvfb
nimbo_wine_start
nimbo_log "no display: starting tarn.exe on Xvfb $DISPLAY"
"$WINE" "$tarn" &
tarn_pid=$!
for i in $(seq 1 100); do
  xdotool search --name '^Nimbo$' >/dev/null 2>&1 && break
  sleep 0.2
done
sleep 1
shot="$NIMBO_BUILD/tarn-screenshot.png"
import -window root "$shot"
nimbo_log "screenshot: $shot"
kill "$tarn_pid" >/dev/null 2>&1 || true
