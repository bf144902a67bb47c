#!/usr/bin/env bash
# Dependencies point one way: apps -> content -> game -> platform. The build already keeps
# other layers' headers off the game's include path; this catches the system libraries that
# sit on every include path (SDL2, ENet, SQLite, libcurl, ...), any reach into a layer below,
# and the platform's access headers, which only implementations of a kind may use.
set -u
root=${1:?usage: check_layering.sh SOURCE_DIR}
cd "$root" || exit 2
status=0

forbid() { # forbid LAYER_DIR PATTERN WHAT
  local hits
  hits=$(grep -rnE --include='*.h' --include='*.cpp' "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($2)" "$1" 2>/dev/null)
  if [ -n "$hits" ]; then
    echo "$1 must not include $3:"
    echo "$hits"
    status=1
  fi
}

outside='SDL|enet/|sqlite3|curl/|spdlog/|openssl/|msgpack|nlohmann/'
forbid game "engine/|services/|content/|apps/|platform/access/|$outside" "engine or service internals, the implementations' access headers, content, apps or outside libraries"
forbid content "engine/|services/|apps/|platform/access/|SDL|enet/|sqlite3|curl/|spdlog/|openssl/" "engine or service internals, the implementations' access headers, apps or outside libraries other than data parsers"
forbid platform "engine/|services/|game/|content/|apps/|$outside" "anything but the standard library"
[ $status -eq 0 ] && echo "layering: game, content and platform stay on their side"
exit $status
