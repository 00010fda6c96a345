#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Benchmark against the peer tools: makes its own corpus (bench/make_bench_images.cpp), then
# times each Quillfen step (quillfen-cli on a site folder) and each peer or floor program
# alternately, A B A B, pinned to the same cores, and prints per measure the medians, the median
# of the paired ratios (Quillfen / peer) in wall and in CPU time, the target, and the lowest and
# highest paired wall ratio (the machine may be shared). Peak memory comes from /usr/bin/time -v.
#   bash bench/run.sh [--quick]     --quick: a smaller corpus and one pair per measure
#   BENCH_RUNS=N                    pairs per measure (default 5)
#   BENCH_ONLY=REGEX                only the rows whose measure or peer matches (grep -E)
#   BENCH_CORPUS=FOLDER             the corpus made there once and reused (default: a new one)
set -euo pipefail
shopt -s nullglob
export LC_ALL=C
cd "$(dirname "$0")/.."

quick=""
case "${1:-}" in
--quick) quick=--quick ;;
"") ;;
*) echo "usage: bash bench/run.sh [--quick]" >&2 && exit 2 ;;
esac
runs=${BENCH_RUNS:-$([ -n "$quick" ] && echo 1 || echo 5)}

bash bench/install-peers.sh
bash scripts/build.sh release >/dev/null
bin=build/release/bin
cli=$bin/quillfen-cli
floor=$bin/quillfen-bench-floor

cores=$(nproc)
all_cpus=$(awk '/^Cpus_allowed_list/ {print $2}' /proc/self/status)
one_cpu=$(awk '/^Cpus_allowed_list/ {n = split($2, p, ","); m = split(p[n], r, "-"); print r[m]}' /proc/self/status)
# One worker where the CLI can be told so; otherwise it runs one photo at a time anyway.
one_worker=()
if "$cli" --help | grep -q -- '--jobs'; then one_worker=(--jobs 1); fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
corpus=${BENCH_CORPUS:-$work/corpus}
if [ ! -d "$corpus/exif-chunk" ]; then
  echo "Making the corpus ..."
  "$bin/quillfen-bench-make-images" "$corpus" ${quick:+"$quick"}
fi
out=$work/out

# timed CPUS COMMAND...: runs the command pinned to CPUS; sets secs (wall), cpu (user + system
# seconds of all its processes) and mib (peak RSS of the largest process).
timed() {
  local cpus=$1 user sys TIMEFORMAT='%3R %3U %3S'
  shift
  if ! { time taskset -c "$cpus" /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt"; } 2>"$work/times.txt"; then
    echo "failed: $*" >&2
    tail -5 "$work/stderr.txt" >&2
    exit 1
  fi
  read -r secs user sys <"$work/times.txt"
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN {printf "%.3f", u + s}')
  mib=$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}' "$work/time.txt")
}

