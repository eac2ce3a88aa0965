#!/usr/bin/env bash
# Builds the host with warnings as errors, checks the formatting, and runs every test: headless
# unit tests, end-to-end tests of the real host on virtual displays, the same again on
# sanitizer builds, and each fuzzer for a short fixed time. HOST_QUICK=1 skips the sanitizer
# builds and the fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
scripts/check-format.sh
scripts/build.sh
ctest --test-dir build --output-on-failure -j"${HOST_TEST_JOBS:-8}" "$@"
if [ "${HOST_QUICK:-0}" != 1 ]; then
  scripts/sanitize.sh
  scripts/fuzz.sh
fi
