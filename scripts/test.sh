#!/usr/bin/env bash
# Builds the host with warnings as errors, checks the formatting, and runs every test:
# headless unit tests and end-to-end tests of the real host on virtual displays.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-format.sh
HOST_WARNINGS_AS_ERRORS=ON scripts/build.sh
ctest --test-dir build --output-on-failure -j"${HOST_TEST_JOBS:-8}" "$@"
