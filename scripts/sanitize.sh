#!/usr/bin/env bash
# Runs the tests on sanitizer builds: address + undefined behaviour (unit and end-to-end tests)
# and thread (the unit tests). Findings in our own code fail the run; the suppression files
# name only library frames.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/test-results.sh
jobs=${HOST_TEST_JOBS:-8}
# Every run goes ahead even when one before it failed.
status=0
sup=$PWD/tests/sanitizers

cmake -S . -B build-asan -DHOST_SANITIZE=address,undefined -DHOST_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j"$(nproc)"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$sup/ubsan.supp"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1" \
LSAN_OPTIONS="suppressions=$sup/lsan.supp:print_suppressions=0" \
  run_ctest "unit tests under address and undefined-behaviour sanitizers" --test-dir build-asan \
  --output-on-failure -j"$jobs" -L unit || status=1
# In the whole host, leaks are not checked: the toolkit's loadable modules (GIO, image loaders)
# are unloaded before the leak report, so their caches show up without a library to name and
# cannot be told from ours. Memory errors and undefined behaviour still stop the host. The tests
# labelled timing measure the window's time and the host's memory, and those labelled heavy count
# kills and calls within a time budget: the sanitizer multiplies all of these, so they run on the
# plain build only.
ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" \
  run_ctest "end-to-end tests under address and undefined-behaviour sanitizers" --test-dir build-asan \
  --output-on-failure -j"$jobs" -L e2e -LE "timing|heavy" || status=1

cmake -S . -B build-tsan -DHOST_SANITIZE=thread -DHOST_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-tsan -j"$(nproc)"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$sup/tsan.supp" \
  run_ctest "unit tests under the thread sanitizer" --test-dir build-tsan --output-on-failure -j"$jobs" -L unit ||
  status=1
exit $status
