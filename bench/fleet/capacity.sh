#!/usr/bin/env bash
# The fleet's capacity table: for 1, 2 and 4 processes (tools/fleet, each pinned to a core of
# its own), arena-load with the same players per process on the other cores, and one line per
# run: players held, round trip, losses, states delivered, the spread of players, the join
# time, each server's cores and how long a generator thread took to come back to its bots (when
# that is long, the generator was starved and the round trip says little about the servers). Then the same join on one process without a directory, for comparison. The load
# average goes with every line: this machine may be shared.
#
#   bench/fleet/capacity.sh [--per-process N] [--seconds S] [--server-cores 0,1,2,3]
#                           [--load-cores 5-14] [--threads 10] [--redis-core 4] [--counts "1 2 4"]
#
# --threads: the bots' threads, one per load core (more would only take turns on them).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$root/build/release}
per=1000 seconds=15 server_cores=0,1,2,3 load_cores=5-14 redis_core=4 counts="1 2 4" threads=10
while [ $# -gt 0 ]; do
  case $1 in
    --per-process) per=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --server-cores) server_cores=$2; shift 2 ;;
    --load-cores) load_cores=$2; shift 2 ;;
    --redis-core) redis_core=$2; shift 2 ;;
    --counts) counts=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    *) echo "capacity: unknown option $1" >&2; exit 2 ;;
  esac
done
load=$build/bench/room/arena-load
IFS=, read -r -a cores <<<"$server_cores"

# The numbers of arena-load's summary lines, in the table's order.
row() {  # LABEL OUTPUT
  local out=$2
  local summary rtt lost delivered spread join cpu gap
  summary=$(grep '^arena-load:' <<<"$out" | tail -1)
  rtt=$(sed -n 's/.*rtt p50 \([0-9.]*\) ms p99 \([0-9.]*\) ms.*/\1 \/ \2 ms/p' <<<"$summary")
  lost=$(sed -n 's/.* lost \([0-9]*\) .*/\1/p' <<<"$summary")
  delivered=$(sed -n 's/.*states delivered \([0-9.]*\) %.*/\1 %/p' <<<"$summary")
  gap=$(sed -n 's/.*bot pass gap p99 \([0-9.]*\) ms.*/\1 ms/p' <<<"$summary")
  spread=$(sed -n 's/.* spread \([0-9.]*\)$/\1/p' <<<"$out")
  join=$(sed -n 's/^join p50 \([0-9.]*\) ms p99 \([0-9.]*\) ms.*/\1 \/ \2 ms/p' <<<"$out")
  cpu=$(sed -n 's/^server cpu by process\(.*\)/\1/p; s/^server cpu \([0-9.]*\) cores.*/\1/p' <<<"$out" | tail -1)
  printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$1" "$rtt" "$lost" "$delivered" \
    "${spread:--}" "$join" "$cpu" "$gap" "$(cut -d' ' -f1-3 /proc/loadavg)"
}

echo "| run | rtt p50 / p99 | lost | states delivered | spread | join p50 / p99 | server cores | generator pass gap p99 | load average |"
echo "|---|---|---|---|---|---|---|---|---|"
for n in $counts; do
  dir=$(mktemp -d -t pa-capacity-XXXXXX)
  "$root/tools/fleet" --processes "$n" --cores "$(IFS=,; echo "${cores[*]:0:$n}")" \
    --redis-core "$redis_core" --dir "$dir" --detach -- --max-peers 4095 --max-rooms 1100 \
    --max-per-address 65535 \
    --quiet >/dev/null
  # shellcheck disable=SC1091
  . "$dir/fleet.env"
  sleep 1.5  # every process renewed once: the directory knows them all
  out=$(taskset -c "$load_cores" "$load" --server "$FLEET_SERVERS" --clients $((n * per)) \
          --seconds "$seconds" --threads "$threads" --interval 1000 --server-pid "$FLEET_PIDS" \
          --directory "$FLEET_REDIS" 2>&1 || true)
  "$root/tools/fleet" --stop "$dir"
  rm -rf "$dir"
  row "$n processes, $((n * per)) players" "$out"
done

# The same players on one process that places nothing: the join without a directory.
log=$(mktemp)
taskset -c "${cores[0]}" "$build/apps/arena-room/arena-room" --bind 127.0.0.1:0 --max-peers 4095 \
  --max-per-address 65535 \
  --max-rooms 1100 --quiet >"$log" &
pid=$!
for _ in $(seq 100); do grep -q '^listening' "$log" && break; sleep 0.05; done
port=$(awk '/^listening/ {print $3; exit}' "$log")
out=$(taskset -c "$load_cores" "$load" --server "127.0.0.1:$port" --clients "$per" \
        --seconds "$seconds" --threads "$threads" --interval 1000 --server-pid "$pid" 2>&1 || true)
kill -TERM "$pid"
wait "$pid" || true
rm -f "$log"
row "1 process alone, $per players" "$out"
