#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Makes the Debian package, checks it with lintian (no error or warning), unpacks it into a
# scratch root (never into the system), and runs the unpacked quillfen-cli on a copy of the demo
# site: it must find its templates under usr/share/quillfen, and say the package's version.
# Usage: check_deb.sh CPACK BUILD_FOLDER DEMO_SITE
set -euo pipefail
cpack=$1 build=$2 demo=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$cpack" --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; exit 1; }
deb=$(echo "$scratch"/out/quillfen_*.deb)

status=0
fail() { echo "FAIL: $*"; status=1; }

# dpkg-shlibdeps writes versioned library dependencies; the SVG plugin is named by hand.
depends=$(dpkg-deb -f "$deb" Depends)
for dependency in 'libqt6widgets6 (>= ' 'libturbojpeg0 (>= ' 'libexiv2-27 (>= ' 'libqt6svg6' 'libheif1 (>= '; do
  [[ $depends == *"$dependency"* ]] || fail "Depends lacks '$dependency': $depends"
done

# Lintian's informational tags are left out: they are advice, not faults.
lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 ||
  fail "lintian finds faults in the package: $(grep -v 'root privileges' "$scratch/lintian.log")"

dpkg -x "$deb" "$scratch/root"
cli="$scratch/root/usr/bin/quillfen-cli"
[ ! -e "$scratch/root/usr/bin/templates" ] || fail "the package puts templates beside the programs"
version=$(dpkg-deb -f "$deb" Version)
[ "$("$cli" --version)" = "quillfen-cli $version" ] || fail "--version says '$("$cli" --version)', the package $version"
changelog=$(zcat "$scratch/root/usr/share/doc/quillfen/changelog.gz" | head -1)
[[ $changelog == "quillfen ($version) "* ]] || fail "the changelog's last entry is not version $version: $changelog"

cp -r "$demo" "$scratch/site"
"$cli" "$scratch/site" all >"$scratch/log" || fail "Run All exited with $?"
for page in index.html slideshow.html; do
  grep -qx "Seeded $page from template." "$scratch/log" || fail "$page was not seeded from the installed template"
  grep -q '"IMG_0001.jpg"' "$scratch/site/$page" || fail "$page lists no photos"
done
[ "$(find "$scratch/site/thumbs" -name '_thumb_*.jpg' | wc -l)" -eq 7 ] || fail "not every photo got a thumbnail"
grep -q '"IMG_0002.jpg": ' "$scratch/site/orientations.js" || fail "orientations.js holds no turned photo"
[ "$status" -eq 0 ] || cat "$scratch/log"
exit "$status"
