#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers on) and
# runs each from its seed corpus for FUZZ_SECONDS (default 30). A crash fails the run; its
# input is left in build-fuzz/crashes/ to be kept as a regression case.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/test-results.sh
seconds=${FUZZ_SECONDS:-30}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DHOST_BUILD_TESTS=OFF -DHOST_BUILD_BENCH=OFF \
  -DHOST_BUILD_FUZZERS=ON -DHOST_SANITIZE=address,undefined >/dev/null
cmake --build build-fuzz -j"$(nproc)"
mkdir -p build-fuzz/crashes
status=0
for corpus in tests/fuzz/corpus/*/; do
  name=$(basename "$corpus")
  work=$(mktemp -d)
  echo "fuzzing $name for ${seconds}s"
  if ! "build-fuzz/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix=build-fuzz/crashes/"$name"- "$work" "$corpus" 2>build-fuzz/"$name".log; then
    echo "fuzz_$name found a crash:"; tail -40 build-fuzz/"$name".log; status=1
    record_results 0 1 "fuzz_$name"
  else
    record_results 1 0 "fuzz_$name"
  fi
  grep -E "stat::number_of_executed_units" build-fuzz/"$name".log || true
  rm -rf "$work"
done
exit $status
