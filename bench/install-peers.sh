#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs, with apt-get, the peer tools bench/run.sh measures Quillfen against and the
# tools it measures with. Only the benchmark needs them; the build and the tests never do.
set -euo pipefail

packages=(libvips-tools imagemagick graphicsmagick exiv2 libjpeg-turbo-progs libheif-examples webp time util-linux)

bash "$(dirname "$0")/../scripts/install-missing.sh" "${packages[@]}"
