#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Checks that quillfen-cli's manual page has an entry in OPTIONS for every option its --help
# shows, and one in STEPS for every step, so the page stays complete as the command line grows.
# Usage: check_manual.sh QUILLFEN_CLI MANUAL_PAGE
set -euo pipefail
cli=$1 manual=$2
help=$("$cli" --help)

# The tags of a section's entries: the line after each .TP, without font macros and escapes.
tags() {
  awk -v section="$1" '/^\.SH/ { name = $2 } tagged && name == section { print } { tagged = /^\.TP/ }' "$manual" |
    sed -E 's/^\.[A-Z]+ //; s/\\-/-/g; s/\\f[BIRP]//g; s/"//g'
}
documents() { grep -qE -- "(^|[^[:alnum:]-])$2([^[:alnum:]-]|$)" <<<"$(tags "$1")"; }

options=$(sed -n '/^Options:/,/^$/p' <<<"$help" | grep -oE -- '(^|[ ,])--?[[:alnum:]][[:alnum:]-]*' | tr -d ' ,' | sort -u)
# The STEP line may wrap: the Arguments section is read as one line.
steps=$(sed -n '/^Arguments:/,$p' <<<"$help" | tr -s ' \n' ' ' | sed -n 's/.* STEP \(.*\) (default.*/\1/p' | tr ',' ' ' | sed 's/ or / /g')
[ -n "$options" ] || { echo "FAIL: no options found in --help:"; echo "$help"; exit 1; }
[ -n "$steps" ] || { echo "FAIL: no steps found in the STEP line of --help:"; echo "$help"; exit 1; }

status=0
for name in $options; do
  documents OPTIONS "$name" || { echo "FAIL: the OPTIONS of $manual have no entry for '$name'"; status=1; }
done
for name in $steps; do
  documents STEPS "$name" || { echo "FAIL: the STEPS of $manual have no entry for '$name'"; status=1; }
done
exit "$status"
