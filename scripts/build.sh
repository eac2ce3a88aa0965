#!/usr/bin/env bash
# Builds the host and everything else.
#   scripts/build.sh          into build/: the host, its tests and benchmarks, warnings as errors
#   scripts/build.sh --host   into build-host/: only the host and its bundle, build-host/bundle/
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --host ]; then
  cmake -S . -B build-host -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHOST_BUILD_TESTS=OFF -DHOST_BUILD_BENCH=OFF >/dev/null
  cmake --build build-host -j"$(nproc)" --target gamehost
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHOST_WARNINGS_AS_ERRORS=ON >/dev/null
  cmake --build build -j"$(nproc)"
fi
