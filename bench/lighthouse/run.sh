#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Lighthouse on the generated site's pages: builds the release preset if needed, makes a site of
# 400 camera-like photos with quillfen-cli (plain, with --hidpi --web 800,2048, and with WebP and
# AVIF copies of those too), serves
# each on 127.0.0.1, runs Lighthouse 12 (mobile, simulated throttling, Debian's chromium) on
# index.html and slideshow.html, and prints per page the four category scores, LCP, CLS, the
# bytes the page loaded and its largest picture, then the audits that cost points.
#   bash bench/lighthouse/run.sh
#   LIGHTHOUSE_KEEP=DIR    keep the sites and the Lighthouse reports (JSON) in DIR
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/../.."

for tool in node npm python3 chromium; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (bash scripts/install-deps.sh)" >&2 && exit 1; }
done
bin=build/release/bin
[ -x "$bin/quillfen-cli" ] && [ -x "$bin/quillfen-bench-make-images" ] || bash scripts/build.sh release >/dev/null

# Lighthouse from this folder's lock file, installed once per lock file into the build folder.
lock_hash=$(sha256sum "$here/package-lock.json" | cut -c1-16)
modules=build/lighthouse/$lock_hash
if [ ! -x "$modules/node_modules/.bin/lighthouse" ]; then
  mkdir -p "$modules"
  cp "$here/package.json" "$here/package-lock.json" "$modules/"
  (cd "$modules" && npm ci --no-audit --no-fund --cache "$PWD/../cache" >/dev/null)
fi
lighthouse=$PWD/$modules/node_modules/.bin/lighthouse

work=${LIGHTHOUSE_KEEP:-$(mktemp -d)}
mkdir -p "$work"
server=""
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  [ -n "${LIGHTHOUSE_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

echo "Making 400 photos ..."
"$bin/quillfen-bench-make-images" "$work/corpus" --quick >/dev/null
sources=("$work"/corpus/jpegs/*.jpg)
# make_site NAME CLI_OPTION...: a site of 400 photos (hard links to the corpus' camera-like
# JPEGs, so the disk holds them once) run through quillfen-cli all.
make_site() {
  local site=$work/$1 i
  shift
  rm -rf "$site" && mkdir -p "$site"
  for i in $(seq 1 400); do
    ln "${sources[$(((i - 1) % ${#sources[@]}))]}" "$site/$(printf 'IMG_%04d.jpg' "$i")"
  done
  "$bin/quillfen-cli" "$@" "$site" all >"$work/$(basename "$site").log"
}

chrome_flags="--headless=new"
[ "$(id -u)" != 0 ] || chrome_flags="$chrome_flags --no-sandbox"

# measure SITE LABEL: serves SITE on a free loopback port and prints a row per page; the
# reports are SITE.index.html.json and SITE.slideshow.html.json.
measure() {
  local site=$1 label=$2 port page
  python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$site" >"$work/server.txt" 2>/dev/null &
  server=$!
  until port=$(grep -o 'port [0-9]*' "$work/server.txt" | cut -d' ' -f2) && [ -n "$port" ]; do
    kill -0 "$server" 2>/dev/null || { echo "the web server did not start" >&2 && exit 1; }
    sleep 0.1
  done
  for page in index.html slideshow.html; do
    CHROME_PATH=$(command -v chromium) "$lighthouse" "http://127.0.0.1:$port/$page" --quiet \
      --only-categories=performance,accessibility,best-practices,seo --chrome-flags="$chrome_flags" \
      --output=json --output-path="$site.$page.json"
    node "$here/report.mjs" "$label $page" "$site.$page.json"
  done
  kill "$server" && wait "$server" 2>/dev/null || true
  server=""
}

echo "Generating the sites ..."
make_site plain
make_site sharp --hidpi --web 800,2048
# The AV1 encoder holds about 21 bytes a pixel: a larger budget lets every core make copies.
make_site modern --hidpi --web 800,2048 --web-formats webp,avif --memory 2048
node "$here/report.mjs" --header
measure "$work/plain" "plain"
measure "$work/sharp" "--hidpi --web 800,2048"
measure "$work/modern" "  + --web-formats webp,avif"
