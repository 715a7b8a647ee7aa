#!/usr/bin/env bash
# The demo for now: one night of rilomain over a copy of examples/, on 15 July 1993, and the
# hall of fame it wrote. Usage: tools/demo.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
here="$(cd "$(dirname "$0")/.." && pwd)"
# libfaketime as the build found it (the golden nights use it too), loaded into the run itself.
libfaketime="$(sed -n 's/^RILO_LIBFAKETIME:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)"
if [[ ! -r $libfaketime ]]; then
    echo "demo.sh: the build in $build found no libfaketime ('$libfaketime'); install libfaketime and build again" >&2
    exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -a "$here/examples/." "$work/"
cd "$work"

echo "== Before the night: $(ls | tr '\n' ' ')"
echo "== rilomain says:"
status=0
LD_PRELOAD="$libfaketime" FAKETIME="@1993-07-15 03:00:00" "$build/apps/rilomain" || status=$?
echo "== Exit status $status. After the night: $(ls | tr '\n' ' ')"
echo "== hall.txt:"
cat hall.txt
echo "== hall.ans (ANSI colours):"
cat hall.ans
printf '\033[0m\n'
