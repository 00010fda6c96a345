#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Checks that npm as the page tests run it (run-npm.sh) takes the user's settings from the
# .npmrc it is given and from the NPM_CONFIG_* environment, although HOME is a folder of the
# build, while its cache and logs stay where the build puts them. It only asks npm for
# settings: nothing is fetched.
# Usage: check-npm-config.sh NPM
set -euo pipefail
npm=$1 run_npm=$(cd "$(dirname "$0")" && pwd)/run-npm.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cache="$scratch/build-cache"
# The user's .npmrc: a mirror, and a cache and log folder of their own, which the build overrides.
printf '%s\n' 'registry=http://mirror.invalid/npm/' "cache=$scratch/user-cache" "logs-dir=$scratch/user-logs" \
  >"$scratch/npmrc"
printf '%s\n' 'registry=http://other-mirror.invalid/' >"$scratch/named-npmrc"
unset npm_config_userconfig NPM_CONFIG_USERCONFIG

# What npm, run as the page tests run it with the .npmrc above, says of a few settings.
settings() { (cd "$scratch" && bash "$run_npm" "$npm" "$scratch/npmrc" "$cache" config get registry proxy cache logs-dir); }
status=0
# says CASE SETTING=VALUE OUTPUT: fails the check unless the output holds that line.
says() { grep -qxF -- "$2" <<<"$3" || { echo "FAIL: $1: npm does not say $2 but:"; echo "$3"; status=1; }; }

got=$(settings)
says "the user's .npmrc" registry=http://mirror.invalid/npm/ "$got"
says "the build's cache, not the user's" "cache=$cache" "$got"
says "the build's logs, not the user's" "logs-dir=$cache/_logs" "$got"
got=$(NPM_CONFIG_PROXY=http://proxy.invalid:3128/ settings)
says "the NPM_CONFIG_ environment" proxy=http://proxy.invalid:3128/ "$got"
got=$(NPM_CONFIG_USERCONFIG="$scratch/named-npmrc" settings)
says "a .npmrc the environment names" registry=http://other-mirror.invalid/ "$got"
exit "$status"
