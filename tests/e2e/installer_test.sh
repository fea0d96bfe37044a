#!/usr/bin/env bash
# The installer and the release as a user meets them, under Wine in a fresh prefix of their own:
#   1. the release (scripts/release.sh with the throwaway test key): installer, signed update folder;
#   2. a silent install of an older version (0.9.0) into the fresh prefix; its bar appears;
#   3. a silent upgrade to the release while the old tarn.exe runs and its update.exe downloads:
#      both ended, replaced, settings kept;
#   4. a silent uninstall while tarn.exe runs: programs, shortcuts, uninstall key and Run values go,
#      config.ini and user.ini stay;
#   5. 0.9.0 installed again; its update.exe, against devserver serving the release's update
#      folder, replaces tarn.exe in the user's own folder and starts the new one;
#   6. a silent uninstall leaves a machine-wide Run value that starts another copy;
#   7. by hand (keys through xdotool): install with "run Nimbo now", uninstall removing the settings.
# Runs on its own (NIMBO_BUILD as for the other scripts) or as a step of scripts/test.sh.
# The caller's prefix (scripts/test.sh) is not this test's to stop.
unset WINEPREFIX
source "$(dirname "$0")/../../scripts/common.sh"
trap nimbo_cleanup EXIT
started=$(date +%s)

test_key="$NIMBO_ROOT/tests/fixtures/update-test-key.pem"
if [ -z "${NIMBO_UPDATE_PUBLIC_KEY:-}" ]; then
  NIMBO_UPDATE_PUBLIC_KEY=$(/usr/bin/python3 "$NIMBO_ROOT/scripts/update-key.py" public "$test_key")
  export NIMBO_UPDATE_PUBLIC_KEY
fi
nimbo_build_windows tarn update installer installer_probe
bin="$NIMBO_BUILD/win/bin"
version=$(head -n 1 "$NIMBO_ROOT/VERSION")

work="$NIMBO_BUILD/installer-test"
rm -rf "$work"
mkdir -p "$work/home"

failures=0
expect() {
  local what=$1
  shift
  if "$@"; then printf '  ok    %s\n' "$what"; else printf '  FAIL  %s\n' "$what"; failures=$((failures + 1)); fi
}
# The attribute of the manifest's entry element (the root's first child), as the updater reads it.
manifest_attr() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import re, sys, xml.etree.ElementTree as ET
data = re.sub(rb'^<\?xml[^>]*\?>', b'', open(sys.argv[1], 'rb').read())
print(ET.fromstring(data)[0].get(sys.argv[2], ''))
PY
}
attr_is() { [ "$(manifest_attr "$1" "$2" 2>/dev/null)" = "$3" ]; }
gone() { [ ! -e "$1" ]; }
# wait_until SECONDS COMMAND...: true as soon as COMMAND is.
wait_until() {
  local deadline=$(($(date +%s) + $1))
  shift
  until "$@"; do
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}
not_running() { ! kill -0 "$1" 2>/dev/null; }

nimbo_log "release with the test key"
NIMBO_RELEASE_BUILD=$NIMBO_BUILD bash "$NIMBO_ROOT/scripts/release.sh" "$test_key" "$work/release" >"$work/release.log" 2>&1 ||
  { cat "$work/release.log"; exit 1; }
release="$work/release"
expect "the release holds the installer" test -f "$release/NimboSetup-$version.exe"
expect "the release's update holds the built tarn.exe" cmp -s "$release/update/tarn.exe" "$bin/tarn.exe"
expect "the release's manifest names version $version" attr_is "$release/update/gengxin.xml" Ver "$version"
expect "the release's manifest names tarn.exe" attr_is "$release/update/gengxin.xml" Name tarn.exe
expect "the release's manifest gives the file's size" attr_is "$release/update/gengxin.xml" Size "$(stat -c %s "$release/update/tarn.exe")"
expect "the release's manifest gives the file's SHA-256" attr_is "$release/update/gengxin.xml" Sha256 \
  "$(sha256sum "$release/update/tarn.exe" | cut -d ' ' -f 1)"
