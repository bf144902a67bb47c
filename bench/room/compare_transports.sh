#!/usr/bin/env bash
# One run, one table: arena-room over ENet, arena-room over WebSocket and (once
# bench/room/colyseus/install.sh has put it in its cache folder) a Colyseus 0.18 server,
# each pinned to one core and driven by the same bots: rooms of four, states at 30 Hz, two
# timed calls to itself and two to the others a second.
#
#   bench/room/compare_transports.sh BUILD_DIR [CLIENTS...]
#
# SERVER_CORE (3) and LOAD_CORES (4-9) choose the cores; SECONDS_EACH (12) the length of each
# run after its 2 seconds of warm-up.
set -euo pipefail
build=${1:?usage: compare_transports.sh BUILD_DIR [CLIENTS...]}
shift
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(500 1000 2000)
server_core=${SERVER_CORE:-3}
load_cores=${LOAD_CORES:-4-9}
seconds=${SECONDS_EACH:-12}
room="$build/apps/arena-room/arena-room"
load="$build/bench/room/arena-load"
here="$(cd "$(dirname "$0")" && pwd)"
colyseus="${PA_COLYSEUS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/pandora-arena/colyseus}"
threads=$(( $(taskset -c "$load_cores" nproc) ))

out=$(mktemp)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -f "$out"' EXIT

wait_lines() {  # FILE PATTERN: the line's third word once printed
  for _ in $(seq 200); do
    local v
    v=$(awk -v p="$2" '$1 == p {print $3; exit}' "$1")
    [ -n "$v" ] && { echo "$v"; return; }
    sleep 0.05
  done
  echo "compare: the server did not start" >&2
  exit 1
}

row() {  # TRANSPORT CLIENTS LOAD_LINE SERVER_LINE
  local tr=$1 n=$2 line=$3 srv=$4
  local p50 p99 lost states cpu perclient
  p50=$(sed -n 's/.* rtt p50 \([0-9.]*\) ms.*/\1/p' <<<"$line")
  p99=$(sed -n 's/.* rtt p50 [0-9.]* ms p99 \([0-9.]*\) ms.*/\1/p' <<<"$line")
  lost=$(sed -n 's/.* lost \([0-9]*\).*/\1/p' <<<"$line")
  states=$(sed -n 's/.* states delivered \([0-9.]*\) %.*/\1/p' <<<"$line")
  cpu=$(sed -n 's/^server cpu \([0-9.]*\) cores.*/\1/p' <<<"$srv")
  perclient=$(sed -n 's/.*(\([-0-9]*\) B per client).*/\1/p' <<<"$srv")
  printf '| %-9s | %6s | %5s | %6s / %-7s | %5s | %6s %% | %6s |\n' "$tr" "$n" "$cpu" "$p50" "$p99" \
    "$lost" "$states" "$perclient"
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); server on core $server_core, bots on $load_cores"
echo "| transport | bots   | cores | rtt p50 / p99 ms | lost  | states   | B/bot  |"
echo "|---|---|---|---|---|---|---|"
for n in "${counts[@]}"; do
  for tr in enet ws; do
    taskset -c "$server_core" "$room" --bind 127.0.0.1:0 --ws-bind 127.0.0.1:0 --quiet \
      --max-peers 4095 --max-rooms 1100 --max-per-address 65535 >"$out" &
    pid=$!
    if [ "$tr" = ws ]; then port=$(wait_lines "$out" ws-listening); else port=$(wait_lines "$out" listening); fi
    result=$(taskset -c "$load_cores" "$load" --server "127.0.0.1:$port" --transport "$tr" \
      --clients "$n" --seconds "$seconds" --interval 1000 --server-pid "$pid" \
      --threads "$threads" 2>/dev/null || true)
    kill -TERM "$pid"; wait "$pid" || true; pid=
    row "$tr" "$n" "$(grep '^arena-load:' <<<"$result")" "$(grep '^server cpu' <<<"$result")"
  done
  if [ -d "$colyseus/node_modules/@colyseus/core" ]; then
    # The scripts run from the cache folder, where Node finds Colyseus.
    cp "$here/colyseus/server.mjs" "$here/colyseus/load.mjs" "$colyseus/"
    taskset -c "$server_core" node "$colyseus/server.mjs" 0 >"$out" 2>/dev/null &
    pid=$!
    port=$(wait_lines "$out" listening)
    result=$(taskset -c "$load_cores" node "$colyseus/load.mjs" --port "$port" --clients "$n" \
      --seconds "$seconds" --server-pid "$pid" --processes "$threads" 2>/dev/null || true)
    kill -TERM "$pid"; wait "$pid" || true; pid=
    row colyseus "$n" "$(grep '^arena-load:' <<<"$result")" "$(grep '^server cpu' <<<"$result")"
  fi
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
