#!/usr/bin/env bash
# Builds the host and its tests into build/; the bundle is build/bundle/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHOST_WARNINGS_AS_ERRORS="${HOST_WARNINGS_AS_ERRORS:-ON}" >/dev/null
cmake --build build -j"$(nproc)"
