#!/usr/bin/env bash
# Plays the demo: RiloComm in this terminal against our demo host, with our board files.
# Builds nothing; `make demo` builds first.   usage: tools/demo-terminal.sh [BUILD_DIR] [RiloComm|RiloCommF]
set -euo pipefail
build=$(realpath "${1:-build}")
program=${2:-RiloComm}
terminal=$build/apps/$program
demohost=$build/tools/demohost/demohost
boards=$build/boards
for file in "$terminal" "$demohost" "$boards/BOARD.CLR" "$boards/BOARD.MON"; do
  if [[ ! -e $file ]]; then
    echo "demo: $file is missing; build with \`make\` first" >&2
    exit 1
  fi
done
if [[ ! -t 0 || ! -t 1 ]]; then
  echo "demo: run it in a terminal (80x25 or larger)" >&2
  exit 1
fi
# It runs in the folder the user started from, so that an Alt-C capture (or RILO_CAPTURE's
# relative path) lands there; it finds our board files along PATH, after any of the user's own.
PATH="$boards:$PATH" RILO_COM1="exec:$(printf '%q' "$demohost")" "$terminal" 1 57600 || status=$?
exit "${status:-0}"
