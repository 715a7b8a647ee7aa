#!/bin/sh
# Builds the terminal input decoder's fuzz target with clang and runs it:
#   fuzz/terminal_input/run.sh [SECONDS]      (default 120)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DRILO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 8 --target terminal_input_fuzz
corpus="$build/terminal-input-corpus"
mkdir -p "$corpus"
exec "$build/fuzz/terminal_input/terminal_input_fuzz" -max_total_time="${1:-120}" -max_len=256 "$corpus" "$here/seeds"
