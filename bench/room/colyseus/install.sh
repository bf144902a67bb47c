#!/usr/bin/env bash
# Installs Colyseus 0.18 (pinned in package.json here) into a cache folder outside the work
# tree, for bench/room/compare_transports.sh only: the game never ships or runs it.
set -euo pipefail
src="$(cd "$(dirname "$0")" && pwd)"
dest="${PA_COLYSEUS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/pandora-arena/colyseus}"
command -v npm >/dev/null || { echo "colyseus: npm is needed" >&2; exit 1; }
mkdir -p "$dest"
cp "$src/package.json" "$dest/"
(cd "$dest" && npm install --omit=dev --no-audit --no-fund --loglevel=error >/dev/null)
echo "colyseus: installed in $dest"
