#!/usr/bin/env bash
# riloscreen play in tmux: a stream replayed ends on the screen a live RiloComm run of the same
# stream shows, and the user's keys leave early with the terminal given back.
#
#   play_e2e.sh CASE RILOSCREEN RILOCOMM
# Environment: RILO_E2E_BOARDS (the folder with BOARD.CLR).
set -euo pipefail

case_name=$1
riloscreen=$2
program=$3
name=play
boards=${RILO_E2E_BOARDS:?}

source "$(dirname "$0")/tmux_lib.sh"

# Starts a shell command in an 80x26 pane in the work folder; the pane stays when it ends.
run_pane() {
  tmux_ new-session -d -s t -x "${PANE_COLUMNS:-80}" -y 26 -c "$work" "$1; exec sleep 3600"
}

# Waits until two looks at the screen, a moment apart, are the same.
wait_settled() {
  local before now
  before=$(screen)
  for _ in $(seq 100); do
    sleep 0.3
    now=$(screen)
    [[ $now == "$before" ]] && return 0
    before=$now
  done
  fail "the screen never settled"
}

# A host's stream with what moves a screen about: colours, 100 numbered lines scrolling, writes
# past column 80 of row 25, tabs, erases, backspaces, saved positions, CP437 glyphs, lone LFs.
make_stream() {
  {
    printf '\e[2J\e[1;33;44m Replayed \e[0m\r\n'
    for i in $(seq 100); do printf 'line %03d \e[3%dmcolour %d\e[0m\r\n' "$i" $((i % 8)) "$i"; done
    printf '\e[25;70H\e[45mpast the end of row 25\e[0m'
    printf '\e[25;1H'
    # Four rows' worth from column 1 of row 25: a scroll of four within one line of the stream.
    for i in $(seq 40); do printf 'wrap%03d ' "$i"; done
    printf '\e[2;1H\e[1J\e[3;1H\e[K\tTab\tstops\tset\e[s'
    printf '\e[6;20H\xc9\xcd\xcd\xbb\e[7;20H\xba\xb0\xb1\xba\e[8;20H\xc8\xcd\xcd\xbc'
    printf '\e[10;5Hstair\ncase\nsteps\e[u here'
    printf '\e[13;1Hbackspace: abc\b\b\bXY\e[14;40H\e[5;31mThe end.\e[0m'
  } >"$work/stream.ans"
}

# Plays FILE in a fresh pane and fails with WHY unless its last screen is $live; leaves it in $played.
played_like_live() {
  local file=$1 why=$2
  run_pane "$(printf '%q' "$riloscreen") play $(printf '%q' "$file"); printf \"EXIT STATUS %s\" \$?"
  wait_for "EXIT STATUS 0"
  played=$(screen | head -25)
  if [[ $played != "$live" ]]; then
    diff <(echo "$live") <(echo "$played") >&2 || true
    fail "$why (diff: live, played)"
  fi
}

# A live RiloComm run of the stream, with ENV settings before it and AFTER run in its pane when
# it ends; its settled screen is left in $live.
live_run() {
  local env=$1 after=${2:-}
  make_stream
  cp "$boards/BOARD.CLR" "$boards/BOARD.MON" "$work/"
  run_pane "env $env RILO_COM1=$(printf '%q' "exec:cat $work/stream.ans; exec sleep 3600") $(printf '%q' "$program") 1 57600$after"
  wait_for "The end."
  wait_settled
  live=$(screen | head -25)
}

case $case_name in
same_screen_as_a_live_run)
  live_run ""
  tmux_ kill-session -t t
  # No line feed after the status: row 26 is the pane's last, and a line feed there would scroll.
  played_like_live stream.ans "the replay's last screen differs from the live run's"
  for text in "line 100 colour 100" "wrap040" "Tab     stops   set here" "╔══╗" "colosteps" "backspace: XY"; do
    grep -qF "$text" <<<"$played" || fail "the replay lacks: $text"
  done
  [[ $(tmux_ display -p -t t '#{cursor_flag} #{cursor_y}') == "1 25" ]] ||
    fail "the cursor is not shown on the line under the screen"
  ;;
a_capture_replays_the_live_screen)
  # The live run captures its session; the capture is the stream byte for byte, and its replay
  # ends on the live run's screen.
  live_run "RILO_CAPTURE=$work/session.ans" '; echo "EXIT STATUS $?"'
  tmux_ send-keys -t t M-x
  wait_for "EXIT STATUS 0"
  cmp "$work/session.ans" "$work/stream.ans" || fail "the capture is not the stream the host sent"
  tmux_ kill-session -t t
  played_like_live session.ans "the capture's replay differs from the live run's screen"
  ;;
narrow_window_keeps_rows_whole)
  # 60 columns: each of the 80-column rows is cut at the window's edge, never wrapped onto the next.
  { printf '\e[2J\e[H'; for i in $(seq 1 25); do printf 'row %02d %s' "$i" "$(printf 'x%.0s' $(seq 73))"; done; } >"$work/rows.ans"
  PANE_COLUMNS=60 run_pane "$(printf '%q' "$riloscreen") play rows.ans; printf \"EXIT STATUS %s\" \$?"
  wait_for "EXIT STATUS 0"
  cut=$(printf 'x%.0s' $(seq 53))
  rows=$(screen | grep -v "EXIT STATUS" | grep .)
  first=$(head -1 <<<"$rows" | cut -c5-6)
  expected=$(for i in $(seq "$((10#$first))" 25); do printf 'row %02d %s\n' "$i" "$cut"; done)
  ((10#$first <= 3)) || fail "rows from $first on only"
  [[ $rows == "${expected%$'\n'}" ]] || fail "the rows are not each whole on a line of their own"
  ;;
keys_leave_early)
  # A slow replay rings the terminal for the stream's bell; q or Ctrl-C leaves at once (status
  # 0), SIGTERM too (143); the terminal's modes as they were, the cursor shown.
  { printf 'slow line 1\r\nslow line 2\r\n\a'; for i in $(seq 3 200); do printf 'slow line %d\r\n' "$i"; done; } >"$work/slow.ans"
  # The hook is in place before the first pane starts, so an early bell is not missed.
  echo "set-hook -g alert-bell \"run-shell 'echo bell >>$work/bells'\"" >>"$work/tmux.conf"
  for how in q C-c TERM; do
    tmux_ kill-session -t t 2>/dev/null || true
    run_pane "before=\$(stty -g); $(printf '%q' "$riloscreen") play slow.ans --bps 300; status=\$?; [[ \$(stty -g) == \$before ]] && echo \"TTY AS IT WAS\"; echo \"EXIT STATUS \$status\""
    wait_for "slow line 3"
    for _ in $(seq 600); do
      [[ -s $work/bells ]] && break
      sleep 0.1
    done
    [[ -s $work/bells ]] || fail "the stream's bell did not ring the terminal"
    rm -f "$work/bells"
    expected=0
    if [[ $how == TERM ]]; then
      kill -TERM "$(pgrep -P "$(tmux_ display -p -t t '#{pane_pid}')" -x riloscreen)"
      expected=143
    else
      tmux_ send-keys -t t "$how"
    fi
    wait_for "EXIT STATUS $expected"
    wait_for "TTY AS IT WAS"
    screen | grep -qF "slow line 200" && fail "$how did not leave early"
    [[ $(tmux_ display -p -t t '#{cursor_flag}') == 1 ]] || fail "$how: the cursor was not shown again"
  done
  ;;
*)
  echo "unknown case $case_name" >&2
  exit 2
  ;;
esac
