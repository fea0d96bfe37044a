# Shared by the project's scripts: package installation, builds, the Wine prefix and a display.
# Sourced, not run. Everything it starts is stopped by nimbo_cleanup (set as an EXIT trap).
set -euo pipefail

NIMBO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
NIMBO_BUILD=${NIMBO_BUILD:-$NIMBO_ROOT/build}
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
NIMBO_XVFB_PID=""
NIMBO_DEVSERVER_PID=""

nimbo_log() { printf '\n== %s\n' "$*"; }

nimbo_as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages that are not there yet (nothing is fetched when all are present).
nimbo_need_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    nimbo_log "installing ${missing[*]}"
    nimbo_as_root apt-get update -qq
    nimbo_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

NIMBO_WINDOWS_PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix wine64 xvfb xdotool imagemagick x11-utils nsis)
# A Chinese font for the programs' texts under Wine, and what scripts/artwork.py draws with.
NIMBO_WINDOWS_PACKAGES+=(fonts-wqy-microhei)
NIMBO_ART_PACKAGES=(python3-pil fonts-wqy-microhei)
NIMBO_NATIVE_PACKAGES=(cmake ninja-build g++ clang libclang-rt-14-dev googletest libpugixml-dev libssl-dev python3-oauthlib openssl)

# nimbo_build_windows [targets...]: everything when no target is named.
nimbo_build_windows() {
  nimbo_log "Windows build (MinGW-w64) in $NIMBO_BUILD/win"
  cmake -G Ninja -S "$NIMBO_ROOT" -B "$NIMBO_BUILD/win" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$NIMBO_ROOT/cmake/mingw-w64.cmake" \
    -DNIMBO_UPDATE_PUBLIC_KEY="${NIMBO_UPDATE_PUBLIC_KEY:-}" >/dev/null
  ninja -C "$NIMBO_BUILD/win" "$@"
}

# A Wine prefix of the build's own, prepared once: no crash dialog, no 2-second wait per destroyed
# top-level window without a window manager.
nimbo_wine_prefix() {
  export WINEPREFIX="${NIMBO_WINEPREFIX:-$NIMBO_BUILD/win/wineprefix}" WINEDEBUG=-all WINEDLLOVERRIDES="mshtml="
  if [ ! -f "$WINEPREFIX/.nimbo-ready" ]; then
    nimbo_log "preparing the Wine prefix $WINEPREFIX"
    rm -rf "$WINEPREFIX"
    timeout 300 "$WINE" wineboot -i >/dev/null 2>&1 || true
    timeout 120 "$WINESERVER" -w || true
    timeout 60 "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    timeout 60 "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    timeout 120 "$WINESERVER" -w || true
    touch "$WINEPREFIX/.nimbo-ready"
  fi
  # Wine has no Chinese font of its own: the Chinese face the programs ask for, and the face GDI+
  # takes for its generic sans serif, are drawn with WenQuanYi Micro Hei (fonts-wqy-microhei).
  if [ ! -f "$WINEPREFIX/.nimbo-fonts" ]; then
    # A UTF-16 .reg file: names given on the command line would pass through the locale.
    local face reg="$WINEPREFIX/nimbo-fonts.reg"
    {
      printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
      for face in SimSun 宋体 "Microsoft Sans Serif"; do
        printf '"%s"="WenQuanYi Micro Hei"\r\n' "$face"
      done
    } | iconv -f UTF-8 -t UTF-16 >"$reg"
    timeout 60 "$WINE" regedit /S "$reg" >/dev/null 2>&1 || true
    timeout 120 "$WINESERVER" -w || true
    touch "$WINEPREFIX/.nimbo-fonts"
  fi
}

# Keeps one wineserver for the whole run and starts Wine's background services now, with their
# output on /dev/null: services started by a test would inherit the test's output pipe and keep
# it open, so the runner would wait for them until its time-out.
nimbo_wine_start() {
  nimbo_wine_prefix
  "$WINESERVER" -p
  timeout 120 "$WINE" cmd /c exit >/dev/null 2>&1 </dev/null || true
}

# Starts a private Xvfb on a free display number and exports DISPLAY.
nimbo_start_xvfb() {
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  NIMBO_XVFB_PID=$!
  export DISPLAY=":$n"
  local i
  for i in $(seq 1 100); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "Xvfb did not start on :$n" >&2
  return 1
}

# nimbo_start_devserver ROOT: the test server on a free port of 127.0.0.1, serving ROOT;
# exports NIMBO_DEVSERVER, its address.
# nimbo_devserver_control METHOD PATH [BODY]: a call of devserver's control interface
# ($NIMBO_DEVSERVER/_control/PATH); prints the answer. Python, which devserver needs anyway.
nimbo_devserver_control() {
  /usr/bin/python3 - "$1" "$NIMBO_DEVSERVER/_control/$2" "${3:-}" <<'PY'
import sys, urllib.request
method, url, body = sys.argv[1], sys.argv[2], sys.argv[3]
data = body.encode() if method == "POST" else None
print(urllib.request.urlopen(urllib.request.Request(url, method=method, data=data), timeout=10).read().decode())
PY
}

nimbo_start_devserver() {
  local root=$1 fifo line
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  /usr/bin/python3 "$NIMBO_ROOT/devserver/devserver.py" --port 0 --root "$root" >"$fifo" &
  NIMBO_DEVSERVER_PID=$!
  read -r -t 30 line <"$fifo" || true
  rm -f "$fifo"
  case "$line" in
    PORT\ *) ;;
    *) echo "devserver did not start" >&2; return 1 ;;
  esac
  export NIMBO_DEVSERVER="http://127.0.0.1:${line#PORT }"
}

nimbo_display_works() {
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}

nimbo_cleanup() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "${WINEPREFIX:-}" ]; then timeout 30 "$WINESERVER" -k >/dev/null 2>&1 || true; fi
  if [ -n "$NIMBO_XVFB_PID" ]; then kill "$NIMBO_XVFB_PID" >/dev/null 2>&1 || true; fi
  if [ -n "$NIMBO_DEVSERVER_PID" ]; then kill "$NIMBO_DEVSERVER_PID" >/dev/null 2>&1 || true; fi
}
