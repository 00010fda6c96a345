#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what is missing, builds, and runs Quillfen: the window when a display is
# available, otherwise the command line's Run All on a copy of the demo site.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
bin=build/release/bin
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin/quillfen"
fi
site="$PWD/build/demo-site"
rm -rf "$site"
cp -r demo/site "$site"
echo "No display: running Run All on the demo site with $bin/quillfen-cli"
status=0
"$bin/quillfen-cli" "$site" all || status=$?
echo
echo "Demo site: $site (open $site/index.html in a browser)"
exit "$status"
