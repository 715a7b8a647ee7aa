#!/usr/bin/env bash
# Serial link figures: UART rate at 57600, FOSSIL throughput, idle CPU; RiloCommF's cost per host
# byte in-process, over the FOSSIL driver, on our own board pages and text. $1: the build directory.
set -euo pipefail
here=$(dirname "$0")
"$1/bench/serial/serial_bench" 3
"$1/bench/serial/terminal_path_bench" 5 "$here"/../../boards/*.ans
