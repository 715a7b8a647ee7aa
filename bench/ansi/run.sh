#!/usr/bin/env bash
# The renderer against libvterm on one mixed 8 MB stream, best of 5 rounds; then the board mode's
# renderer the same way, and the two renderers' ratio. $1: the build directory.
set -euo pipefail
build=$(realpath "${1:-build}")
if [ ! -x "$build/bench/ansi/ansi_bench" ]; then
  echo "ansi_bench not built (is libvterm-dev installed?)"
  exit 0
fi
classic=$("$build/bench/ansi/ansi_bench" 8 5)
board=$("$build/bench/ansi/ansi_bench" 8 5 board)
echo "$classic"
echo "$board" | grep -v '^stream'
rate() { awk '/MB\/s \(into video/ { print $(NF-4) }' <<<"$1"; }
awk -v b="$(rate "$board")" -v c="$(rate "$classic")" 'BEGIN { printf "board/classic %8.2f x (the board mode renderer against the classic one)\n", b / c }'
