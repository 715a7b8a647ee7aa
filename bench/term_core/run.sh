#!/usr/bin/env bash
# Prints the terminal core's figures. $1: the build directory.
set -euo pipefail
build=$(realpath "${1:-build}")
bench="$build/bench/term_core/term_core_bench"
if [[ -x "$bench" ]]; then
  "$bench" --benchmark_min_time=0.2
else
  echo "term_core_bench not built (Google Benchmark missing?)"
fi

# An idle terminal must not burn a core: CPU time of each program over 3 s on a silent line.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 8000 /dev/zero > "$work/BOARD.CLR"
hz=$(getconf CLK_TCK)
for program in RiloComm RiloCommF; do
  [[ -x "$build/apps/$program" ]] || continue
  (cd "$work" && RILO_COM1="exec:sleep 30" exec "$build/apps/$program" 1 38400 >/dev/null 2>&1) &
  pid=$!
  sleep 3
  ticks=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  kill -TERM "$pid"
  wait "$pid" || true
  echo "$program idle: $((ticks * 1000 / hz)) ms CPU in 3000 ms"
done
