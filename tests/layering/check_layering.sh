#!/usr/bin/env bash
# Dependencies point one way: apps -> content -> game -> platform. The build already keeps
# other layers' headers off the game's include path; this catches the system libraries that
# sit on every include path (SDL2, ENet, SQLite, libcurl, ...), any reach into a layer below,
# and the platform's access headers, which only implementations of a kind may use.
set -u
root=${1:?usage: check_layering.sh SOURCE_DIR}
cd "$root" || exit 2
status=0

forbid() { # forbid LAYER_DIR PATTERN WHAT [FILES]: FILES '*.h' looks at headers alone
  local hits
  local files=(--include='*.h' --include='*.cpp')
  [ $# -ge 4 ] && files=(--include="$4")
  hits=$(grep -rnE "${files[@]}" "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($2)" "$1" 2>/dev/null)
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
# Inside the battle (game/battle/game_manager.h says why each way): the room connection is the
# bottom, rules never reach the views, and objects reach only the two managers the game's design
# has them call, from their sources, so no view header rebuilds an object's users.
battle=game/battle
forbid $battle/net "game/battle/(objects|rules|view)/" "the fighting objects, the rules or the views"
forbid $battle/rules "game/battle/view/" "the views"
forbid $battle/objects "game/battle/view/" "the views in a header" '*.h'
hits=$(grep -rnE --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"game/battle/view/' \
  $battle/objects | grep -vE '"game/battle/view/(name_plate_manager|screen_log_manager)\.h"')
if [ -n "$hits" ]; then
  echo "$battle/objects may include of the views only the name plate and screen log managers:"
  echo "$hits"
  status=1
fi
[ $status -eq 0 ] && echo "layering: game, content and platform stay on their side; the battle leans one way"
exit $status
