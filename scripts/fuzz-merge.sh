#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Minimises the fuzz seed corpora with libFuzzer's -merge=1: in each tests/fuzz/corpus/<target>,
# the named inputs (regression inputs named after the fault they pin, and the hand-made seeds)
# all stay, and of the hash-named ones only those that add coverage beyond them are kept.
# Run it after adding a long run's findings; TARGETS limits it to some targets ("jpeg png").
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -- -j"${JOBS:-$(nproc)}" >build/fuzz-build.log || { cat build/fuzz-build.log; exit 1; }
work=build/fuzz/merge
for corpus in ${TARGETS:-$(ls tests/fuzz/corpus)}; do
  from=tests/fuzz/corpus/$corpus
  rm -rf "$work" && mkdir -p "$work/kept" "$work/hashed"
  find "$from" -maxdepth 1 -type f -regextype posix-extended -regex '.*/[0-9a-f]{40}' -exec cp {} "$work/hashed/" \;
  find "$from" -maxdepth 1 -type f -regextype posix-extended ! -regex '.*/[0-9a-f]{40}' -exec cp {} "$work/kept/" \;
  before=$(find "$from" -maxdepth 1 -type f | wc -l)
  build/fuzz/bin/fuzz_"$corpus" -merge=1 -rss_limit_mb=2048 -timeout=10 "$work/kept" "$work/hashed" \
    >"$work.log" 2>&1 || { tail -30 "$work.log"; exit 1; }
  find "$from" -maxdepth 1 -type f -regextype posix-extended -regex '.*/[0-9a-f]{40}' -delete
  find "$work/kept" -maxdepth 1 -type f -regextype posix-extended -regex '.*/[0-9a-f]{40}' -exec cp {} "$from/" \;
  echo "$corpus: $before inputs, $(find "$from" -maxdepth 1 -type f | wc -l) kept"
done
