#!/usr/bin/env bash
# The renderer against libvterm on one mixed 8 MB stream, best of 5 rounds. $1: the build directory.
set -euo pipefail
build=$(realpath "${1:-build}")
if [ ! -x "$build/bench/ansi/ansi_bench" ]; then
  echo "ansi_bench not built (is libvterm-dev installed?)"
  exit 0
fi
"$build/bench/ansi/ansi_bench" 8 5
