#!/bin/sh
# Builds every fuzz target with clang and runs each for a few seconds on its seed corpus, so that
# none stops building or crashes unseen: fuzz/run-all.sh [SECONDS] (default 5 a target).
# New inputs go into a scratch folder; the committed seeds are left as they are.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-5}
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DRILO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${JOBS:-4}" --target fuzz_all
scratch=$(mktemp -d "${TMPDIR:-/tmp}/rilo-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
while read -r program seeds; do
  name=$(basename "$program")
  mkdir -p "$scratch/$name"
  echo "fuzz: $name, $seconds s${seeds:+ on $seeds}"
  # shellcheck disable=SC2086 # no seeds: the target makes its own input
  (cd "$scratch" && "$program" -max_total_time="$seconds" -timeout=20 -print_final_stats=0 \
      "$scratch/$name" $seeds 2>"$scratch/$name.log") || { cat "$scratch/$name.log" >&2; exit 1; }
done <"$build/fuzz/targets.txt"
