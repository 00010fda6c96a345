#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the libFuzzer targets (clang, ASan + UBSan) and fuzzes each for a short while on a
# scratch copy of its seed corpus, so a new crash shows in every test run. Anything a run finds
# is left in build/fuzz/findings and fails the script. FUZZ_SECONDS sets the time per target.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-10}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -- -j"$(nproc)" >build/fuzz-build.log || { cat build/fuzz-build.log; exit 1; }
runs=build/fuzz/runs findings=build/fuzz/findings
# Leaks inside the libraries (not ours) are no finding.
export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan-libraries.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
rm -rf "$runs" && mkdir -p "$runs" "$findings"
status=0
for corpus in tests/fuzz/corpus/*/; do
  name=$(basename "$corpus")
  cp -r "$corpus" "$runs/$name"
  if build/fuzz/bin/fuzz_"$name" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
       -artifact_prefix="$findings/$name-" "$runs/$name" >"$runs/$name.log" 2>&1; then
    echo "fuzz_$name: $(grep -o 'Done [0-9]* runs' "$runs/$name.log" || echo done) in ${seconds} s, nothing found"
  else
    echo "fuzz_$name FOUND A FAULT (input in $findings):"
    tail -30 "$runs/$name.log"
    status=1
  fi
done
exit "$status"
