#!/usr/bin/env bash
# The terminal as a player meets it: a host that waits a second, then sends a few MB of ANSI at
# once through RiloCommF into a terminal run in tmux, timed from the host's first byte to the last
# screen against `cat` of the same bytes in the same tmux, in the same run, with the host run on a
# pty (exec:) and reached over TCP (what the pty costs); the CPU and peak memory
# of the run; the bytes the presenter wrote per host byte; the CPU an idle, connected terminal takes.
#   bench/terminal/run.sh BUILD_DIR [MEGABYTES]
set -euo pipefail
build=$(realpath "${1:-build}")
megabytes=${2:-5}
# The stream is our own board pages and coloured text; RILO_BENCH_CORPUS names a folder of .ans
# files to stream instead (real BBS art, e.g. /work/shared/corpus/ansi).
corpus=${RILO_BENCH_CORPUS:-}
here=$(realpath "$(dirname "$0")")
if [[ -x $build/bench/terminal/present_bench ]]; then
  "$build/bench/terminal/present_bench" --benchmark_min_time=0.2
fi
program=$build/apps/RiloCommF
board=$build/boards/BOARD.CLR
for file in "$program" "$board"; do
  [[ -e $file ]] || { echo "terminal bench: $file is missing; build first" >&2; exit 1; }
done
command -v tmux >/dev/null || { echo "terminal bench: tmux is needed" >&2; exit 1; }

source "$here/../tmux_bench.sh"
tmux_bench_start bench "$board"
bench_pid_files+=("$work/script.pid")

# The stream: the art files (cut before their SAUCE record) over and over, then a marker.
art=$work/art.bin
: >"$art"
if [[ -n $corpus && -d $corpus ]]; then
  mapfile -t files < <(find "$corpus" -type f \( -iname '*.ans' -o -iname '*.asc' \) | sort)
else
  files=()
