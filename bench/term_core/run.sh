#!/usr/bin/env bash
# Prints the terminal core's figures. $1: the build directory.
set -euo pipefail
bench="$1/bench/term_core/term_core_bench"
if [[ ! -x "$bench" ]]; then
  echo "term_core_bench not built (Google Benchmark missing?)"
  exit 0
fi
"$bench" --benchmark_min_time=0.2
