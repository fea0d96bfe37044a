#!/usr/bin/env bash
# Screenshots of the toolkit with the program's artwork, kept in $NIMBO_BUILD/artifacts:
#   toolkit_demo.png  the bar, the music panel, a browser window in its frame with the spinner,
#                     and the pop-ups (tests/win32/toolkit_demo.cpp);
#   update_window.png the real updater window during an update (the end-to-end update test).
source "$(dirname "$0")/../../scripts/common.sh"
trap nimbo_cleanup EXIT
artifacts="$NIMBO_BUILD/artifacts"
mkdir -p "$artifacts"
test_key="$NIMBO_ROOT/tests/fixtures/update-test-key.pem"
NIMBO_UPDATE_PUBLIC_KEY=$(/usr/bin/python3 "$NIMBO_ROOT/scripts/update-key.py" public "$test_key")
export NIMBO_UPDATE_PUBLIC_KEY
nimbo_build_windows nimbo_toolkit_demo nimbo_win32_tests >/dev/null
nimbo_start_xvfb
nimbo_wine_start

"$WINE" "$NIMBO_BUILD/win/bin/nimbo_toolkit_demo.exe" 12 >/dev/null 2>&1 &
demo=$!
sleep 6
import -window root "$artifacts/toolkit_demo.png"
wait "$demo" || true

# The updater shows its window only while it swaps the program file: watch the screen during the
# end-to-end update and keep the first picture that has it.
www="$NIMBO_BUILD/win/devserver-www"
rm -rf "$www" && mkdir -p "$www/update"
cp "$NIMBO_BUILD/win/bin/tarn.exe" "$NIMBO_BUILD/win/tarn-2.0.exe"
# The updater installs only a newer version than the installed program's own.
/usr/bin/python3 "$NIMBO_ROOT/tests/e2e/set_exe_version.py" "$NIMBO_BUILD/win/tarn-2.0.exe" 2.0
printf 'NIMBO-E2E-VERSION-2.0' >>"$NIMBO_BUILD/win/tarn-2.0.exe"
bash "$NIMBO_ROOT/scripts/publish-update.sh" "$NIMBO_BUILD/win/tarn-2.0.exe" 2.0 "$test_key" "$www/update" >/dev/null
export NIMBO_PUBLISHED_TARN="$NIMBO_BUILD/win/tarn-2.0.exe" NIMBO_DEVSERVER_ROOT="$www"
export NIMBO_SERVER_ROOT=http://127.0.0.1:9
nimbo_start_devserver "$www"
(cd "$NIMBO_BUILD/win/bin" && "$WINE" ./nimbo_win32_tests.exe --gtest_filter=UpdateEndToEnd.* >/dev/null 2>&1) &
e2e=$!
rm -f "$artifacts/update_window.png"
for i in $(seq 1 300); do
  # The updater's window: 375 x 38 at (50, 50), mapped only while it swaps the file.
  id=$(xwininfo -root -tree 2>/dev/null | awk '/375x38\+50\+50/ {print $1; exit}')
  if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable'; then
    sleep 0.4
    import -window root "$artifacts/update_window.png"
    break
  fi
  sleep 0.05
done
rm -f "$artifacts/update_probe.png"
wait "$e2e" || true
ls -l "$artifacts"
