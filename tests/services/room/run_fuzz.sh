#!/usr/bin/env bash
# Builds the decoder's fuzz target with clang (libFuzzer needs it; the main build uses g++)
# and runs it briefly from a seed corpus of valid messages.
set -euo pipefail
src=${1:?usage: run_fuzz.sh SOURCE_DIR BUILD_DIR [SECONDS]}
out=${2:?usage: run_fuzz.sh SOURCE_DIR BUILD_DIR [SECONDS]}
seconds=${3:-5}
mkdir -p "$out/corpus"
stage="$out/stage"
mkdir -p "$stage"
[ -e "$stage/services" ] || ln -s "$src/services" "$stage/services"
[ -e "$stage/platform" ] || ln -s "$src/platform" "$stage/platform"
bin="$out/room_decode_fuzz"
sources=("$src/services/room/protocol.cpp" "$src/tests/services/room/decode_fuzz.cpp")
stale=0
[ -x "$bin" ] || stale=1
for f in "${sources[@]}" "$src/services/room/protocol.h" "$src/platform/room.h"; do
  [ "$f" -nt "$bin" ] && stale=1
done
if [ $stale -eq 1 ]; then
  # Two objects side by side keep the build within a few seconds on two cores.
  flags=(-std=c++20 -O1 -fsanitize=fuzzer,address -I "$stage")
  clang++ "${flags[@]}" -c "${sources[0]}" -o "$out/protocol.o" &
  clang++ "${flags[@]}" -c "${sources[1]}" -o "$out/decode_fuzz.o"
  wait $!
  clang++ -fsanitize=fuzzer,address "$out/protocol.o" "$out/decode_fuzz.o" -o "$bin"
fi
# Seeds: one datagram of each message kind, written by the codec itself.
for seed in "$src"/tests/services/room/fuzz_seeds/*; do
  [ -f "$seed" ] && cp -f "$seed" "$out/corpus/"
done
"$bin" -max_total_time="$seconds" -max_len=2048 -print_final_stats=0 \
  -close_fd_mask=3 "$out/corpus"