expect "the release's checksums hold" bash -c "cd '$release' && sha256sum --quiet -c SHA256SUMS"
expect "the release does not print the private key" \
  bash -c "! grep -qF \"\$(sed -n 2p '$test_key')\" '$work/release.log'"
# Refusals come before any build, with exit code 2, and leave the folder as it was.
mkdir -p "$work/keys" "$work/used"
touch "$work/used/x"
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out "$work/keys/rsa.pem" 2>/dev/null
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-384 -out "$work/keys/p384.pem" 2>/dev/null
refused() {
  local rc=0
  env -u NIMBO_RELEASE_KEY bash "$NIMBO_ROOT/scripts/release.sh" "$@" >"$work/refusal.log" 2>&1 || rc=$?
  [ "$rc" = 2 ] && [ ! -e "$work/out" ] && [ -f "$work/used/x" ] && [ "$(ls "$work/used")" = x ]
}
expect "the release refuses to run without a key" refused
expect "the release refuses a key that is not there" refused "$work/keys/none.pem" "$work/out"
expect "the release refuses an RSA key" refused "$work/keys/rsa.pem" "$work/out"
expect "the release refuses a P-384 key" refused "$work/keys/p384.pem" "$work/out"
expect "the release refuses a folder that already holds files" refused "$test_key" "$work/used"

# The older version: the same programs with a marker, so that its tarn.exe can be told apart, and
# with 0.9.0 in tarn.exe's version resource, which is what the updater compares the release with.
mkdir -p "$work/old"
cp "$bin/tarn.exe" "$bin/update.exe" "$work/old/"
/usr/bin/python3 "$NIMBO_ROOT/tests/e2e/set_exe_version.py" "$work/old/tarn.exe" 0.9.0
printf 'NIMBO-INSTALLER-TEST-0.9.0' >>"$work/old/tarn.exe"
makensis -V2 -WX -DVERSION=0.9.0 -DVIVERSION=0.9.0.0 -DBINDIR="$work/old" \
  -DOUTFILE="$work/NimboSetup-0.9.0.exe" "$NIMBO_ROOT/installer/nimbo.nsi"

nimbo_log "fresh Wine prefix for the installer"
# Its own home too: Wine links the prefix's desktop to the home folder and writes menu entries there.
export HOME="$work/home"
export NIMBO_WINEPREFIX="$work/prefix"
nimbo_display_works || nimbo_start_xvfb
nimbo_wine_start
export WINEDLLOVERRIDES="mshtml=;winemenubuilder.exe=d"
export NIMBO_SERVER_ROOT=http://127.0.0.1:9

"$WINE" cmd /c 'echo %LOCALAPPDATA%\Nimbo' >"$work/instdir.txt" 2>/dev/null </dev/null
inst_win=$(tr -d '\r\n' <"$work/instdir.txt")
"$WINE" winepath -u "$inst_win" >"$work/instdir-unix.txt" 2>/dev/null </dev/null
inst=$(tr -d '\r\n' <"$work/instdir-unix.txt")
inst=${inst%/}
user_dir=${inst%/AppData/Local/Nimbo}
start_menu="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Nimbo.lnk"
desktop="$user_dir/Desktop/Nimbo.lnk"
uninst_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Nimbo'
run_key='Software\Microsoft\Windows\CurrentVersion\Run'
[ -n "$inst_win" ] && [ -n "$inst" ] || { echo "cannot find the local application data folder" >&2; exit 1; }

