#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The main window driven by keyboard only, as a person would under an X server with a window
# manager (Xvfb and openbox): the folder typed and Enter (Scan), Run All by its Alt key, the
# thumbnail grid, a browse to another site through the folder browser's keys, and Ctrl+Q.
# Each step is checked on disk or in the settings file, and a screenshot of each is kept.
# Usage: keyboard_walk.sh QUILLFEN DEMO_SITE OUT_FOLDER
set -euo pipefail
program=$1 demo=$2 out=$3
rm -rf "$out" && mkdir -p "$out/home/.config" "$out/runtime"
chmod 700 "$out/runtime"
export HOME="$out/home" XDG_CONFIG_HOME="$out/home/.config" XDG_RUNTIME_DIR="$out/runtime"
unset QT_QPA_PLATFORM QT_SCALE_FACTOR
# Under the sanitizers, a leak of the system's D-Bus library (not ours) does not fail the walk.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan-system-libraries.supp"
cp -r "$demo" "$out/site"
mkdir -p "$out/home/other" && cp "$demo"/IMG_0001.jpg "$out/home/other/"
settings="$XDG_CONFIG_HOME/quillfen.ini"

pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT

# Waits up to 30 s for a condition; fails the walk with what it waited for.
wait_for() {
  local what=$1; shift
  for _ in $(seq 300); do "$@" && return 0; sleep 0.1; done
  echo "FAIL: waited in vain for $what" >&2; exit 1
}
shot() { import -window root "$out/$1.png"; }
keys() { xdotool key --delay 60 "$@"; sleep 0.3; }
window_named() { xdotool search --name "$1" >/dev/null 2>&1; }
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

exec 5<> <(:)
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 10 display <&5
export DISPLAY=":$display"
openbox >"$out/openbox.log" 2>&1 &
pids+=($!)
wait_for "openbox" wm_running
"$program" >"$out/quillfen.log" 2>&1 &
app=$!
pids+=($app)
wait_for "the main window" window_named '^Quillfen$'
sleep 0.5

# The folder box has the focus at the start; Enter scans, and the focus stays in the box.
xdotool type --delay 20 "$out/site"
keys Return
wait_for "the folder in the settings" grep -q "folder=$out/site" "$settings"
keys alt+r
wait_for "Run All's thumbnails and pages" test -f "$out/site/slideshow.html" -a "$(ls "$out/site/thumbs" | wc -l)" -ge 7
sleep 1
shot run-all-by-keyboard
keys ctrl+2
sleep 2
shot grid-view
wait_for "the grid view in the settings" grep -q "listview=thumbnails" "$settings"

# The browser: it opens at the site's folder; Alt+P the path box, Enter goes there, Alt+S selects.
keys ctrl+o
wait_for "the folder browser" window_named '^Browse For Folder$'
keys Tab Tab Tab Tab Tab Tab
shot browser-keyboard
keys alt+p ctrl+a
xdotool type --delay 20 "~/other"
keys Return
sleep 0.5
shot browser-path-enter
keys alt+s
wait_for "the chosen folder in the box" grep -q "folder=$out/home/other" "$settings"
sleep 0.5
shot browsed-to-other-site
keys ctrl+q
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then echo "FAIL: Ctrl+Q left the window open" >&2; exit 1; fi
status=0 && wait "$app" || status=$?
if [ "$status" -ne 0 ]; then echo "FAIL: quillfen ended with status $status" >&2; cat "$out/quillfen.log" >&2; exit 1; fi
echo "keyboard walk done; screenshots in $out"
