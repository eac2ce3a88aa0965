#!/usr/bin/env bash
# Installs the Debian packages the host needs to build, run and be tested; skips what is there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtk-4-dev libwebkitgtk-6.0-dev libsoup-3.0-dev nlohmann-json3-dev shared-mime-info
  googletest libgtest-dev libgmock-dev
  xvfb xauth xdotool imagemagick fonts-dejavu-core
  clang-format clang libclang-rt-14-dev python3
)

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
