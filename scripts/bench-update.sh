#!/usr/bin/env bash
# The updater's download against curl, in one run, from devserver on 127.0.0.1: throughput ratio
# (updater / curl) and the updater's peak memory at 10 MB and 200 MB. Prints figures (the FIGURE
# lines last, for bench/run.sh); fails only when a download fails or comes out different. Each
# size is fetched five times by each, in turn, and the best of each counts: the machine is shared,
# and a slow moment should not decide the ratio.
source "$(dirname "$0")/common.sh"
trap nimbo_cleanup EXIT

nimbo_need_packages "${NIMBO_WINDOWS_PACKAGES[@]}" googletest python3-oauthlib curl
nimbo_build_windows update_download_bench
bench_dir="$NIMBO_BUILD/win/bench-update"
rm -rf "$bench_dir" && mkdir -p "$bench_dir/www/update" "$bench_dir/out"
for mb in 10 200; do
  head -c $((mb * 1000 * 1000)) /dev/urandom >"$bench_dir/www/update/file$mb.bin"
done
nimbo_start_devserver "$bench_dir/www"
nimbo_start_xvfb
nimbo_wine_start
cp "$NIMBO_BUILD/win/bin/update_download_bench.exe" "$bench_dir/out/"

printf '%-7s | %9s %9s | %9s %9s | %6s | %s\n' size "curl s" "curl MB/s" "ours s" "ours MB/s" ratio "our peak memory"
declare -A peak ratio
for mb in 10 200; do
  url="$NIMBO_DEVSERVER/update/file$mb.bin"
  best_curl=999999 best_ours=999999
  for rep in 1 2 3 4 5; do
    t0=$(date +%s.%N)
    curl -s -o "$bench_dir/out/curl$mb.bin" "$url"
    t=$(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
    best_curl=$(echo "$t $best_curl" | awk '{print ($1 < $2) ? $1 : $2}')
    read -r secs bytes mem < <(cd "$bench_dir/out" && "$WINE" update_download_bench.exe "$url" "ours$mb.bin" | tr -d '\r')
    best_ours=$(echo "$secs $best_ours" | awk '{print ($1 < $2) ? $1 : $2}')
    peak[$mb]=$mem
  done
  cmp -s "$bench_dir/out/curl$mb.bin" "$bench_dir/www/update/file$mb.bin" || { echo "curl's copy differs" >&2; exit 1; }
  cmp -s "$bench_dir/out/ours$mb.bin" "$bench_dir/www/update/file$mb.bin" || { echo "the updater's copy differs" >&2; exit 1; }
  awk -v mb="$mb" -v c="$best_curl" -v o="$best_ours" -v m="${peak[$mb]}" 'BEGIN {
    printf "%4d MB | %9.3f %9.1f | %9.3f %9.1f | %5.2fx | %.1f MB\n", mb, c, mb / c, o, mb / o, c / o, m / 1e6 }'
  ratio[$mb]=$(awk -v c="$best_curl" -v o="$best_ours" 'BEGIN { printf "%.3f", c / o }')
done
delta=$(awk -v a="${peak[10]}" -v b="${peak[200]}" 'BEGIN { printf "%.2f", (b - a) / 1e6 }')
printf 'peak memory at 200 MB minus at 10 MB: %s MB (goal: within 1 MB)\nthroughput goal: ratio at least 0.9\n' "$delta"
echo "FIGURE update_10mb_ratio ${ratio[10]}"
echo "FIGURE update_200mb_ratio ${ratio[200]}"
echo "FIGURE update_peak_delta_mb $delta"
