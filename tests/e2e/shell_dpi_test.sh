#!/usr/bin/env bash
# tarn.exe on a screen scaled to 150 %: a Wine prefix of its own whose desktop is at 144 DPI
# ("LogPixels" of HKCU\Control Panel\Desktop, set before tarn starts). The bar appears at its
# 96-DPI place and size times 1.5; its pixels on the screen are the artwork's 150 % set (the
# background and the music button composed as the bar composes them), which a 96-DPI picture
# stretched 1.5 times is not; the channel label's text is drawn at the DPI's size.
# usage: shell_dpi_test.sh TARN_EXE SHELL_PROBE_EXE
# Run by ctest inside scripts/test.sh (which provides DISPLAY and devserver; the prefix is always
# this test's own); alone it starts what is missing. Screenshots in shell-dpi-e2e/shots.
tarn_exe=$(realpath "$1")
probe_exe=$(realpath "$2")
source "$(dirname "$0")/../../scripts/common.sh"
set +e
source "$(dirname "$0")/screen_steps.sh"
art="$NIMBO_ROOT/apps/tarn/art"
# The prefix of this test: the shared one stays at 96 DPI for every other test.
export NIMBO_WINEPREFIX="$(dirname "$(dirname "$tarn_exe")")/wineprefix-144"
unset WINEPREFIX
trap 'screen_cleanup' EXIT
screen_setup shell-dpi-e2e
timeout 60 "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
logpixels=$(timeout 60 "$WINE" reg query 'HKCU\Control Panel\Desktop' /v LogPixels 2>/dev/null | tr -d '\r' |
  awk '$1 == "LogPixels" {print $3}')

cp "$tarn_exe" "$work/run/tarn.exe"
mouse 640 900
NIMBO_SERVER_ROOT="$NIMBO_DEVSERVER" NIMBO_CHANNEL_ROOT="$NIMBO_DEVSERVER" \
  timeout 300 "$WINE" "$work/run/tarn.exe" >"$work/tarn.out" 2>&1 &
tarn_pid=$!

echo "shell at 144 DPI (LogPixels $logpixels)"
expect "the prefix's desktop is at 144 DPI" test "$logpixels" = "0x90"
expect "the bar appears" until_true 20 visible Nimbo
bar=$(window_id Nimbo)
[ -n "$bar" ] || { echo "no bar: giving up"; exit 1; }
# 0,75 64 x 571 at 96 DPI.
expect "at the left edge, 0,113, 96 x 857" test "$(geometry "$bar")" = "0 113 96 857"
sleep 0.5  # composed and on the screen; the bar slides away only after 3 s
shot bar
# compare_art SHOT: the bar's music button on the screen (with the background under it and the
# top of the video button, which overlaps it) against the 150 % set composed over black (the
# screen under a layered window), and against the 96-DPI pictures stretched 1.5 times; prints
# "<share like the set> <share like the stretched>" (percent of pixels within 3 in every colour).
compare_art() {
  /usr/bin/python3 - "$1" "$art" <<'PY'
import sys
from PIL import Image
shot, art = Image.open(sys.argv[1]).convert("RGB"), sys.argv[2]
def composed(folder, scale):
    bg = Image.open(f"{art}/{folder}bar_background.png").convert("RGBA")
    music = Image.open(f"{art}/{folder}bar_music.png").convert("RGBA")
    video = Image.open(f"{art}/{folder}bar_video.png").convert("RGBA")
    if scale != 1:
        bg = bg.resize((96, 857), Image.BICUBIC)
        music, video = music.resize((84, 84), Image.BICUBIC), video.resize((84, 84), Image.BICUBIC)
    bg.alpha_composite(music, (6, 138))  # 4,92 56 x 56 and 4,147 at 96 DPI
    bg.alpha_composite(video, (6, 221))
    black = Image.new("RGBA", bg.size, (0, 0, 0, 255))
    black.alpha_composite(bg)
    return black.convert("RGB")
def share(want):
    same = total = 0
    for y in range(138, 222):
        for x in range(6, 90):
            p, q = shot.getpixel((x, 113 + y)), want.getpixel((x, y))
            total += 1
            same += max(abs(a - b) for a, b in zip(p, q)) <= 3
    return 100 * same // total
print(share(composed("150/", 1)), share(composed("", 1.5)))
PY
}
read -r like_set like_stretched < <(compare_art "$work/shots/bar.png")
expect "the music button on the screen is the 150 % set (${like_set}% alike)" test "${like_set:-0}" -ge 98
expect "... which the 96-DPI pictures stretched are not (${like_stretched}% alike)" test "${like_stretched:-100}" -le 85
# The channel label (2,373 64 x 24 at 96 DPI) shows "当前频道" in white: its ink is as tall as
# an 18-pixel face draws it (a 12-pixel face's is at most 12).
ink=$(/usr/bin/python3 - "$work/shots/bar.png" <<'PY'
import sys
from PIL import Image
shot = Image.open(sys.argv[1]).convert("L")
rows = [y for y in range(113 + 560, 113 + 596) if any(shot.getpixel((x, y)) > 170 for x in range(3, 96))]
print(rows[-1] - rows[0] + 1 if rows else 0)
PY
)
expect "the channel label's text is drawn at the DPI's size (${ink} pixels tall)" test "${ink:-0}" -ge 14

kill "$tarn_pid" >/dev/null 2>&1
tarn_pid=""
screen_verdict "shell checks at 144 DPI"
