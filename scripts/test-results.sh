# shellcheck shell=bash
# Sourced by the test scripts. When scripts/test.sh runs them, HOST_TEST_RESULTS names a file
# that gathers one line per test run: "<passed> <failed> <what>"; on their own they gather
# nothing.

record_results() {
  if [ -n "${HOST_TEST_RESULTS:-}" ]; then echo "$1 $2 $3" >>"$HOST_TEST_RESULTS"; fi
}

# run_ctest WHAT CTEST-ARGUMENTS...: runs ctest once (no test is repeated), records how many of
# its tests passed and how many did not (failed, timed out or never ran), and returns ctest's
# status.
run_ctest() {
  local what=$1 junit status=0 passed failed
  shift
  junit=$(mktemp --suffix=.xml)
  ctest --no-tests=error "$@" --output-junit "$junit" || status=$?
  # A run that left no results counts as one failed test.
  read -r passed failed < <(python3 - "$junit" <<'PY' 2>/dev/null || echo "0 1"
import sys
import xml.etree.ElementTree as tree
cases = tree.parse(sys.argv[1]).getroot().iter("testcase")
statuses = [case.get("status") for case in cases]
passed = statuses.count("run")
print(passed, len(statuses) - passed)
PY
  )
  rm -f "$junit"
  record_results "$passed" "$failed" "$what"
  return $status
}
