#!/usr/bin/env bash
# The terminals on busy lines, in tmux as a player meets them:
#   - RiloCommF while a host on TCP floods: key press to its byte at the host, Alt-X to the
#     program's end, the full view's start after the banner; the key timed the same way through a
#     peer (socat) under the same flood, and into a pane that only reads it, no flood: what tmux's
#     send-keys itself takes, which every figure here includes;
#   - RiloComm receiving at 57600 from a host that has far more to send than the line carries,
#     and RiloComm holding a key for ten seconds under the host's XOFF: CPU, as % of a core.
#   bench/lines/run.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:-build}")
here=$(realpath "$(dirname "$0")")
for file in "$build/apps/RiloCommF" "$build/apps/RiloComm" "$build/boards/BOARD.CLR"; do
  [[ -e $file ]] || { echo "lines bench: $file is missing; build first" >&2; exit 1; }
done
command -v tmux >/dev/null || { echo "lines bench: tmux is needed" >&2; exit 1; }
command -v python3 >/dev/null || { echo "lines bench: python3 is needed" >&2; exit 1; }

source "$here/../tmux_bench.sh"
tmux_bench_start lines "$build/boards/BOARD.CLR"

# The flood: our own board pages and a scrolling stretch of coloured text, 1 MB, sent round and round.
for i in $(seq 2000); do printf '\e[1;3%dm%05d \e[0;4%dm Zandervale streets and deeds \e[0m\r\n' $((i % 8)) "$i" $((i % 8)); done >"$work/text.ans"
while (($(stat -c %s "$work/flood.ans" 2>/dev/null || echo 0) < 1048576)); do
  cat "$here"/../../boards/*.ans "$work/text.ans" >>"$work/flood.ans"
done

calc() { awk "BEGIN { print $1 }"; }
now() { date +%s.%N; }
# Runs a command in a fresh 80x26 pane named b.
pane() {
  tmux_ kill-session -t b 2>/dev/null || true
  tmux_ new-session -d -s b -x 80 -y 26 -c "$work" "$1"
}
# Waits, 10 s at most, until the command succeeds.
until_ok() {
  for _ in $(seq 1000); do "$@" && return 0; sleep 0.01; done
  echo "lines bench: gave up waiting for: $*" >&2
  return 1
}
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
# CPU of process $1 over $2 seconds, as % of a core.
cpu_percent() {
  local t0 t1
  t0=$(ticks "$1")
  sleep "$2"
  t1=$(ticks "$1")
  calc "($t1 - $t0) * 100 / $hz / $2"
}

# --- RiloCommF while a host on TCP floods (a socket has the next bytes at once, always), under
# script(1) so that the view's start can be timed.
: >"$work/keys.log"
python3 "$here/flood_host.py" "$work/flood.ans" "$work/keys.log" "$work/port" &
host_pid=$!
bench_pids+=("$host_pid")
port_known() { [[ -s $work/port ]]; }
until_ok port_known
host="tcp:127.0.0.1:$(cat "$work/port")"
pane "script -q -T $work/timing -c $(printf '%q' "RILO_COM1=$(printf '%q' "$host") $build/apps/RiloCommF 1 57600") $work/typescript; date +%s.%N >$work/ended; exec sleep 3600"
in_view() { [[ $(tmux_ display -p -t b '#{alternate_on}') == 1 ]]; }
until_ok in_view
sleep 0.5
# Five keys into pane b, each from the start of tmux's send-keys to its time in the log $1: their
# median and worst, in ms.
time_keys() {
  local log=$1 before t0 t1 ms=()
  for _ in 1 2 3 4 5; do
    before=$(wc -l <"$log")
    t0=$(now)
    tmux_ send-keys -t b -l k
    key_arrived() { (($(wc -l <"$log") > before)); }
    if ! until_ok key_arrived; then  # not within 10 s: counted as 10 s
      ms+=(10000)
      continue
    fi
    t1=$(tail -n 1 "$log" | awk '{print $1}')
    ms+=("$(calc "($t1 - $t0) * 1000")")
    sleep 0.2
  done
  local sorted
  sorted=$(printf '%s\n' "${ms[@]}" | sort -g)
  printf '%.1f ms median, %.1f ms worst of 5' "$(sed -n 3p <<<"$sorted")" "$(tail -n 1 <<<"$sorted")"
}
keys=$(time_keys "$work/keys.log")
t0=$(now)
tmux_ send-keys -t b M-x
ended() { [[ -s $work/ended ]]; }
until_ok ended
altx_ms=$(calc "($(cat "$work/ended") - $t0) * 1000")
wait "$host_pid" 2>/dev/null || true  # the terminal's hang-up ends it
# The timing file gives each chunk's delay and size; the banner and the view's first output are
# found by their byte offsets in the typescript, after its header line.
header=$(head -n 1 "$work/typescript" | wc -c)
offset_of() { LC_ALL=C grep -a -b -o -F -m 1 -- "$1" "$work/typescript" | head -n 1 | cut -d: -f1; }
banner_at=$(($(offset_of 'Alt-X to exit') - header))
view_at=$(($(offset_of $'\e[?1049h') - header))
time_at() { awk -v at="$1" '{ t += $1; bytes += $2; if (bytes > at) { print t; exit } }' "$work/timing"; }
view_ms=$(calc "($(time_at "$view_at") - $(time_at "$banner_at")) * 1000")

# --- The same keys through socat under the same flood, and into a pane that only reads them.
peer_keys="socat is not installed"
if command -v socat >/dev/null; then
  rm -f "$work/port"
  : >"$work/peer.log"
  python3 "$here/flood_host.py" "$work/flood.ans" "$work/peer.log" "$work/port" &
  bench_pids+=($!)
  until_ok port_known
  pane "socat STDIO,raw,echo=0 TCP:127.0.0.1:$(cat "$work/port")"
  sleep 0.5
  peer_keys=$(time_keys "$work/peer.log")
fi
: >"$work/reader.log"
pane "exec python3 $(printf '%q' "$here/key_reader.py") $work/reader.log"
sleep 0.5
reader_keys=$(time_keys "$work/reader.log")

# --- RiloComm at 57600 from a host with megabytes to send: the UART paces what it takes.
pane "echo \$\$ >$work/paced.pid; exec env RILO_COM1=$(printf '%q' "exec:cat $work/flood.ans $work/flood.ans") $build/apps/RiloComm 1 57600"
sleep 2
paced=$(cpu_percent "$(cat "$work/paced.pid")" 10)

# --- RiloComm sending a key while the host holds XOFF for the whole time.
pane "echo \$\$ >$work/xoff.pid; exec env RILO_COM1=$(printf '%q' "exec:printf '\\023'; exec sleep 3600") $build/apps/RiloComm 1 57600"
until_ok in_view
sleep 0.5
tmux_ send-keys -t b -l k
sleep 0.5
xoff=$(cpu_percent "$(cat "$work/xoff.pid")" 10)

printf 'RiloCommF, host flooding: key to host   %s\n' "$keys"
printf 'socat, host flooding: key to host   %s\n' "$peer_keys"
printf 'tmux send-keys alone, to a pane that reads the key:   %s\n' "$reader_keys"
printf 'RiloCommF, host flooding: Alt-X to end   %.1f ms\n' "$altx_ms"
printf 'RiloCommF, host flooding: view up after the banner   %.1f ms\n' "$view_ms"
printf 'RiloComm receiving at 57600 (paced):   %.2f %% of a core\n' "$paced"
printf 'RiloComm sending under a held XOFF, 10 s:   %.2f %% of a core\n' "$xoff"
