#!/usr/bin/env bash
# Installs what is missing, builds the optimised and the sanitizer builds, and runs every
# test in both.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
for preset in release asan; do
  echo "== $preset build"
  bash scripts/build.sh "$preset"
  echo "== $preset tests"
  ctest --preset "$preset"
done