wine_run() { "$WINE" "$@" >>"$work/wine.log" 2>&1 </dev/null; }
install() { wine_run "$1" /S; }
bar_shown() { wine_run "$bin/installer_probe.exe" bar "$inst_win\\tarn.exe"; }
tarn_stopped() { ! wine_run "$bin/installer_probe.exe" running "$inst_win\\tarn.exe"; }
start_tarn() {
  "$WINE" "$inst_win\\tarn.exe" >>"$work/tarn.log" 2>&1 </dev/null &
  tarn_pid=$!
}
uninstall() {
  # The uninstaller copies itself away and runs from there; its own file goes last.
  wine_run "$inst_win\\uninst.exe" /S && wait_until 60 gone "$inst/uninst.exe"
}
reg_value() { wine_run reg query "$1" /v "$2"; }
no_reg_value() { ! reg_value "$@"; }
# reg_data KEY NAME: the value's data (as "reg query" shows it) in $value, false when it is missing.
reg_data() {
  "$WINE" reg query "$1" /v "$2" >"$work/reg.txt" 2>/dev/null </dev/null || return 1
  value=$(awk -v name="$2" '{ sub(/\r$/, "") } $1 == name { sub(/^ +[^ ]+ +REG_[A-Z_]+ +/, ""); print; exit }' "$work/reg.txt")
}
reg_value_is() { reg_data "$1" "$2" && [ "$value" = "$3" ]; }
set_run_value() { wine_run reg add "$1\\$run_key" /v tarn /t REG_SZ /d "$2" /f; }

nimbo_log "install 0.9.0 into the fresh prefix"
expect "the silent install ends with 0" install "$work/NimboSetup-0.9.0.exe"
expect "tarn.exe is installed" cmp -s "$inst/tarn.exe" "$work/old/tarn.exe"
expect "update.exe is installed" cmp -s "$inst/update.exe" "$bin/update.exe"
expect "the local manifest records 0.9.0" attr_is "$inst/gengxin.xml" Ver 0.9.0
expect "the local manifest names tarn.exe" attr_is "$inst/gengxin.xml" Name tarn.exe
expect "the Start-menu shortcut exists" test -f "$start_menu"
expect "the desktop shortcut exists (chosen by default)" test -f "$desktop"
start_tarn
old_tarn=$tarn_pid
expect "the installed tarn.exe shows its bar" bar_shown

