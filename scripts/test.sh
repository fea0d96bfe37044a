#!/usr/bin/env bash
# Installs what is missing, builds both builds and runs every test:
#   1. portable unit tests, native, with AddressSanitizer and UndefinedBehaviorSanitizer;
#   2. the Windows build: the same unit tests and the Win32 tests under Wine on a private Xvfb;
#      then the installer and the release, in a Wine prefix of their own;
#   3. the fuzz targets for a bounded time (NIMBO_FUZZ_SECONDS for the XML document, 60 by default,
#      half of it for the service's answers, a third each for the update entry and the download's
#      length headers);
#   4. the benchmark is built (not run: scripts/bench.sh runs it).
# The Windows tests talk to devserver on 127.0.0.1; updates are signed with the throwaway key in
# tests/fixtures, whose public half the test build of update.exe carries.
source "$(dirname "$0")/common.sh"
trap nimbo_cleanup EXIT
started=$(date +%s)

nimbo_need_packages "${NIMBO_NATIVE_PACKAGES[@]}" "${NIMBO_WINDOWS_PACKAGES[@]}"

nimbo_log "native build with sanitizers in $NIMBO_BUILD/native"
cmake -G Ninja -S "$NIMBO_ROOT" -B "$NIMBO_BUILD/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBO_SANITIZE=ON \
  -DNIMBO_BENCH=ON >/dev/null
ninja -C "$NIMBO_BUILD/native"
(cd "$NIMBO_BUILD/native" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure --no-tests=error --timeout 600)

nimbo_log "devserver's own tests"
/usr/bin/python3 -m unittest discover -s "$NIMBO_ROOT/devserver" -p 'test_*.py'

test_key="$NIMBO_ROOT/tests/fixtures/update-test-key.pem"
NIMBO_UPDATE_PUBLIC_KEY=$(/usr/bin/python3 "$NIMBO_ROOT/scripts/update-key.py" public "$test_key")
export NIMBO_UPDATE_PUBLIC_KEY
nimbo_build_windows

# What devserver publishes: version 2.0 of tarn.exe (the built one, whose version resource says
# 1.0.0, made to say 2.0 and with a marker appended, so the installed file can be told apart),
# signed with the test key. The hostile update tests publish their own folders beside it
# (devserver's update/publish), signed with the same key or a throwaway one.
www="$NIMBO_BUILD/win/devserver-www"
rm -rf "$www" && mkdir -p "$www/update"
echo '<html>ping</html>' >"$www/tongji.html"
cp "$NIMBO_BUILD/win/bin/tarn.exe" "$NIMBO_BUILD/win/tarn-2.0.exe"
/usr/bin/python3 "$NIMBO_ROOT/tests/e2e/set_exe_version.py" "$NIMBO_BUILD/win/tarn-2.0.exe" 2.0
printf 'NIMBO-E2E-VERSION-2.0' >>"$NIMBO_BUILD/win/tarn-2.0.exe"
bash "$NIMBO_ROOT/scripts/publish-update.sh" "$NIMBO_BUILD/win/tarn-2.0.exe" 2.0 "$test_key" "$www/update" >/dev/null
export NIMBO_PUBLISHED_TARN="$NIMBO_BUILD/win/tarn-2.0.exe" NIMBO_UPDATE_KEY_PEM="$test_key"
nimbo_start_devserver "$www"
export NIMBO_DEVSERVER_ROOT="$www"
# Programs started by a test reach only what the test points them at: by default a closed port.
export NIMBO_SERVER_ROOT=http://127.0.0.1:9

nimbo_start_xvfb
nimbo_wine_start
(cd "$NIMBO_BUILD/win" && ctest --output-on-failure --no-tests=error --timeout 600)

nimbo_log "installer and release under Wine, in a fresh prefix"
NIMBO_BUILD="$NIMBO_BUILD" bash "$NIMBO_ROOT/tests/e2e/installer_test.sh"

# fuzz TARGET SECONDS CORPUS: a bounded libFuzzer run; the failing input is kept in the build.
fuzz() {
  local target=$1 seconds=$2 corpus=$3 log="$NIMBO_BUILD/fuzz/$1.log"
  nimbo_log "fuzzing with $target for $seconds s"
  mkdir -p "$NIMBO_BUILD/fuzz/corpus-$target"
  if ! "$NIMBO_BUILD/fuzz/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -dict="$NIMBO_ROOT/tests/fuzz/xml.dict" -artifact_prefix="$NIMBO_BUILD/fuzz/$target-" \
    "$NIMBO_BUILD/fuzz/corpus-$target" "$corpus" >"$log" 2>&1; then
    tail -60 "$log"
    echo "the fuzz target $target failed; the input is in $NIMBO_BUILD/fuzz/" >&2
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
}
CC=clang CXX=clang++ cmake -G Ninja -S "$NIMBO_ROOT" -B "$NIMBO_BUILD/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNIMBO_FUZZ=ON -DNIMBO_SANITIZE=ON -DNIMBO_TESTS=OFF >/dev/null
ninja -C "$NIMBO_BUILD/fuzz" xml_document_fuzz weibo_answers_fuzz update_entry_fuzz content_range_fuzz base64_fuzz \
  web_address_fuzz
fuzz xml_document_fuzz "${NIMBO_FUZZ_SECONDS:-60}" "$NIMBO_ROOT/tests/fuzz/corpus/xml"
fuzz weibo_answers_fuzz "$(( (${NIMBO_FUZZ_SECONDS:-60} + 1) / 2 ))" "$NIMBO_ROOT/tests/fuzz/corpus/weibo"
# The update manifest's entry and the download's length headers: a third of the time each.
fuzz update_entry_fuzz "$(( (${NIMBO_FUZZ_SECONDS:-60} + 2) / 3 ))" "$NIMBO_ROOT/tests/fuzz/corpus/update"
fuzz content_range_fuzz "$(( (${NIMBO_FUZZ_SECONDS:-60} + 2) / 3 ))" "$NIMBO_ROOT/tests/fuzz/corpus/content_range"
# Base64, and the addresses pages and answers put together (web-address check, navigation rule,
# login hand-off, settings line): a third of the time each.
fuzz base64_fuzz "$(( (${NIMBO_FUZZ_SECONDS:-60} + 2) / 3 ))" "$NIMBO_ROOT/tests/fuzz/corpus/base64"
fuzz web_address_fuzz "$(( (${NIMBO_FUZZ_SECONDS:-60} + 2) / 3 ))" "$NIMBO_ROOT/tests/fuzz/corpus/web"

nimbo_log "all tests passed in $(( $(date +%s) - started )) s"
