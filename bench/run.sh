#!/usr/bin/env bash
# Every benchmark in one run, and one table of their figures, each beside its goal, saying
# whether it holds. Benchmarks are not tests: a goal that does not hold fails nothing; the exit
# status is 0 unless a benchmark script itself failed.
# usage: bench/run.sh [--soak MINUTES] [--runs N] [--only NAMES]
#   --soak MINUTES  also the signed-in soak of tarn (bench/shell/soak_bench.sh) for that long;
#                   without it the soak's figures say "not measured" (a useful soak takes 20 min
#                   or more)
#   --runs N        start-up runs of bench/shell/startup_bench.sh (default 5)
#   --only NAMES    a comma-separated subset of: xml, update, startup, soak
# Each script's whole output goes to $NIMBO_BUILD/bench-logs/NAME.log; the figures are its lines
# "FIGURE <key> <value>".
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
soak_minutes=0
runs=5
only="xml,update,startup,soak"
while [ $# -gt 0 ]; do
  case "$1" in
    --soak) soak_minutes=${2:?--soak needs minutes}; shift 2 ;;
    --runs) runs=${2:?--runs needs a number}; shift 2 ;;
    --only) only=${2:?--only needs names}; shift 2 ;;
    -h | --help) sed -n '2,12p' "$0"; exit 0 ;;
    *) echo "bench/run.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done
case "$soak_minutes" in '' | *[!0-9]*) echo "bench/run.sh: --soak takes whole minutes" >&2; exit 2 ;; esac
case "$runs" in '' | *[!0-9]* | 0) echo "bench/run.sh: --runs takes a number from 1" >&2; exit 2 ;; esac

build=${NIMBO_BUILD:-$root/build}
logs="$build/bench-logs"
mkdir -p "$logs"
wanted() { [[ ",$only," == *",$1,"* ]]; }

declare -A figure
failed=()
# run_bench NAME COMMAND...: runs one benchmark script, its output shown and kept, its figures
# collected (a later script's value of the same key wins).
run_bench() {
  local name=$1 status key value
  shift
  wanted "$name" || return 0
  echo "== $name: $*"
  NIMBO_BUILD="$build" "$@" 2>&1 | tee "$logs/$name.log"
  status=${PIPESTATUS[0]}
  [ "$status" = 0 ] || failed+=("$name (exit $status, see $logs/$name.log)")
  while read -r _ key value; do
    [[ "$value" =~ ^-?[0-9]+([.][0-9]+)?$ ]] && figure[$key]=$value
  done < <(tr -d '\r' <"$logs/$name.log" | grep -E '^FIGURE [a-z0-9_]+ ')
}

run_bench xml bash "$root/scripts/bench.sh"
run_bench update bash "$root/scripts/bench-update.sh"
run_bench startup bash "$root/bench/shell/startup_bench.sh" "$runs"
if [ "$soak_minutes" -gt 0 ]; then run_bench soak bash "$root/bench/shell/soak_bench.sh" "$soak_minutes"; fi

# The goals: key, comparison, bound, what the figure is. A bound naming another key compares
# with that figure ("startup_ready_ref_ms": not worse than the reference; 0 there means unknown).
goals=(
  "xml_1mb_ratio <= 2 XML 1 MB, load + reads, ours / pugixml"
  "xml_50mb_ratio <= 2 XML 50 MB, ours / pugixml"
  "xml_deep_ratio <= 3 XML 16 MB deep, ours / pugixml"
  "xml_flat_ratio <= 3 XML 16 MB flat, ours / pugixml"
  "xml_cdata_ratio <= 3 XML 16 MB CDATA, ours / pugixml"
  "xml_attrs_ratio <= 3 XML 16 MB attributes, ours / pugixml"
  "update_10mb_ratio >= 0.9 update download 10 MB, ours / curl throughput"
  "update_200mb_ratio >= 0.9 update download 200 MB, ours / curl throughput"
  "update_peak_delta_mb <= 1 update peak memory, 200 MB minus 10 MB (MB)"
  "startup_ratio <= 1.3 tarn start-up / minimal window"
  "startup_ready_ms <= startup_ready_ref_ms tarn fully ready (ms)"
  "memory_ratio <= 1.6 tarn idle resident set / minimal window"
  "idle_cpu_pct < 0.5 tarn idle CPU (% of a core)"
  "first_hover_mb <= 2 tarn signed in: cost of the first hover (MB)"
  "drift_mb_per_hour <= 0.2 tarn signed in: memory drift (MB per hour)"
  "threads_end <= threads_start tarn signed in: threads at the end of the soak"
)
holds() {  # holds VALUE OP BOUND
  awk -v v="$1" -v op="$2" -v b="$3" 'BEGIN {
    ok = (op == "<=") ? v <= b : (op == ">=") ? v >= b : (op == "<") ? v < b : (op == ">") ? v > b : 0
    exit ok ? 0 : 1 }'
}

echo
printf '%-22s %10s  %-32s %-14s  %s\n' figure value goal verdict what
printf '%-22s %10s  %-32s %-14s  %s\n' ------ ----- ---- ------- ----
for row in "${goals[@]}"; do
  read -r key op bound what <<<"$row"
  value=${figure[$key]:-}
  goal="$op $bound"
  if [[ "$bound" =~ ^[a-z] ]]; then
    reference=${figure[$bound]:-}
    goal="$op $bound (${reference:-?})"
    if [ "$reference" = 0 ]; then reference=""; fi
    bound=$reference
  fi
  if [ -z "$value" ]; then
    verdict="not measured"
    value="-"
  elif [ -z "$bound" ]; then
    verdict="no reference"
  elif holds "$value" "$op" "$bound"; then
    verdict="holds"
  else
    verdict="does not hold"
  fi
  printf '%-22s %10s  %-32s %-14s  %s\n' "$key" "$value" "$goal" "$verdict" "$what"
done
# Figures a script printed that no goal names (a reference, a count) are shown as they are.
for key in $(printf '%s\n' "${!figure[@]}" | sort); do
  named=""
  for row in "${goals[@]}"; do
    read -r k _ b _ <<<"$row"
    { [ "$k" = "$key" ] || [ "$b" = "$key" ]; } && named=1
  done
  [ -n "$named" ] || printf '%-22s %10s  %-32s %-14s  %s\n' "$key" "${figure[$key]}" "-" "-" "(no goal)"
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo
  printf 'benchmark script failed: %s\n' "${failed[@]}"
  exit 1
fi
exit 0
