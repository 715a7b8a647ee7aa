#!/usr/bin/env bash
# A night of rilomain: 99 full games against 10,000 score records, how the time grows, and what the lock adds.
set -euo pipefail
exec python3 "$(dirname "$0")/run.py" "${1:-build}/apps/rilomain"
