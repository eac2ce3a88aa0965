#!/usr/bin/env bash
# Installs the Debian packages the host needs; skips what is there.
#   scripts/install-deps.sh run    what building and running the host needs
#   scripts/install-deps.sh test   that, and what the tests, sanitizers and fuzzers need (default)
set -euo pipefail

run=(
  build-essential cmake pkg-config
  libgtk-4-dev libwebkitgtk-6.0-dev libsoup-3.0-dev nlohmann-json3-dev shared-mime-info
  # Without a display, the host runs on a virtual one and shows what it drew in a screenshot.
  xvfb xauth imagemagick fonts-dejavu-core
)
test=(
  googletest libgtest-dev libgmock-dev
  xdotool x11-utils
  clang-format clang libclang-rt-14-dev python3
)

packages=("${run[@]}")
case "${1:-test}" in
  run) ;;
  test) packages+=("${test[@]}") ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
