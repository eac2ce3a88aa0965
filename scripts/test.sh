#!/usr/bin/env bash
# Builds the host with warnings as errors, checks the formatting, and runs every test: headless
# unit tests, end-to-end tests of the real host on virtual displays, the same again on
# sanitizer builds, and each fuzzer for a short fixed time. HOST_QUICK=1 skips the sanitizer
# builds and the fuzzers. Every stage runs even when an earlier one failed; the last line
# counts the tests passed and failed over all of them, and the status is non-zero if any failed.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/test-results.sh
scripts/install-deps.sh test
scripts/check-format.sh
scripts/build.sh

HOST_TEST_RESULTS=$(mktemp)
export HOST_TEST_RESULTS
trap 'rm -f "$HOST_TEST_RESULTS"' EXIT
status=0
failures() { awk '{ n += $2 } END { print n + 0 }' "$HOST_TEST_RESULTS"; }

# A stage that fails before its tests report (a sanitizer or fuzzer build that breaks) counts
# as one failed test of its own.
stage() {
  local before what=$1
  [ "$1" != run_ctest ] || what=$2
  before=$(failures)
  if ! "$@"; then
    status=1
    if [ "$(failures)" = "$before" ]; then record_results 0 1 "$what"; fi
  fi
}

stage run_ctest "unit and end-to-end tests" --test-dir build --output-on-failure -j"${HOST_TEST_JOBS:-8}" "$@"
if [ "${HOST_QUICK:-0}" != 1 ]; then
  stage scripts/sanitize.sh
  stage scripts/fuzz.sh
fi

read -r passed failed < <(awk '{ p += $1; f += $2 } END { print p + 0, f + 0 }' "$HOST_TEST_RESULTS")
where=$(awk '$2 > 0 { $1 = $2 = ""; sub(/^ +/, ""); printf "%s%s", sep, $0; sep = ", " }' "$HOST_TEST_RESULTS")
[ "$failed" = 0 ] || status=1
echo "Tests: $passed passed, $failed failed${where:+ (in: $where)}"
exit $status
