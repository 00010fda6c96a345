#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the page test's npm packages (package-lock.json in SOURCE, this script's folder) into
# TARGET, once: a TARGET that holds a finished install is kept, so only a changed lock file
# (which names a new TARGET) installs again. Packages come from npm's cache in CACHE first, the registry after,
# reached with the user's own npm settings in USERCONFIG (see run-npm.sh).
#
# install-packages.sh NPM SOURCE TARGET CACHE USERCONFIG
set -euo pipefail
npm=$1 source=$2 target=$3 cache=$4 userconfig=$5

if [ -e "$target/installed" ]; then
  echo "npm packages already installed in $target"
  exit 0
fi
mkdir -p "$(dirname "$target")"
# A whole install appears at TARGET in one rename, so a stopped install leaves no half folder.
staging=$(mktemp -d "$target.staging-XXXXXX")
trap 'rm -rf "$staging"' EXIT
cp "$source/package.json" "$source/package-lock.json" "$staging/"
(
  cd "$staging"
  export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
  bash "$source/run-npm.sh" "$npm" "$userconfig" "$cache" ci --prefer-offline --no-audit --no-fund
)
touch "$staging/installed"
rm -rf "$target"
mv -T "$staging" "$target"
