#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the build into a scratch prefix whose path holds a blank, and checks what a desktop
# expects there: both programs, the templates, a valid launcher whose icon is installed, a
# valid software-centre entry, two manual pages that render without warnings, and a window
# that shows the installed icon.
# Usage: check_install.sh CMAKE BUILD_FOLDER
set -euo pipefail
cmake=$1 build=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root dir" && prefix="$root/usr"
"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" || { cat "$scratch/install.log"; exit 1; }

status=0
fail() { echo "FAIL: $*"; status=1; }

# Exactly these files: a helper library or test program in the install is a packaging fault.
expected="bin/quillfen
bin/quillfen-cli
share/applications/org.quillfen.Quillfen.desktop
share/doc/quillfen/changelog.gz
share/doc/quillfen/copyright
share/icons/hicolor/scalable/apps/org.quillfen.Quillfen.svg
share/man/man1/quillfen-cli.1.gz
share/man/man1/quillfen.1.gz
share/metainfo/org.quillfen.Quillfen.metainfo.xml
share/quillfen/templates/index.html
share/quillfen/templates/slideshow.html"
installed=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
[ "$installed" = "$expected" ] || fail "the install differs from the expected files:
$(diff <(echo "$expected") <(echo "$installed"))"
for program in quillfen quillfen-cli; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done

desktop="$prefix/share/applications/org.quillfen.Quillfen.desktop"
desktop-file-validate "$desktop" || fail "the launcher does not validate"
icon="$prefix/share/icons/hicolor/scalable/apps/$(sed -n 's/^Icon=//p' "$desktop").svg"
[ "$(file -b --mime-type "$icon")" = image/svg+xml ] || fail "the launcher's icon is not an installed SVG: $icon"
# validate-tree also checks that the entry's launcher is installed beside it.
appstreamcli validate-tree --no-net --strict "$root" || fail "the software-centre entry does not validate"

for page in quillfen quillfen-cli; do
  manual="$prefix/share/man/man1/$page.1.gz"
  warnings=$(zcat "$manual" | groff -man -ww -z 2>&1) || fail "$manual does not render"
  [ -z "$warnings" ] || fail "$manual renders with warnings: $warnings"
done

# The window's icon, with no icon theme to find it in: only the installed file can give it.
# Qt publishes a window's icon as _NET_WM_ICON, and only when it has one.
export XDG_DATA_DIRS="$scratch/no-data" XDG_DATA_HOME="$scratch/no-data"
# Xvfb keeps its lock and socket in /tmp and its compiled keymap in /var/lib/xkb, whatever it
# is told; as root, give it private empty ones so the test leaves nothing there (unless the
# scratch install itself lies in /tmp, which that would hide).
isolated() {
  if [ "$(id -u)" = 0 ] && [ "${scratch#/tmp/}" = "$scratch" ] && unshare --mount true 2>/dev/null; then
    unshare --mount --propagation private bash -c \
      'mount -t tmpfs tmpfs /tmp && mkdir -p /var/lib/xkb && mount -t tmpfs tmpfs /var/lib/xkb && exec "$@"' _ "$@"
  else
    "$@"
  fi
}
icon_shown=$(isolated xvfb-run -a bash -c '
  "$1" & program=$!
  for _ in $(seq 50); do
    xprop -name Quillfen _NET_WM_ICON 2>/dev/null | grep -q "Icon (" && { echo yes; break; }
    sleep 0.2
  done
  kill "$program"' _ "$prefix/bin/quillfen" 2>/dev/null)
[ "$icon_shown" = yes ] || fail "the installed window shows no icon"
exit "$status"
