#!/usr/bin/env bash
# Start-up to the first drawn frame and resident memory while the title shows, of the real
# arena window on a virtual display. Usage: bench/sdl/startup_and_memory.sh BUILD_DIR [RUNS]
set -u
build=${1:?usage: startup_and_memory.sh BUILD_DIR [RUNS]}
runs=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
arena="$build/apps/arena/arena"
[ -x "$arena" ] || { echo "no arena in $build"; exit 2; }
measure() {
  local data log pid rss
  data=$(mktemp -d)
  log="$data/out.log"
  "$arena" --data-dir "$data" >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    grep -q "first frame drawn" "$log" && break
    sleep 0.1
  done
  sleep 2  # the title settles
  rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null)
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  echo "$(grep -o 'first frame drawn [0-9]* ms' "$log" | grep -o '[0-9]*') ms to the first frame, ${rss:-?} kB resident"
  rm -rf "$data"
}
export -f measure
export arena
for _ in $(seq "$runs"); do
  if [ -n "${DISPLAY:-}" ]; then measure; else "$here/../../tests/engine/sdl/run_with_xvfb.sh" bash -c measure; fi
done
