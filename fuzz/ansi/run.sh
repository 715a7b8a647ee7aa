#!/bin/sh
# Builds the renderer's fuzz target with clang and runs it: fuzz/ansi/run.sh [SECONDS] [JOBS]
# (default 300 seconds on 4 workers). The corpus grows in build-fuzz/ansi-corpus; the project's
# seeds, our art in tests/screen/art and any ANSI art under ../shared/corpus start it.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-300}
jobs=${2:-4}
build="$root/build-fuzz"
target=${RILO_FUZZ_RENDERER:-ansi}  # board_ansi: the board mode's renderer, with the same dictionary
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DRILO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 8 --target "${target}_fuzz"
corpus="$build/${target}-corpus"
mkdir -p "$corpus"
seeds="$here/../$target/seeds"
for art in "$root/tests/screen/art" "$root/../shared/corpus/ansi" "$root/../../shared/corpus/ansi"; do
  [ -d "$art" ] && find "$art" -name '*.ans' -exec cp {} "$corpus/" \; 2>/dev/null || true
done
cd "$build"
exec "./fuzz/$target/${target}_fuzz" -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" -max_len=4096 \
    -dict="$here/ansi.dict" "$corpus" "$seeds"
