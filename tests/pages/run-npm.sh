#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs npm for the page tests with the user's own npm settings (registry mirror, proxy, cafile,
# login) while npm's cache and logs stay in CACHE, inside the build folder. The tests' HOME is a
# folder of the build, so npm is told where the user's .npmrc is: USERCONFIG (the .npmrc of the
# home the build was configured in), unless the environment names another one. The rest of the
# user's NPM_CONFIG_* environment reaches npm as it is.
#
# run-npm.sh NPM USERCONFIG CACHE ARGUMENT...
set -euo pipefail
npm=$1 userconfig=${npm_config_userconfig:-${NPM_CONFIG_USERCONFIG:-$2}} cache=$3
shift 3
exec "$npm" --userconfig "$userconfig" --cache "$cache" --logs-dir "$cache/_logs" --no-update-notifier "$@"