nimbo_log "upgrade to $version while tarn.exe runs and update.exe is downloading"
printf '[config]\r\nautorun=1\r\nmessage=0\r\n' >"$inst/config.ini"
printf '[config]\r\nuid=12345\r\nsina_token=t0ken\r\nsina_secret=s3cret\r\n' >"$inst/user.ini"
cp "$inst/config.ini" "$inst/user.ini" "$work/"
rm -f "$desktop"  # the user took the desktop shortcut away: the upgrade must not bring it back
nimbo_start_devserver "$release"
# The updater's download stops after 600000 bytes and hangs there: past its first whole read
# (512 KiB), which it writes to the partial file before it waits for the next.
nimbo_devserver_control POST faults '{"path": "/update/tarn.exe", "drop_after_bytes": 600000, "stall": true, "stall_seconds": 120}' >/dev/null
NIMBO_SERVER_ROOT=$NIMBO_DEVSERVER "$WINE" "$inst_win\\update.exe" >>"$work/update.log" 2>&1 </dev/null &
updating=$!
downloading() { [ "$(stat -c %s "$inst/tarn.exe.tmp" 2>/dev/null || echo 0)" -ge 524288 ]; }
expect "update.exe of 0.9.0 is downloading" wait_until 30 downloading
expect "the silent upgrade ends with 0" install "$release/NimboSetup-$version.exe"
expect "the running old tarn.exe was ended" wait_until 15 not_running "$old_tarn"
expect "the downloading update.exe was ended" wait_until 15 not_running "$updating"
nimbo_devserver_control POST faults/clear >/dev/null
expect "tarn.exe is replaced by the release's" cmp -s "$inst/tarn.exe" "$release/update/tarn.exe"
expect "update.exe is the release's" cmp -s "$inst/update.exe" "$bin/update.exe"
expect "the local manifest records $version" attr_is "$inst/gengxin.xml" Ver "$version"
expect "the local manifest still names tarn.exe" attr_is "$inst/gengxin.xml" Name tarn.exe
expect "config.ini is kept" cmp -s "$inst/config.ini" "$work/config.ini"
expect "user.ini is kept" cmp -s "$inst/user.ini" "$work/user.ini"
expect "the partial download is gone" gone "$inst/tarn.exe.tmp"
expect "the upgrade brings no desktop shortcut back" gone "$desktop"
expect "the Start-menu shortcut exists" test -f "$start_menu"
expect "uninstall key: display name" reg_value_is "$uninst_key" DisplayName Nimbo
expect "uninstall key: version" reg_value_is "$uninst_key" DisplayVersion "$version"
expect "uninstall key: publisher" reg_value_is "$uninst_key" Publisher Nimbo
expect "uninstall key: icon" reg_value_is "$uninst_key" DisplayIcon "$inst_win\\tarn.exe"
expect "uninstall key: uninstaller" reg_value_is "$uninst_key" UninstallString "\"$inst_win\\uninst.exe\""
expect "uninstall key: quiet uninstaller" reg_value_is "$uninst_key" QuietUninstallString "\"$inst_win\\uninst.exe\" /S"
# The folder's size in KB, give or take what rounding per file makes.
size_in_kb() {
  local kb=$(($(du -bc "$inst"/* | tail -n 1 | cut -f 1) / 1024))
  reg_data "$uninst_key" EstimatedSize && [ $((value)) -ge $((kb - 8)) ] && [ $((value)) -le $((kb + 8)) ]
}
expect "uninstall key: size in KB" size_in_kb
start_tarn
expect "the upgraded tarn.exe shows its bar" bar_shown

nimbo_log "silent uninstall while tarn.exe runs"
set_run_value HKCU "\"$inst_win\\tarn.exe\""
set_run_value HKLM "$inst_win\\tarn.exe"
expect "the Run values are in place before" reg_value "HKLM\\$run_key" tarn
# What an interrupted update leaves behind.
printf 'partial' >"$inst/tarn.exe.tmp"
printf '<update/>' >"$inst/gengxin.xml.new"
printf 'old' >"$inst/tarn.exe.old"
printf '[update]\r\nversion=9.9\r\ntries=1\r\n' >"$inst/update-failed.ini"
printf '[config]\r\n' >"$inst/config.ini.new"
expect "the silent uninstall finishes" uninstall
expect "the running tarn.exe was ended" wait_until 15 not_running "$tarn_pid"
for f in tarn.exe update.exe gengxin.xml uninst.exe tarn.exe.tmp gengxin.xml.new tarn.exe.old update-failed.ini \
  config.ini.new; do expect "$f is removed" gone "$inst/$f"; done
expect "the Start-menu shortcut is removed" gone "$start_menu"
expect "the uninstall key is removed" no_reg_value "$uninst_key" DisplayName
expect "the user's Run value is removed" no_reg_value "HKCU\\$run_key" tarn
expect "the machine's Run value is removed" no_reg_value "HKLM\\$run_key" tarn
expect "config.ini is kept" cmp -s "$inst/config.ini" "$work/config.ini"
expect "user.ini is kept" cmp -s "$inst/user.ini" "$work/user.ini"

nimbo_log "0.9.0 again, updated by its own update.exe from the release's update folder"
expect "the silent install over the kept settings ends with 0" install "$work/NimboSetup-0.9.0.exe"
expect "the desktop shortcut is back on a fresh install" test -f "$desktop"
NIMBO_SERVER_ROOT=$NIMBO_DEVSERVER timeout 120 "$WINE" "$inst_win\\update.exe" >>"$work/update.log" 2>&1 </dev/null &&
  update_rc=0 || update_rc=$?
expect "update.exe says it installed the update (exit code 0, was $update_rc)" test "$update_rc" = 0
# Wine grants every program every right; what keeps Windows from asking for elevation is the
# level each program's manifest asks for.
as_invoker() { grep -aq 'requestedExecutionLevel level="asInvoker"' "$1"; }
for f in "$inst/update.exe" "$inst/tarn.exe" "$release/NimboSetup-$version.exe"; do
  expect "$(basename "$f") asks to run with the user's own rights" as_invoker "$f"
done
expect "tarn.exe is replaced by the release's" cmp -s "$inst/tarn.exe" "$release/update/tarn.exe"
for a in Ver Name Size Sha256 Sig; do
  expect "the local manifest has the release's $a" attr_is "$inst/gengxin.xml" $a "$(manifest_attr "$release/update/gengxin.xml" $a)"
done
expect "no partial download is left" gone "$inst/tarn.exe.tmp"
expect "the updated tarn.exe was started and shows its bar" bar_shown
expect "config.ini is kept" cmp -s "$inst/config.ini" "$work/config.ini"

nimbo_log "silent uninstall with a machine-wide Run value of another copy"
set_run_value HKCU "$inst_win\\tarn.exe"
set_run_value HKLM 'C:\Other\Nimbo\tarn.exe'
expect "the silent uninstall finishes" uninstall
expect "the tarn.exe started by the updater was ended" wait_until 15 tarn_stopped
expect "the user's Run value is removed" no_reg_value "HKCU\\$run_key" tarn
expect "the other copy's machine-wide Run value stays" reg_value_is "HKLM\\$run_key" tarn 'C:\Other\Nimbo\tarn.exe'

nimbo_log "by hand: install with the defaults and run Nimbo at the end"
# Keys go to the window in front; a key pressed before its page is there is lost, so each one is
# pressed again until what it does has happened.
press_in() {
  local w
  w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
  [ -n "$w" ] && xdotool windowfocus --sync "$w" key "$2" 2>/dev/null
}
window_named() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
"$WINE" "$release/NimboSetup-$version.exe" >>"$work/wine.log" 2>&1 </dev/null &
setup_pid=$!
expect "the installer's window speaks Simplified Chinese (Nimbo 安装)" wait_until 30 window_named 'Nimbo 安装'
next_page() { press_in 'Nimbo 安装' Return; sleep 0.5; test -f "$inst/uninst.exe"; }
finish() { press_in 'Nimbo 安装' Return; sleep 0.5; not_running "$setup_pid"; }
expect "welcome and components pages lead to the installation" wait_until 30 next_page
expect "the finish page ends the installer" wait_until 30 finish
expect "\"run Nimbo now\" (ticked by default) started tarn.exe, which shows its bar" bar_shown
expect "the desktop shortcut exists" test -f "$desktop"

nimbo_log "by hand: uninstall and say no to keeping the settings"
wine_run "$inst_win\\uninst.exe"
expect "the uninstaller's window speaks Simplified Chinese (Nimbo 卸载)" wait_until 30 window_named 'Nimbo 卸载'
# The question whether to keep the settings is a second window of that name, in front.
asked() { [ "$(xdotool search --onlyvisible --name 'Nimbo 卸载' 2>/dev/null | wc -l)" -ge 2 ]; }
# Return on the question would answer yes, so it is pressed again only while no question is there.
confirm() { asked || { press_in 'Nimbo 卸载' Return && wait_until 5 asked; }; }
expect "the confirm page leads to the question about the settings" wait_until 30 confirm
say_no() { xdotool key n; sleep 0.5; gone "$inst/config.ini"; }
expect "answering no removes config.ini" wait_until 15 say_no
expect "user.ini is removed too" gone "$inst/user.ini"
close_uninstaller() { press_in 'Nimbo 卸载' Return; sleep 0.5; ! window_named 'Nimbo 卸载'; }
expect "the finish page closes the uninstaller" wait_until 30 close_uninstaller
expect "the install folder is gone" gone "$inst"
expect "tarn.exe was ended" wait_until 15 tarn_stopped

nimbo_log "installer test: $failures failed, $(( $(date +%s) - started )) s"
[ "$failures" = 0 ]
