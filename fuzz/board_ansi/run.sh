#!/bin/sh
# Builds the board mode renderer's fuzz target with clang and runs it as fuzz/ansi/run.sh runs
# the classic one: fuzz/board_ansi/run.sh [SECONDS] [JOBS]; its corpus grows in build-fuzz/board_ansi-corpus.
RILO_FUZZ_RENDERER=board_ansi exec "$(dirname "$0")/../ansi/run.sh" "$@"
