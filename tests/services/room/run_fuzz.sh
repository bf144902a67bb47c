#!/usr/bin/env bash
# Builds a fuzz target of the room service with clang (libFuzzer needs it; the main build uses
# g++) and runs it briefly from its seed corpus:
#   decode     the room protocol's decoder, seeded with one datagram of each message kind
#   ws_frames  the server's WebSocket frame reader, seeded with a few clients' frames
set -euo pipefail
usage="usage: run_fuzz.sh SOURCE_DIR BUILD_DIR [SECONDS] [decode|ws_frames]"
src=${1:?$usage}
out=${2:?$usage}
seconds=${3:-5}
target=${4:-decode}
case "$target" in
  decode)
    sources=("$src/services/room/protocol.cpp" "$src/tests/services/room/decode_fuzz.cpp")
    headers=("$src/services/room/protocol.h" "$src/platform/room.h")
    seeds="$src/tests/services/room/fuzz_seeds"
    corpus="$out/corpus"
    max_len=2048
    ;;
  ws_frames)
    sources=("$src/services/room/ws_frames.cpp" "$src/tests/services/room/ws_frames_fuzz.cpp")
    headers=("$src/services/room/ws_frames.h")
    seeds="$src/tests/services/room/ws_fuzz_seeds"
    corpus="$out/ws_corpus"
    max_len=4096
    ;;
  *)
    echo "$usage" >&2
    exit 2
    ;;
esac
mkdir -p "$corpus"
stage="$out/stage"
mkdir -p "$stage"
[ -e "$stage/services" ] || ln -s "$src/services" "$stage/services"
[ -e "$stage/platform" ] || ln -s "$src/platform" "$stage/platform"
bin="$out/room_${target}_fuzz"
stale=0
[ -x "$bin" ] || stale=1
for f in "${sources[@]}" "${headers[@]}"; do
  [ "$f" -nt "$bin" ] && stale=1
done
if [ $stale -eq 1 ]; then
  # Two objects side by side keep the build within a few seconds on two cores.
  flags=(-std=c++20 -O1 -fsanitize=fuzzer,address -I "$stage")
  clang++ "${flags[@]}" -c "${sources[0]}" -o "$out/${target}_code.o" &
  clang++ "${flags[@]}" -c "${sources[1]}" -o "$out/${target}_target.o"
  wait $!
  clang++ -fsanitize=fuzzer,address "$out/${target}_code.o" "$out/${target}_target.o" -o "$bin"
fi
for seed in "$seeds"/*; do
  [ -f "$seed" ] && cp -f "$seed" "$corpus/"
done
"$bin" -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=0 \
  -close_fd_mask=3 "$corpus"
