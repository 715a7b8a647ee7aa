#!/usr/bin/env bash
# Keys as a player types them, into both terminals run in tmux over an `exec:cat > FILE` host:
#   - a 300-character paste: from tmux's send-keys to the last character in the host's file;
#   - a key held down, 30 repeats a second for 3 s: how far the host is behind at the last one;
#   - the start: from the program's exec to its banner written, and drawn in the full view;
#   - Alt-X while the host talks at once (a lone ESC, a flood of bells): Alt-X to the program's end.
#   bench/keys/run.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:-build}")
here=$(realpath "$(dirname "$0")")
for file in "$build/apps/RiloComm" "$build/apps/RiloCommF" "$build/boards/BOARD.CLR"; do
  [[ -e $file ]] || { echo "keys bench: $file is missing; build first" >&2; exit 1; }
done
command -v tmux >/dev/null || { echo "keys bench: tmux is needed" >&2; exit 1; }

source "$here/../tmux_bench.sh"
tmux_bench_start keys "$build/boards/BOARD.CLR"

calc() { awk "BEGIN { print $1 }"; }
now() { date +%s.%N; }
pane() {
  tmux_ kill-session -t b 2>/dev/null || true
  tmux_ new-session -d -s b -x 80 -y 26 -c "$work" "$1"
}
until_ok() {  # 10 s at most
  for _ in $(seq 2000); do "$@" && return 0; sleep 0.005; done
  return 1
}
in_view() { [[ $(tmux_ display -p -t b '#{alternate_on}') == 1 ]]; }
size_of() { stat -c %s "$work/typed" 2>/dev/null || echo 0; }
# Starts PROGRAM over a host that keeps what it is sent in $work/typed.
start_typing_host() {
  rm -f "$work/typed" "$work/ended"
  : >"$work/typed"
  pane "RILO_COM1=$(printf '%q' "exec:cat >$work/typed") $(printf '%q' "$build/apps/$1") 1 57600; date +%s.%N >$work/ended; exec sleep 3600"
  until_ok in_view
  sleep 0.3
}
leave() {
  tmux_ send-keys -t b M-x
  ended() { [[ -s $work/ended ]]; }
  until_ok ended || true
}

paste=$(head -c 2000 /dev/urandom | tr -dc 'a-zA-Z0-9' | head -c 300)
for program in RiloComm RiloCommF; do
  # The paste.
  start_typing_host "$program"
  t0=$(now)
  tmux_ send-keys -t b -l "$paste"
  whole() { (($(size_of) >= 300)); }
  if until_ok whole; then paste_ms=$(calc "($(now) - $t0) * 1000"); else paste_ms="over 10000"; fi
  [[ $(cat "$work/typed") == "$paste" ]] || paste_ms="$paste_ms (not whole: $(size_of) bytes)"
  leave

  # A key held down: 90 repeats, 33 ms apart.
  start_typing_host "$program"
  for _ in $(seq 90); do
    tmux_ send-keys -t b -l x
    sleep 0.033
  done
  t0=$(now)
  all() { (($(size_of) >= 90)); }
  if until_ok all; then held_ms=$(calc "($(now) - $t0) * 1000"); else held_ms="over 10000"; fi
  leave

  # Exec to the banner written, the median of five starts.
  starts=()
  frames=()
  for _ in 1 2 3 4 5; do
    rm -f "$work/timing" "$work/typescript" "$work/ended"
    pane "script -q -T $work/timing -c $(printf '%q' "RILO_COM1=$(printf '%q' "exec:sleep 3600") $build/apps/$program 1 57600") $work/typescript; date +%s.%N >$work/ended; exec sleep 3600"
    until_ok in_view
    sleep 0.3
    leave  # script(1) writes its timing out as it ends
    header=$(head -n 1 "$work/typescript" | wc -c)
    # The banner shows twice: as the line the program writes, then in the full view's first frame.
    mapfile -t at < <(LC_ALL=C grep -a -b -o -F -- 'Alt-X to exit' "$work/typescript" | cut -d: -f1)
    time_at() { awk -v at="$(($1 - header))" '{ t += $1; bytes += $2; if (bytes > at) { print t * 1000; exit } }' "$work/timing"; }
    starts+=("$(time_at "${at[0]}")")
    frames+=("$(time_at "${at[1]:-${at[0]}}")")
  done
  banner_ms=$(printf '%s\n' "${starts[@]}" | sort -g | sed -n 3p)
  frame_ms=$(printf '%s\n' "${frames[@]}" | sort -g | sed -n 3p)

  # Alt-X while the program waits on the host: a lone ESC (30 s for its follower), a flood of bells.
  altx=()
  for host in "printf '\\033'; exec sleep 3600" "while :; do printf '\\a\\a\\a\\a\\a\\a\\a\\a'; done"; do
    rm -f "$work/ended"
    pane "RILO_COM1=$(printf '%q' "exec:$host") $(printf '%q' "$build/apps/$program") 1 57600; date +%s.%N >$work/ended; exec sleep 3600"
    until_ok in_view
    sleep 0.5
    t0=$(now)
    tmux_ send-keys -t b M-x
    ended() { [[ -s $work/ended ]]; }
    if until_ok ended; then altx+=("$(printf '%.0f' "$(calc "($(cat "$work/ended") - $t0) * 1000")")"); else altx+=("over 10000"); fi
  done

  printf '%-9s 300-character paste whole at the host:   %s ms\n' "$program" "$paste_ms"
  printf '%-9s key held at 30 a second, 3 s: the host behind by   %s ms at the last\n' "$program" "$held_ms"
  printf '%-9s exec to the banner written:   %.1f ms, and drawn in the full view:   %.1f ms (medians of 5)\n' "$program" "$banner_ms" "$frame_ms"
  printf '%-9s Alt-X to the end, host sent a lone ESC:   %s ms;  host floods bells:   %s ms\n' "$program" "${altx[0]}" "${altx[1]}"
done
