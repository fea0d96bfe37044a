#!/usr/bin/env bash
# Builds the benchmarks optimised, natively, and runs them. They print ratios against pugixml
# measured in the same run, so the figures compare across machines; nothing here fails on speed,
# only on a document that a parser refuses or reads differently from the other.
source "$(dirname "$0")/common.sh"

nimbo_need_packages cmake ninja-build g++ libpugixml-dev

cd "$NIMBO_ROOT"
cmake -G Ninja -S . -B "$NIMBO_BUILD/bench" -DCMAKE_BUILD_TYPE=Release -DNIMBO_BENCH=ON -DNIMBO_TESTS=OFF >/dev/null
ninja -C "$NIMBO_BUILD/bench" nimbo_xml_bench
"$NIMBO_BUILD/bench/bin/nimbo_xml_bench"
