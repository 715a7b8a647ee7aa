#!/usr/bin/env bash
# Serial link figures: UART rate at 57600, FOSSIL throughput, idle CPU. $1: the build directory.
set -euo pipefail
"$1/bench/serial/serial_bench" 3
