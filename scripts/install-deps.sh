#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs, with apt-get, whatever the build, the program and the tests need and the
# machine lacks. Safe to run again: nothing is fetched when everything is there.
set -euo pipefail

# By what needs them: the build; the format and lint checks and the fuzzing; the libraries;
# the window and page tests; the install and package tests. The rest of what the scripts and
# tests call (find, xargs, gzip, unshare, mount, ...) is in every Debian, minbase too.
packages=(
  build-essential cmake ninja-build pkg-config
  clang-format clang-tidy clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev libturbojpeg0-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev
  libexiv2-dev libwebp-dev libheif-dev
  xvfb xauth x11-utils chromium fonts-dejavu-core openbox xdotool imagemagick man-db
  libqt6svg6 desktop-file-utils appstream dpkg-dev file groff-base lintian
)
# Node.js and npm drive the page tests; a node and npm already on the machine are kept.
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)

bash "$(dirname "$0")/install-missing.sh" "${packages[@]}"
