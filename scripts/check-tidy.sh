#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs clang-tidy with the project's .clang-tidy over every source of ours that the release
# build compiles (its compile_commands.json), several files at once, and lists each warning
# once (a header's warning shows in every file that includes it). Fails on any warning or error.
# TIDY_JOBS sets how many files are checked at once (default: the machine's cores).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD build=build/release
command -v clang-tidy >/dev/null || { echo "tidy: clang-tidy not found (scripts/install-deps.sh installs it)"; exit 1; }
# The sources include headers that the build generates (Designer forms, moc), so build first.
mkdir -p build
bash scripts/build.sh release >build/tidy-build.log 2>&1 || { cat build/tidy-build.log; exit 1; }

# Ours: a file the build compiles that scripts/list-sources.sh lists (so not moc's output).
mapfile -t units < <(grep -o '"file": "[^"]*"' "$build/compile_commands.json" | sed 's/^"file": "//; s/"$//' |
  LC_ALL=C sort -u | grep -Fx -f <(bash scripts/list-sources.sh | sed "s|^|$top/|"))
[ ${#units[@]} -gt 0 ] || { echo "tidy: no sources of ours in $build/compile_commands.json"; exit 1; }

# Each file's report goes to a log of its own, so reports made at once never interleave.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
printf '%s\n' "${units[@]}" | xargs -d '\n' -P "${TIDY_JOBS:-$(nproc)}" -I{} sh -c \
  'clang-tidy -p "$1" --quiet "$2" >"$3/$(echo "$2" | tr / _).log" 2>&1 || echo "$2" >>"$3/failed"' \
  sh "$build" {} "$logs"
mapfile -t findings < <(cat "$logs"/*.log | grep -E '^[^ ].*:[0-9]+:[0-9]+: (warning|error):' |
  sed "s|^$top/||" | LC_ALL=C sort -u)
if [ ${#findings[@]} -eq 0 ] && [ ! -e "$logs/failed" ]; then
  echo "tidy: ${#units[@]} files, no warnings"
  exit 0
fi
printf '%s\n' "${findings[@]}"
[ ! -e "$logs/failed" ] || sed "s|^$top/|clang-tidy failed on |" "$logs/failed"
files=$(printf '%s\n' "${findings[@]}" | cut -d: -f1 | sort -u | wc -l)
echo "tidy: ${#findings[@]} warnings and errors in $files files (clang-tidy -p $build FILE shows each in full)"
exit 1
