#!/usr/bin/env bash
# Remakes the demo site's photos (demo/site): colourful pictures with a big arrow that points
# up when the photo is shown the right way round. The rotated ones store their pixels turned
# and carry the EXIF orientation that turns them back. Needs ImageMagick and exiftool.
set -euo pipefail
cd "$(dirname "$0")/site"

# photo NAME WIDTH HEIGHT FROM_COLOUR TO_COLOUR LABEL: the upright picture, written to NAME.
photo() {
  local name=$1 w=$2 h=$3 from=$4 to=$5 label=$6
  local cx=$((w / 2)) tip=$((h * 12 / 100)) neck=$((h * 42 / 100)) foot=$((h * 70 / 100))
  local head=$((w * 22 / 100)) shaft=$((w * 7 / 100))
  convert -size "${w}x${h}" "gradient:${from}-${to}" \
    -fill 'rgba(255,255,255,0.92)' -stroke 'rgba(0,0,0,0.35)' -strokewidth 4 \
    -draw "polygon $cx,$tip $((cx + head)),$neck $((cx + shaft)),$neck $((cx + shaft)),$foot \
$((cx - shaft)),$foot $((cx - shaft)),$neck $((cx - head)),$neck" \
    -stroke none -fill white -font DejaVu-Sans-Bold -gravity south \
    -pointsize $((h / 11)) -annotate +0+$((h * 8 / 100)) "$label" \
    -pointsize $((h / 22)) -gravity north -annotate +0+$((h * 2 / 100)) "UP" \
    -strip -quality 82 "$name"
}

# turned NAME DEGREES ORIENTATION: store the pixels turned and tag the turn that undoes it.
turned() {
  mogrify -rotate "$2" -quality 82 "$1"
  exiftool -q -overwrite_original -Orientation#="$3" -n "$1"
}

rm -f -- *.jpg *.jpeg *.png
photo IMG_0001.jpg 640 480 '#ff6a3d' '#7b2ff7' 'IMG_0001'
photo IMG_0002.jpg 480 640 '#00c9a7' '#005f99' 'IMG_0002 (6)'
photo IMG_0003.jpg 640 480 '#f9d423' '#ff4e50' 'IMG_0003 (3)'
photo IMG_0004.jpg 480 640 '#fc5c7d' '#6a82fb' 'IMG_0004 (8)'
photo 'beach day.jpg' 640 480 '#4facfe' '#00f2fe' 'beach day'
photo party.2019.jpeg 640 480 '#f7971e' '#c81d77' 'party.2019'
photo sunset.png 640 480 '#ff512f' '#3a1c71' 'sunset.png'
turned IMG_0002.jpg -90 6
turned IMG_0003.jpg 180 3
turned IMG_0004.jpg 90 8
# A PNG gradient is large: fewer colours keep the demo small.
mogrify -colors 64 -define png:compression-level=9 sunset.png
