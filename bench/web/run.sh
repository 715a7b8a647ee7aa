#!/usr/bin/env bash
# The web view's figures: a key typed in the page to the frame drawn (headless Chromium, loopback),
# the bytes per frame while a host floods (changed rows and moved rows against whole frames), and
# the wake-ups of an idle program with a page connected.
#   bench/web/run.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:-build}")
here=$(realpath "$(dirname "$0")")
python=/usr/bin/python3
[[ -x $python ]] && $python -c 'import websocket' 2>/dev/null || { echo "web bench: Debian's python3-websocket is needed" >&2; exit 0; }
exec "$python" "$here/web_bench.py" "$build"
