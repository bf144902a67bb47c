#!/usr/bin/env bash
# A move from one player's screen to another's, across processes as players meet: arena-room
# and two headless players (arena --realtime) in a Battle room, each on a core of its own. The
# mover walks a short step every 1.5 seconds; both players trace the mover's x at the end of
# every frame it changed in, stamped with the machine's monotonic clock. A move's latency runs
# from the end of the mover's first frame that shows it to the end of the watcher's.
#   move_latency.sh ARENA ARENA_ROOM [RUNS] [MOVES] [SERVER_CORE MOVER_CORE WATCHER_CORE]
# Prints each run's mean, p50, p99 and worst in ms, then the same over every move of every run.
# MOVER_TRANSPORT=ws has the mover come in over the server's WebSocket listener, as a page
# does, while the watcher stays on ENet.
set -euo pipefail
arena=${1:?usage: move_latency.sh ARENA ARENA_ROOM [RUNS] [MOVES] [CORES...]}
room=${2:?usage: move_latency.sh ARENA ARENA_ROOM [RUNS] [MOVES] [CORES...]}
runs=${3:-10}
moves=${4:-15}
server_core=${5:-0}
mover_core=${6:-1}
watcher_core=${7:-2}

work=$(mktemp -d "${TMPDIR:-/tmp}/pa-move.XXXXXX")
server=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT

first_start() {  # NAME: a character in the shared world, made on the virtual clock
  printf '%s\n' "expect-scene title 5" "tap Canvas/Screen" "tap Canvas/Screen" \
    "expect-scene create 15" "expect-active AppManager/LoadCanvas/Raycast false 5" \
    "type Canvas/NameField $1" "expect-scene setting 15" >"$work/$1-new.txt"
  timeout 60 "$arena" --headless --room 127.0.0.1:0 --data-dir "$work/$1" \
    --cloud-dir "$work/cloud" --script "$work/$1-new.txt" >"$work/$1-new.log" 2>&1 ||
    { echo "move_latency: first start of $1 failed"; cat "$work/$1-new.log"; exit 1; }
}
into_battle() {  # NAME OTHER: signed in, in the Battle room, the other player's character seen
  printf '%s\n' "expect-scene title 10" "tap Canvas/Screen" "expect-scene setting 30" \
    "expect-active Canvas/MainMenu/Menus/TopMenu true 15" "wait 1" \
    "tap Canvas/MainMenu/Menus/TopMenu/BattleButton" "expect-scene game 10" \
    "expect-active @Name=$2 true 30" "trace @Name=Mover x" "wait 3"
}

first_start Mover
first_start Watcher
all=$work/all.txt
: >"$all"
for run in $(seq "$runs"); do
  rm -rf "$work/cloud/room.log"
  taskset -c "$server_core" "$room" --bind 127.0.0.1:0 --ws-bind 127.0.0.1:0 --quiet \
    >"$work/room.log" 2>&1 &
  server=$!
  port=
  for _ in $(seq 100); do
    port=$(awk '/^listening/ {print $3; exit}' "$work/room.log")
    [ -n "$port" ] && break
    sleep 0.05
  done
  [ -n "$port" ] || { echo "move_latency: arena-room did not start"; exit 1; }
  ws_port=$(awk '/^ws-listening/ {print $3; exit}' "$work/room.log")
  { into_battle Mover Watcher
    for i in $(seq "$moves"); do
      # Left and right by turns, so the mover stays near where it came in.
      if [ $((i % 2)) = 1 ]; then dx=1; else dx=-1; fi
      echo "push Canvas/MovementPanel $dx 0 0.2"
      echo "wait 1.3"
    done
    echo "wait 2"; } >"$work/mover.txt"
  { into_battle Watcher Mover
    echo "wait $((moves * 3 / 2 + 6))"; } >"$work/watcher.txt"
  for who in mover watcher; do
    core=$mover_core
    [ "$who" = watcher ] && core=$watcher_core
    name=Mover
    [ "$who" = watcher ] && name=Watcher
    address="127.0.0.1:$port"
    [ "$who" = mover ] && [ "${MOVER_TRANSPORT:-enet}" = ws ] && address="ws://127.0.0.1:$ws_port"
    timeout $((moves * 2 + 90)) taskset -c "$core" "$arena" --headless --realtime \
      --room "$address" --data-dir "$work/$name" --cloud-dir "$work/cloud" \
      --script "$work/$who.txt" >"$work/$who.log" 2>&1 &
    eval "${who}_pid=$!"
  done
  wait "$mover_pid" || { echo "move_latency: the mover's run failed"; tail -5 "$work/mover.log"; exit 1; }
  wait "$watcher_pid" || { echo "move_latency: the watcher's run failed"; tail -5 "$work/watcher.log"; exit 1; }
  kill -TERM "$server"
  wait "$server" || true
  server=
  # A move starts at the mover's first change after half a second without one; it shows on
  # the watcher at the watcher's first change after that.
  awk -v run="$run" '
    FNR == 1 { file++ }
    /^trace @Name=Mover x / {
      t = $NF
      # The mover'"'"'s first line is where it came in, not a move.
      if (file == 1) { if (lines++ && t - last > 500) starts[++n] = t; last = t }
      else seen[++m] = t
    }
    END {
      j = 1
      for (i = 1; i <= n; i++) {
        while (j <= m && seen[j] < starts[i]) j++
        if (j > m) break
        if (i < n && seen[j] >= starts[i + 1]) continue
        printf "%d %.3f\n", run, seen[j] - starts[i]
      }
    }' "$work/mover.log" "$work/watcher.log" >"$work/run.txt"
  cat "$work/run.txt" >>"$all"
  sort -n -k2 "$work/run.txt" | awk -v run="$run" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" '
    { v[NR] = $2; s += $2 }
    END {
      if (NR == 0) { print "run " run ": no move was seen"; exit 1 }
      p99 = v[int(NR * 0.99 + 0.999999)]
      printf "run %d: %d moves, mean %.1f ms, p50 %.1f ms, p99 %.1f ms, worst %.1f ms (load %s)\n",
             run, NR, s / NR, v[int((NR - 1) / 2) + 1], p99, v[NR], load
    }'
done
sort -n -k2 "$all" | awk '
  { v[NR] = $2; s += $2 }
  END {
    printf "all: %d moves, mean %.1f ms, p50 %.1f ms, p99 %.1f ms, worst %.1f ms\n",
           NR, s / NR, v[int((NR - 1) / 2) + 1], v[int(NR * 0.99 + 0.999999)], v[NR]
  }'
