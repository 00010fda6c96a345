#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Prints, one a line, every C and C++ source and header of our own tree (paths relative to the
# top folder), found on disk rather than asked of git, so it also works in a copy made from an
# archive. Build folders, npm packages and the fuzz corpus (inputs, not code) are left out.
set -euo pipefail
cd "$(dirname "$0")/.."
find . \( -path ./.git -o -path ./build -o -path './build-*' -o -path ./.cache -o -name node_modules \
          -o -path ./tests/fuzz/corpus \) -prune \
     -o -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print |
  sed 's|^\./||' | LC_ALL=C sort
