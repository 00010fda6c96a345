#!/usr/bin/env bash
# Thumbnail benchmark: one 200 x 200 thumbnail of a 100 MP JPEG (12000 x 8400) and of an
# 8000 x 8000 PNG, through our imaging library and through ImageMagick and vipsthumbnail in
# the same run. Prints wall time and peak memory (from /usr/bin/time -v) and their ratios to
# ours. Builds nothing: run `bash scripts/build.sh release` first.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/release/bin
runs=${BENCH_RUNS:-3} # each job runs this often; the fastest run is reported

for tool in "$bin/quillfen-bench-thumb" "$bin/quillfen-bench-make-images"; do
  [ -x "$tool" ] || { echo "missing $tool: build the release preset first (bash scripts/build.sh release)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time: apt-get install time" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "Making the photographs (bench/make_bench_images.cpp) in $work ..."
"$bin/quillfen-bench-make-images" "$work"
ls -l "$work"

# measure LABEL COMMAND...: runs the command $runs times; sets wall (s) and rss (MB) of the fastest.
measure() {
  local label=$1 best_wall="" best_rss="" i
  shift
  for ((i = 0; i < runs; i++)); do
    if ! /usr/bin/time -v "$@" >/dev/null 2>"$work/time.txt"; then
      echo "  $label failed:" >&2
      grep -v '^\s' "$work/time.txt" | head -5 >&2
      wall=""; rss=""; return 1
    fi
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0; for (k = 1; k <= n; k++) s = s * 60 + t[k]; print s}' "$work/time.txt")
    rss=$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}' "$work/time.txt")
    if [ -z "$best_wall" ] || awk -v a="$wall" -v b="$best_wall" 'BEGIN {exit !(a < b)}'; then
      best_wall=$wall; best_rss=$rss
    fi
  done
  wall=$best_wall; rss=$best_rss
}

row() { # label wall rss our_wall our_rss
  awk -v l="$1" -v w="$2" -v r="$3" -v ow="$4" -v orss="$5" \
    'BEGIN {printf "  %-28s %8.2f s %9.1f MB   time x%-7.2f memory x%.2f\n", l, w, r, w / ow, r / orss}'
}

for photo in photo.jpg photo.png; do
  echo
  echo "== $photo -> 200 x 200 thumbnail (fastest of $runs runs; ratios against quillfen)"
  measure quillfen "$bin/quillfen-bench-thumb" "$work/$photo" "$work/ours_$photo.jpg"
  our_wall=$wall our_rss=$rss
  row "quillfen (imaging library)" "$wall" "$rss" "$our_wall" "$our_rss"
  if command -v convert >/dev/null && measure convert convert "$work/$photo" -thumbnail 200x200 "$work/im_$photo.jpg"; then
    row "convert -thumbnail 200x200" "$wall" "$rss" "$our_wall" "$our_rss"
  fi
  if command -v vipsthumbnail >/dev/null &&
    measure vipsthumbnail vipsthumbnail "$work/$photo" --size 200x200 -o "$work/vips_%s.jpg"; then
    row "vipsthumbnail --size 200x200" "$wall" "$rss" "$our_wall" "$our_rss"
  fi
done
