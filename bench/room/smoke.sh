#!/usr/bin/env bash
# Starts arena-room on a free loopback port, runs a short arena-load against it, stops it.
set -euo pipefail
room=${1:?usage: smoke.sh ARENA_ROOM ARENA_LOAD}
load=${2:?usage: smoke.sh ARENA_ROOM ARENA_LOAD}
out=$(mktemp)
trap 'kill "$pid" 2>/dev/null || true; rm -f "$out"' EXIT
"$room" --bind 127.0.0.1:0 --max-per-address 65535 --quiet >"$out" &
pid=$!
port=
for _ in $(seq 100); do
  port=$(awk '/^listening/ {print $3; exit}' "$out")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { echo "smoke: arena-room did not start"; exit 1; }
"$load" --server "127.0.0.1:$port" --clients 10 --seconds 2 --warmup 0.5 --interval 1 --server-pid "$pid"
kill -TERM "$pid"
wait "$pid"
