#!/usr/bin/env bash
# Builds the host and runs it on the bundled sample game. Without a display it runs on a
# virtual one, prints the log, saves a screenshot once the start page shows, and stops.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
scripts/build.sh --host

host=build-host/bundle/gamehost
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$host" "$@"
fi

shots=build-host/screenshots
mkdir -p "$shots"
log=$(mktemp)
export NO_AT_BRIDGE=1
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  host=$1 log=$2 shot=$3
  "$host" >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 1 300); do
    grep -q "Launch cover hidden" "$log" && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  import -window root "$shot"
  kill $pid 2>/dev/null; wait $pid 2>/dev/null || true
' _ "$host" "$log" "$shots/sample-game.png"
cat "$log"
rm -f "$log"
echo
echo "No display: ran on a virtual one. Screenshot of the start page: $shots/sample-game.png"
