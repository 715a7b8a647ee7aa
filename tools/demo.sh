#!/usr/bin/env bash
# The demo for now: one night of rilomain over a copy of examples/, on 15 July 1993, and the
# hall of fame it wrote. Usage: tools/demo.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
here="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -a "$here/examples/." "$work/"
cd "$work"

echo "== Before the night: $(ls | tr '\n' ' ')"
runner=()
if command -v faketime >/dev/null; then
    runner=(faketime "1993-07-15 03:00:00")
else
    echo "(faketime is not installed: running on today's date, on which nothing is old enough to expire)"
fi
echo "== rilomain says:"
status=0
"${runner[@]}" "$build/apps/rilomain" || status=$?
echo "== Exit status $status. After the night: $(ls | tr '\n' ' ')"
echo "== hall.txt:"
cat hall.txt
echo "== hall.ans (ANSI colours):"
cat hall.ans
printf '\033[0m\n'
