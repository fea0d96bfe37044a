#!/usr/bin/env bash
# Installs what is missing, builds both builds and runs every test:
#   1. portable unit tests, native, with AddressSanitizer and UndefinedBehaviorSanitizer;
#   2. the Windows build: the same unit tests and the Win32 tests under Wine on a private Xvfb;
#   3. the XML fuzz target for a bounded time (NIMBO_FUZZ_SECONDS, 60 by default);
#   4. the benchmark is built (not run: scripts/bench.sh runs it).
source "$(dirname "$0")/common.sh"
trap nimbo_cleanup EXIT
started=$(date +%s)

nimbo_need_packages "${NIMBO_NATIVE_PACKAGES[@]}" "${NIMBO_WINDOWS_PACKAGES[@]}"

nimbo_log "native build with sanitizers in $NIMBO_BUILD/native"
cmake -G Ninja -S "$NIMBO_ROOT" -B "$NIMBO_BUILD/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBO_SANITIZE=ON \
  -DNIMBO_BENCH=ON >/dev/null
ninja -C "$NIMBO_BUILD/native"
(cd "$NIMBO_BUILD/native" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure --no-tests=error --timeout 600)

nimbo_build_windows
nimbo_start_xvfb
nimbo_wine_start
(cd "$NIMBO_BUILD/win" && ctest --output-on-failure --no-tests=error --timeout 600)

nimbo_log "fuzzing the XML document for ${NIMBO_FUZZ_SECONDS:-60} s"
CC=clang CXX=clang++ cmake -G Ninja -S "$NIMBO_ROOT" -B "$NIMBO_BUILD/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNIMBO_FUZZ=ON -DNIMBO_SANITIZE=ON -DNIMBO_TESTS=OFF >/dev/null
ninja -C "$NIMBO_BUILD/fuzz" xml_document_fuzz
mkdir -p "$NIMBO_BUILD/fuzz/corpus-xml"
fuzz_log="$NIMBO_BUILD/fuzz/xml_document_fuzz.log"
if ! "$NIMBO_BUILD/fuzz/bin/xml_document_fuzz" -max_total_time="${NIMBO_FUZZ_SECONDS:-60}" -timeout=10 \
  -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 -dict="$NIMBO_ROOT/tests/fuzz/xml.dict" \
  -artifact_prefix="$NIMBO_BUILD/fuzz/" "$NIMBO_BUILD/fuzz/corpus-xml" "$NIMBO_ROOT/tests/fuzz/corpus/xml" \
  >"$fuzz_log" 2>&1; then
  tail -60 "$fuzz_log"
  echo "the XML fuzz target failed; the input is in $NIMBO_BUILD/fuzz/" >&2
  exit 1
fi
grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$fuzz_log" || true

nimbo_log "all tests passed in $(( $(date +%s) - started )) s"
