#!/usr/bin/env bash
# Runs every benchmark of the project and prints its figures. $1: the build directory.
set -euo pipefail
build=$(realpath "${1:-build}")
cd "$(dirname "$0")"
for script in */run.sh; do
  echo "== ${script%/run.sh}"
  bash "$script" "$build"
done
