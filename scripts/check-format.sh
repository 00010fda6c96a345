#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Checks our C and C++ sources (scripts/list-sources.sh) against .clang-format: lists every file
# that differs and fails when there is one. With --fix it formats those files in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(bash scripts/list-sources.sh)
[ ${#sources[@]} -gt 0 ] || { echo "format: no C or C++ sources found"; exit 1; }
mapfile -t unformatted < <(printf '%s\0' "${sources[@]}" |
  xargs -0 -P "$(nproc)" -n 1 sh -c 'clang-format "$1" | cmp -s - "$1" || echo "$1"' sh | sort)
if [ ${#unformatted[@]} -eq 0 ]; then
  echo "format: ${#sources[@]} files as .clang-format lays them out"
  exit 0
fi
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${unformatted[@]}"
  printf 'formatted %s\n' "${unformatted[@]}"
  exit 0
fi
printf 'not formatted: %s\n' "${unformatted[@]}"
echo "format: ${#unformatted[@]} files differ from .clang-format (bash scripts/check-format.sh --fix formats them)"
exit 1