median() {
  printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

# Before every run: no thumbnails in the site, an empty folder for the peers' output.
fresh() {
  rm -rf "$site/thumbs" "$site/web" "$out"
  mkdir -p "$out"
}

# compare MEASURE AGAINST TARGET CPUS: runs the arrays ours and peer in turn, $runs pairs, each
# after $prepare, and prints one row.
compare() {
  local measure=$1 against=$2 target=$3 cpus=$4 i our_secs our_cpu our_mib
  local ratios=() cpu_ratios=() ours_all=() peers_all=() ours_mib=() peers_mib=()
  if [ -n "${BENCH_ONLY:-}" ] && ! grep -Eq -- "$BENCH_ONLY" <<<"$measure $against"; then return; fi
  for ((i = 0; i < runs; i++)); do
    $prepare
    timed "$cpus" "${ours[@]}"
    our_secs=$secs our_cpu=$cpu our_mib=$mib
    $prepare
    timed "$cpus" "${peer[@]}"
    ours_all+=("$our_secs") peers_all+=("$secs") ours_mib+=("$our_mib") peers_mib+=("$mib")
    ratios+=("$(awk -v a="$our_secs" -v b="$secs" 'BEGIN {printf "%.4f", a / b}')")
    cpu_ratios+=("$(awk -v a="$our_cpu" -v b="$cpu" 'BEGIN {printf "%.4f", (b > 0 ? a / b : 0)}')")
  done
  printf '%-32s %-36s %8.3f %8.3f %7.2f x %7.2f x  %-17s %7.1f %8.1f  %s\n' "$measure" "$against" \
    "$(median "${ours_all[@]}")" "$(median "${peers_all[@]}")" "$(median "${ratios[@]}")" \
    "$(median "${cpu_ratios[@]}")" "$target" "$(median "${ours_mib[@]}")" "$(median "${peers_mib[@]}")" \
    "$(spread "${ratios[@]}")"
}

# spread VALUE...: the lowest and highest of the paired ratios, as "0.98-1.07".
spread() {
  printf '%s\n' "$@" | sort -g | awk 'NR == 1 {low = $1} {high = $1} END {printf "%.2f-%.2f", low, high}'
}

# per_core COMMAND...: sets peer to the command run as one process per core over the site's
# files (the list in $work/files), each process taking an equal share.
per_core() {
  local count chunk
  count=$(tr -cd '\0' <"$work/files" | wc -c)
  chunk=$(((count + cores - 1) / cores))
  peer=(xargs -0 -a "$work/files" -P "$cores" -n "$chunk" "$@")
}

# use_site FOLDER: the site the next rows run on; files holds its photos.
use_site() {
  site=$corpus/$1
  files=("$site"/*.jpg "$site"/*.png "$site"/*.heic "$site"/*.webp)
  printf '%s\0' "${files[@]}" >"$work/files"
}

# selected TEXT: true when BENCH_ONLY is unset or matches TEXT (a family of rows).
selected() {
  [ -z "${BENCH_ONLY:-}" ] || grep -Eq -- "$BENCH_ONLY" <<<"$1"
}

# further_site NAME EXTENSION OPTIONS: the first photos of jpegs/ saved by vips as EXTENSION
# with its saver's OPTIONS (libheif's HEVC encoder, libwebp), made once into the corpus.
further_site() {
  local name=$1 extension=$2 options=$3 count i=0 photo
  count=$([ -n "$quick" ] && echo 2 || echo 10)
  [ -d "$corpus/$name" ] && return
  echo "Making $name ..."
  rm -rf "$corpus/$name.part" && mkdir -p "$corpus/$name.part"
  for photo in "$corpus"/jpegs/*.jpg; do
    [ $((i++)) -lt "$count" ] || break
    vips copy "$photo" "$corpus/$name.part/$(basename "$photo" .jpg).$extension[$options]"
  done
  mv "$corpus/$name.part" "$corpus/$name"
}

# decode_and_resize EXT DECODER ARG...: sets peer to the decoder writing each photo whole to
# $out/full.EXT (@IN@ in the arguments is the photo, @OUT@ that file), then ImageMagick's -resize
# of that file to the 200 x 200 thumbnail at quality 75, a photo at a time.
decode_and_resize() {
  local ext=$1
  shift
  local script='ext=$1 out=$2; shift 2; cmd=(); while [ "$1" != -- ]; do cmd+=("$1"); shift; done; shift
    for f; do c=("${cmd[@]//@IN@/$f}"); c=("${c[@]//@OUT@/$out/full.$ext}")
      "${c[@]}" >/dev/null 2>&1 && convert "$out/full.$ext" -resize 200x200 -quality 75 "$out/thumb.jpg" || exit 1; done'
  peer=(env MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1 bash -c "$script" _ "$ext" "$out" "$@" -- "${files[@]}")
}

# Peers run on one core are held to one thread, so they do not lose time switching threads.
single=(env VIPS_CONCURRENCY=1 MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1)
vips=(vipsthumbnail --size 200x200 -o "$out/%s.jpg[Q=75]")
magick=(mogrify -path "$out" -define jpeg:size=200x200 -thumbnail 200x200 -quality 75)
graphics=(gm mogrify -output-directory "$out" -create-directories -size 200x200 -thumbnail 200x200 -quality 75)

echo
echo "Machine: $(nproc) cores ($(lscpu | sed -n 's/^Model name: *//p')); one-core runs on CPU $one_cpu," \
  "all-core runs on CPUs $all_cpus; $runs pair(s) per measure; CLI $([ ${#one_worker[@]} -gt 0 ] && echo "with --jobs" || echo "without --jobs: one process")"
printf '%-32s %-36s %8s %8s %9s %9s  %-17s %7s %8s  %s\n' measure against "ours s" "peer s" ratio "cpu ratio" target \
  "our MiB" "peer MiB" "ratio spread"
prepare=fresh

use_site jpegs
ours=("$cli" "${one_worker[@]}" "$site" thumbs)
measure="${#files[@]} JPEGs 4000x3000, one core"
peer=("$floor" jpeg "${files[@]}") && compare "$measure" "floor: TurboJPEG at DCT scale" "<= 1.03" "$one_cpu"
peer=(xargs -0 -a "$work/files" -n 1 djpeg -scale 1/8 -outfile /dev/null) &&
  compare "$measure" "djpeg -scale 1/8, a process a photo" - "$one_cpu"
peer=("${single[@]}" "${vips[@]}" "${files[@]}") && compare "$measure" "vipsthumbnail" - "$one_cpu"
peer=("${single[@]}" "${magick[@]}" "${files[@]}") && compare "$measure" "ImageMagick, jpeg:size" - "$one_cpu"
peer=("${single[@]}" "${graphics[@]}" "${files[@]}") && compare "$measure" "GraphicsMagick, -size" - "$one_cpu"

ours=("$cli" "$site" thumbs)
measure="${#files[@]} JPEGs 4000x3000, all cores"
per_core "$floor" jpeg && compare "$measure" "floor, one process per core" "<= 1.20" "$all_cpus"
peer=("${vips[@]}" "${files[@]}") && compare "$measure" "vipsthumbnail, one process" "<= 0.10" "$all_cpus"
per_core env VIPS_CONCURRENCY=1 "${vips[@]}" && compare "$measure" "vipsthumbnail, one process per core" "<= 0.6" "$all_cpus"

# The options' cost over the plain thumbnail step: the same decode feeds the extra outputs.
plain=("$cli" "$site" thumbs)
peer=("${plain[@]}")
ours=("$cli" --hidpi "$site" thumbs) && compare "$measure, --hidpi" "the plain thumbnail step" "<= 1.15" "$all_cpus"
ours=("$cli" --web 2048 "$site" thumbs) && compare "$measure, --web 2048" "the plain thumbnail step" "<= 3, 128 MiB" "$all_cpus"
per_core "$floor" web && compare "$measure, --web 2048" "floor: decode + encode, a process per core" "<= 1.2" "$all_cpus"
# The further formats' cost over the JPEG web copies they are made beside, from the same decode.
peer=("$cli" --web 2048 "$site" thumbs)
ours=("$cli" --web 2048 --web-formats webp "$site" thumbs) &&
  compare "$measure, --web 2048 + WebP" "the --web 2048 step" - "$all_cpus"
ours=("$cli" --web 2048 --web-formats webp,avif "$site" thumbs) &&
  compare "$measure, --web 2048 + WebP, AVIF" "the --web 2048 step" - "$all_cpus"

# Peak memory with every core on big progressive photos: the workers share one budget.
use_site progressive
ours=("$cli" --hidpi --web 4096 "$site" thumbs)
peer=("${vips[@]}" "${files[@]}") && compare "${#files[@]} progressive 31 MP, all cores, --hidpi --web 4096" \
  "vipsthumbnail, one process" "512 MiB" "$all_cpus"

use_site pngs
ours=("$cli" "$site" thumbs)
measure="${#files[@]} PNGs 2000x1500, all cores"
per_core "$floor" png && compare "$measure" "libpng decode, one process per core" "<= 1.25" "$all_cpus"
peer=("${vips[@]}" "${files[@]}") && compare "$measure" "vipsthumbnail, one process" - "$all_cpus"

use_site big-jpeg
ours=("$cli" "${one_worker[@]}" "$site" thumbs)
peer=("$floor" jpeg "${files[@]}") && compare "12000x9000 JPEG alone" "floor: TurboJPEG at DCT scale" "<= 1.05, 48 MiB" "$one_cpu"
peer=("${single[@]}" "${vips[@]}" "${files[@]}") && compare "12000x9000 JPEG alone" "vipsthumbnail" - "$one_cpu"

use_site big-png
ours=("$cli" "${one_worker[@]}" "$site" thumbs)
peer=("$floor" png "${files[@]}") && compare "8000x8000 PNG alone" "libpng decode" "<= 1.05, 24 MiB" "$one_cpu"
peer=("${single[@]}" "${vips[@]}" "${files[@]}") && compare "8000x8000 PNG alone" "vipsthumbnail" - "$one_cpu"

# HEIC and WebP photos (--formats): the thumbnail step against libheif's and libwebp's own decode,
# their tools' decode plus a resize, and vipsthumbnail (libheif and libwebp inside). A HEIC photo
# also gets its 2048-pixel web copy, so its row's outputs are a thumbnail and a web copy each.
if selected "HEICs 4000x3000"; then
  further_site heics heic Q=50
  use_site heics
  measure="${#files[@]} HEICs 4000x3000, one core"
  ours=("$cli" "${one_worker[@]}" --formats heic "$site" thumbs)
  peer=("$floor" heif "${files[@]}") && compare "$measure" "floor: libheif decode" "<= 1.10" "$one_cpu"
  decode_and_resize jpg heif-convert -q 90 @IN@ @OUT@ && compare "$measure" "heif-convert + convert -resize" - "$one_cpu"
  peer=("${single[@]}" "${vips[@]}" "${files[@]}") && compare "$measure" "vipsthumbnail (libheif)" - "$one_cpu"
fi
if selected "WebPs 4000x3000"; then
  further_site webps webp Q=80
  use_site webps
  measure="${#files[@]} WebPs 4000x3000, one core"
  ours=("$cli" "${one_worker[@]}" --formats webp "$site" thumbs)
  peer=("$floor" webp "${files[@]}") && compare "$measure" "floor: libwebp decode" "<= 1.10" "$one_cpu"
  decode_and_resize ppm dwebp -quiet @IN@ -ppm -o @OUT@ && compare "$measure" "dwebp + convert -resize" - "$one_cpu"
  peer=("${single[@]}" "${vips[@]}" "${files[@]}") && compare "$measure" "vipsthumbnail (libwebp)" - "$one_cpu"
fi

use_site exif
ours=("$cli" "${one_worker[@]}" "$site" orientations)
measure="orientations of ${#files[@]}, one core"
peer=(exiv2 -q -g Exif.Image.Orientation -Pv "${files[@]}") && compare "$measure" "exiv2 (orientation read)" "<= 0.5" "$one_cpu"
peer=("$floor" head "${files[@]}") && compare "$measure" "floor: first 64 KiB of each" - "$one_cpu"

# A PNG with 32,000 eXIf chunks (PNG allows one): its EXIF is read once, the first chunk, in
# time linear in the file; beside the same photo with one chunk.
use_site exif-chunks
one_chunk=$corpus/exif-chunk
fresh_both() {
  fresh
  rm -rf "$one_chunk/thumbs"
}
prepare=fresh_both
ours=("$cli" "${one_worker[@]}" "$site" thumbs orientations)
peer=("$cli" "${one_worker[@]}" "$one_chunk" thumbs orientations) &&
  compare "PNG with 32,000 eXIf chunks, one core" "the same photo with one eXIf chunk" "< 0.05 s" "$one_cpu"
prepare=fresh

# A stop while photos are in flight: SIGTERM half-way through a run, timed from the signal to the
# exit, beside the run's whole time. Prints one row as compare does.
stop_row() {
  local measure=$1 cpus=$2 i pid start end stops=() wholes=() ratios=()
  shift 2
  if [ -n "${BENCH_ONLY:-}" ] && ! grep -Eq -- "$BENCH_ONLY" <<<"$measure stop"; then return; fi
  for ((i = 0; i < runs; i++)); do
    fresh
    timed "$cpus" "$@"
    wholes+=("$secs")
    fresh
    taskset -c "$cpus" "$@" >/dev/null 2>&1 &
    pid=$!
    sleep "$(awk -v w="$secs" 'BEGIN {print w / 2}')"
    start=$(date +%s%N)
    kill -TERM "$pid"
    wait "$pid" || true
    end=$(date +%s%N)
    stops+=("$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", (b - a) / 1e9}')")
    ratios+=("$(awk -v a="${stops[-1]}" -v b="$secs" 'BEGIN {printf "%.4f", a / b}')")
  done
  printf '%-32s %-36s %8.3f %8.3f %7.2f x %9s  %-17s %7s %8s  %s\n' "$measure" "stop: signal to exit vs whole run" \
    "$(median "${stops[@]}")" "$(median "${wholes[@]}")" "$(median "${ratios[@]}")" - "< 1 s" - - "$(spread "${stops[@]}") s"
}
use_site big-jpeg
stop_row "12000x9000 JPEG, --hidpi --web 4096, stopped" "$one_cpu" "$cli" "${one_worker[@]}" --hidpi --web 4096 "$site" thumbs
use_site progressive
stop_row "${#files[@]} progressive 31 MP, all cores, stopped" "$all_cpus" "$cli" --hidpi --web 4096 "$site" thumbs

# The everyday run: every output is current, so Run All finds nothing to make.
use_site current
prepare=true # the outputs stay: they are what makes the run a no-op
"$cli" "$site" all >/dev/null
measure="no-op all, ${#files[@]} current photos"
ours=("$cli" "${one_worker[@]}" "$site" all)
peer=("$floor" scan "$site") && compare "$measure, one core" "floor: readdir + stat loop" "<= 2" "$one_cpu"
ours=("$cli" "$site" all)
peer=("$floor" scan "$site") && compare "$measure, all cores" "floor: readdir + stat loop" "<= 2" "$all_cpus"
# What the file system alone costs such a run: a current output is known by its record and its
# own stat, so each photo and each thumbnail is stat'd once.
ours=("$floor" scan "$site" "$site/thumbs")
peer=("$floor" scan "$site") && compare "no-op bound: photos and thumbnails stat'd, one core" "floor: readdir + stat loop" "-" "$one_cpu"

use_site scan
prepare=true # the scan's thumbnails stay: it marks the photos without one
ours=("$cli" "$site" scan)
count=$(find "$site" -maxdepth 1 -type f | wc -l)
peer=("$floor" scan "$site") && compare "scan of $count files, one core" "floor: readdir + stat loop" "<= 1.5" "$one_cpu"
# What the file system alone costs a scan: the photos stat'd and thumbs/ listed.
ours=("$floor" site "$site")
peer=("$floor" scan "$site") && compare "scan bound: photos stat'd, thumbs/ listed, one core" "floor: readdir + stat loop" "-" "$one_cpu"
