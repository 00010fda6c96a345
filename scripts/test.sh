#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what is missing, checks the formatting, builds the optimised and the sanitizer
# builds, and runs every test in both, then the worker pool's tests once more under
# ThreadSanitizer (a build of its own, as ASan and TSan cannot share one), then clang-tidy. Every check runs
# even after one failed; the exit status is 1 when any of them failed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1
# The compiler's and the tools' scratch files stay in the build folder too.
export TMPDIR="$PWD/build/tmp"
mkdir -p "$TMPDIR"
failed=()
echo "== format"
bash scripts/check-format.sh || failed+=("format")
for preset in release asan tsan; do
  echo "== $preset build"
  if ! bash scripts/build.sh "$preset"; then
    failed+=("$preset build")
    continue
  fi
  echo "== $preset tests"
  ctest --preset "$preset" || failed+=("$preset tests")
done
echo "== tidy (clang-tidy with the project's .clang-tidy, no finding allowed)"
bash scripts/check-tidy.sh || failed+=("tidy")
echo "== fuzz (a short run of each target)"
bash scripts/fuzz-short.sh || failed+=("fuzz")
if [ ${#failed[@]} -gt 0 ]; then
  printf '== FAILED: %s\n' "${failed[@]}"
  exit 1
fi
