#!/usr/bin/env bash
# Four arena windows in one Battle room on a virtual display with SDL's software renderer, and
# the room server, all pinned to two cores: each window's frame rate while every character
# attacks, and each window's resident memory at its peak.
# Usage: bench/battle/four_windows.sh BUILD_DIR [CORES] [FRAMES]
set -u
build=${1:?usage: four_windows.sh BUILD_DIR [CORES] [FRAMES]}
cores=${2:-0,1}
frames=${3:-600}
here=$(cd "$(dirname "$0")" && pwd)
arena="$build/apps/arena/arena"
room="$build/apps/arena-room/arena-room"
[ -x "$arena" ] && [ -x "$room" ] || { echo "no arena or arena-room in $build"; exit 2; }
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
export PA_ADS_PRIMARY_FILL=0 PA_ADS_FALLBACK_FILL=0

# Accounts and characters first, headless and unpinned: not part of the figure.
for i in 1 2 3 4; do
  mkdir -p "$work/p$i"
  printf 'expect-scene title 10\ntap Canvas/Screen\nexpect-scene create 30\ntype Canvas/NameField W%s\nexpect-scene setting 30\n' "$i" >"$work/p$i/create.txt"
  "$arena" --headless --room 127.0.0.1:0 --data-dir "$work/p$i" --script "$work/p$i/create.txt" >/dev/null 2>&1 &
done
wait

taskset -c "$cores" "$room" --bind 127.0.0.1:0 >"$work/room.out" 2>&1 &
for _ in $(seq 50); do grep -q '^listening' "$work/room.out" && break; sleep 0.1; done
port=$(awk '/^listening/ {print $3; exit}' "$work/room.out")
[ -n "$port" ] || { echo "arena-room did not start"; exit 1; }

play() {
  local i=$1
  cat >"$work/p$i/play.txt" <<SCRIPT
expect-scene title 10
tap Canvas/Screen
expect-scene setting 30
expect-active Canvas/MainMenu/Menus/TopMenu true 15
wait 1
tap Canvas/MainMenu/Menus/TopMenu/BattleButton
expect-scene game 15
expect-active "@plate=Lv.1 W$i" true 20
wait 8
tap Canvas/AutoButton
wait 1
frames $frames
wait 1
SCRIPT
  # No SDL_RENDER_DRIVER: naming one also turns SDL's framebuffer acceleration back on, a GL
  # drawn on the CPU; on a machine without a GPU (no /dev/dri) the game picks the software
  # renderer itself.
  taskset -c "$cores" "$arena" --window 450x800 --room "127.0.0.1:$port" \
    --data-dir "$work/p$i" --script "$work/p$i/play.txt" 2>"$work/p$i/log.txt" |
    while IFS= read -r line; do echo "$(date +%s.%N) $line"; done >"$work/p$i/timed.txt" &
}
run() {
  for i in 1 2 3 4; do play "$i"; done
  sleep 2
  peak=(0 0 0 0 0)
  while pgrep -f -- "--data-dir $work/p" >/dev/null; do
    for i in 1 2 3 4; do
      pid=$(pgrep -f -- "--data-dir $work/p$i " | head -n1)
      rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
      [ "${rss:-0}" -gt "${peak[$i]}" ] && peak[$i]=$rss
    done
    sleep 0.5
  done
  for i in 1 2 3 4; do
    from=$(awk '/ok tap Canvas\/AutoButton/ {t=$1} /ok wait 1$/ && t {print $1; exit}' "$work/p$i/timed.txt")
    to=$(awk '/ok frames/ {print $1; exit}' "$work/p$i/timed.txt")
    if [ -n "$from" ] && [ -n "$to" ]; then
      echo "window $i: $(echo "$frames / ($to - $from)" | bc -l | cut -c1-5) frames/s, peak ${peak[$i]} kB resident"
    else
      echo "window $i: did not finish: $(grep -E '^[0-9.]+ fail' "$work/p$i/timed.txt")"
    fi
  done
}
if [ -n "${DISPLAY:-}" ]; then
  run
else
  export -f play run
  export work frames arena cores port
  "$here/../../tests/engine/sdl/run_with_xvfb.sh" bash -c run
fi