fi
if ((${#files[@]} == 0)); then  # our own: the board pages, then a scrolling stretch of coloured text
  for i in $(seq 2000); do printf '\e[1;3%dm%05d \e[0;4%dm Zandervale streets and deeds \e[0m\r\n' $((i % 8)) "$i" $((i % 8)); done >"$work/text.ans"
  files=("$here"/../../boards/*.ans "$work/text.ans")
fi
while (($(stat -c %s "$art") < megabytes * 1024 * 1024)); do
  for f in "${files[@]}"; do
    LC_ALL=C sed 's/\x1a.*//' "$f" | tr -d '\032' >>"$art"  # the SAUCE record is not art
  done
done
bytes=$(stat -c %s "$art")
printf '\e[0m\e[2J\e[HSTREAM DONE' >"$work/marker"
cat "$art" "$work/marker" >"$work/stream.bin"

calc() { awk "BEGIN { print $1 }"; }
screen() { tmux_ capture-pane -p -t b 2>/dev/null; }
marker_shown() { screen | grep -qF "STREAM DONE"; }
terminal_ended() { grep -q '^CPU' "$work/cpu" 2>/dev/null; }
# Runs a command in a fresh 80x26 pane; once `done` says so, prints the seconds from the time the
# host wrote into $work/start (its first byte) to then.
timed() {
  local done=$2
  tmux_ kill-session -t b 2>/dev/null || true
  rm -f "$work/start"
  tmux_ new-session -d -s b -x 80 -y 26 -c "$work" "bash -c $(printf '%q' "$1"); exec sleep 3600"
  until $done; do sleep 0.01; done
  local end
  end=$(date +%s.%N)
  calc "$end - $(cat "$work/start")"
}
# The host: a second's wait, then the whole stream at once.
sending() { printf 'sleep 1; date +%%s.%%N >%q; cat %q; exec sleep 3600' "$work/start" "$1"; }

# cat and RiloCommF take turns, five rounds (RILO_BENCH_ROUNDS), so that each ratio compares two
# runs of the same minutes on a machine whose load comes and goes; the median round is the figure.
rounds=${RILO_BENCH_ROUNDS:-5}
host="RILO_COM1=exec:$(printf '%q' "$(sending "$work/stream.bin")")"
# The same host reached over TCP, as a board is: on a socket, not a pty.
tcp_host() {
  rm -f "$work/port"
  python3 "$here/stream_host.py" "$work/stream.bin" "$work/port" "$work/start" &
  bench_pids+=($!)
  until [[ -s $work/port ]]; do sleep 0.01; done
}
results=()
tcp_results=()
board_results=()
for ((round = 1; round <= rounds; ++round)); do
  t_cat=$(timed "date +%s.%N >$(printf '%q' "$work/start"); cat $(printf '%q' "$work/stream.bin")" marker_shown)
  rm -f "$work/cpu"
  t_ours=$(timed "env $host /usr/bin/time -f 'CPU %U %S %M' -o $work/cpu $(printf '%q' "$program") 1 57600" marker_shown)
  tmux_ send-keys -t b M-x  # its CPU time and peak memory are told at its end
  until terminal_ended; do sleep 0.05; done
  cpu=$(awk '$1 == "CPU" { print $2 + $3 }' "$work/cpu")
  rss=$(awk '$1 == "CPU" { print $4 / 1024 }' "$work/cpu")
  results+=("$(calc "$t_ours / $t_cat") $t_cat $t_ours $cpu $rss")
  # The same host and stream through the board mode's renderer (RILO_ANSI=bbs).
  t_board=$(timed "env RILO_ANSI=bbs $host $(printf '%q' "$program") 1 57600" marker_shown)
  tmux_ send-keys -t b M-x
  board_results+=("$(calc "$t_board / $t_ours") $t_board")
  tcp_host
  t_tcp=$(timed "env RILO_COM1=tcp:127.0.0.1:$(cat "$work/port") $(printf '%q' "$program") 1 57600" marker_shown)
  tmux_ send-keys -t b M-x
  tcp_results+=("$(calc "$t_tcp / $t_cat") $t_tcp")
  printf 'round %d:             cat %.2f s, RiloCommF %.2f s (%.2fx), %.2f s of CPU; over TCP %.2f s (%.2fx); board mode %.2f s\n' \
    "$round" "$t_cat" "$t_ours" "$(calc "$t_ours / $t_cat")" "$cpu" "$t_tcp" "$(calc "$t_tcp / $t_cat")" "$t_board"
done
read -r ratio t_cat t_ours cpu_ours rss_ours < <(printf '%s\n' "${results[@]}" | sort -g | sed -n "$(((rounds + 1) / 2))p")
read -r tcp_ratio t_tcp < <(printf '%s\n' "${tcp_results[@]}" | sort -g | sed -n "$(((rounds + 1) / 2))p")
read -r board_ratio t_board < <(printf '%s\n' "${board_results[@]}" | sort -g | sed -n "$(((rounds + 1) / 2))p")

# What the presenter wrote, recorded by script(1) around the same run.
tmux_ kill-session -t b 2>/dev/null || true
tmux_ new-session -d -s b -x 80 -y 26 -c "$work" \
  "echo \$\$ >$work/script.pid; exec script -q -c $(printf '%q' "env $host $program 1 57600") $work/typescript"
until screen | grep -qF "STREAM DONE"; do sleep 0.05; done
sleep 0.5
written=$(stat -c %s "$work/typescript")

# An idle, connected terminal: its CPU time over a few seconds.
tmux_ kill-session -t b 2>/dev/null || true
tmux_ new-session -d -s b -x 80 -y 26 -c "$work" \
  "echo \$\$ >$work/pid; exec env RILO_COM1=exec:'sleep 3600' $(printf '%q' "$program") 1 57600"
sleep 2
pid=$(cat "$work/pid")
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks)
sleep 10
t1=$(ticks)

printf 'stream:              %.1f MB of ANSI art (%s)\n' "$(calc "$bytes / 1048576")" "${corpus:-our own}"
printf 'cat in tmux:         %.2f s\n' "$t_cat"
printf 'RiloCommF in tmux:   %.2f s  (%.2fx the time of cat, the median of %d rounds), %.2f s of CPU, peak RSS %.1f MB\n' "$t_ours" "$ratio" "$rounds" "$cpu_ours" "$rss_ours"
printf 'over TCP:            %.2f s  (%.2fx the time of cat, the median of %d rounds): the same host on a socket, not a pty\n' "$t_tcp" "$tcp_ratio" "$rounds"
printf 'board mode:          %.2f s  (%.2fx the time of the classic renderer, the median of %d rounds): RILO_ANSI=bbs\n' "$t_board" "$board_ratio" "$rounds"
printf 'presenter output:    %.3f bytes per host byte\n' "$(calc "$written / $bytes")"
printf 'idle, connected:     %.2f %% of a core\n' "$(calc "($t1 - $t0) * 100 / $hz / 10")"
