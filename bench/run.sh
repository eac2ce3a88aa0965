#!/usr/bin/env bash
# Bridge round trips of the host against the bare engine channel, measured in one run on one
# virtual display, alternating, several times; prints the medians and their ratio, then the
# native side's own cost per call.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${BENCH_RUNS:-5}
build=${BUILD_DIR:-build}
cmake --build "$build" -j"$(nproc)" --target gamehost_bench bare_channel native_cost >/dev/null
export NO_AT_BRIDGE=1

xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  measure() {  # command... -> its BENCH json
    out=$(mktemp)
    "$@" >"$out" 2>&1 &
    pid=$!
    for _ in $(seq 1 600); do
      grep -q "CONSOLE LOG BENCH" "$out" && break
      kill -0 $pid 2>/dev/null || break
      sleep 0.1
    done
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
    grep -o "BENCH {.*}" "$out" | head -1 | cut -c7-
    rm -f "$out"
  }
  for i in $(seq 1 "$2"); do
    measure "$1/bench/bare_channel" bench/bundle/www/roundtrip.js
    measure "$1/bench-bundle/gamehost"
  done
' _ "$build" "$runs" | python3 bench/summarize.py
"$build/bench/native_cost"
