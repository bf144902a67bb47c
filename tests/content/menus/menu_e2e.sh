#!/usr/bin/env bash
# Plays the menu scene end to end in a headless arena on a fresh data folder.
# Usage: menu_e2e.sh ARENA SCRIPT [ARENA OPTION...]
set -euo pipefail
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
# Unless the test says otherwise no ad is ever ready, so the run does not depend on the
# networks' random fill.
export PA_ADS_PRIMARY_FILL=${PA_ADS_PRIMARY_FILL:-0} PA_ADS_FALLBACK_FILL=${PA_ADS_FALLBACK_FILL:-0}
arena=$1 script=$2
shift 2
"$arena" --headless --room 127.0.0.1:0 --data-dir "$data" --script "$script" "$@"
