#!/usr/bin/env bash
# Installs, with apt-get, the peer tools bench/run.sh measures Quillfen against and the
# tools it measures with. Only the benchmark needs them; the build and the tests never do.
set -euo pipefail

packages=(libvips-tools imagemagick graphicsmagick exiv2 libjpeg-turbo-progs time util-linux)

missing=()
for pkg in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing the benchmark's peers: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
