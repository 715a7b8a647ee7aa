#!/usr/bin/env bash
# The modem behind COM1 end to end: the real terminal in tmux, the player typing AT commands.
#
#   modem_e2e.sh CASE PROGRAM      PROGRAM: the path of RiloComm or RiloCommF
# Environment: RILO_E2E_DEMOHOST (the demo host), RILO_E2E_BOARDS (the folder with BOARD.CLR).
set -euo pipefail

case_name=$1
program=$2
name=$(basename "$program")
demohost=${RILO_E2E_DEMOHOST:?}
boards=${RILO_E2E_BOARDS:?}

source "$(dirname "$0")/tmux_lib.sh"

# PROGRAM 1 38400 in an 80x26 pane with the modem behind COM1; the pane keeps its exit status
# and what it told on standard error.
run_with_modem() {
  cp "$boards/BOARD.CLR" "$boards/BOARD.MON" "$work/"
  tmux_ new-session -d -s t -x 80 -y 26 -c "$work" \
    "env HOME=$work ${RUN_TERM:+TERM=$RUN_TERM} RILO_COM1=modem $(printf '%q ' "$program") 1 38400; echo \"EXIT STATUS \$?\"; exec sleep 3600"
}

# Types a command line to the modem, as the player would.
type_line() {
  tmux_ send-keys -t t -l "$1"
  tmux_ send-keys -t t Enter
}

# The board the case started in the background (its pid in $!) writes its port into $work/port:
# waits for it into $port, and ends the board with the case.
board_started() {
  board_pid=$!
  trap 'kill $board_pid 2>/dev/null || true; cleanup' EXIT
  for _ in $(seq 600); do [[ -s $work/port ]] && break; sleep 0.1; done
  port=$(cat "$work/port")
}

case $case_name in
dial_plays_the_demo_host)
  # The demo host behind a telnet server of our own; its ESC FFh goes on the wire as IAC IAC.
  python3 "$(dirname "$0")/telnet_relay.py" "$work/port" "$demohost" &
  board_started
  run_with_modem
  wait_for "COM1  no carrier"
  wait_for "modem ready"
  type_line "AT"
  wait_for "OK"
  type_line "ATDT 127.0.0.1:$port"
  # The demo host clears the screen at once: its tour and the status line tell the call.
  wait_for "Welcome to the tour."
  wait_for "COM1  carrier  |  Alt-H help  Alt-X exit  |  modem: telnet:127.0.0.1:"
  screen | grep -qF "No terminal of ours answered" && fail "the demo host's identification went unanswered"
  tmux_ send-keys -t t Enter
  wait_for "Your choice?"
  tmux_ send-keys -t t q
  wait_for "EXIT STATUS 0"
  ;;
far_end_close_leaves_the_modem_to_dial_again)
  # A board that greets and hangs up: the modem's NO CARRIER says it, no notice covers the screen,
  # and the very next keys are the modem's again.
  python3 -c '
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(1)
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
c, _ = s.accept(); c.sendall(b"HELLO FROM THE BOARD\r\n"); time.sleep(0.5); c.close()
' "$work/port" &
  board_started
  run_with_modem
  wait_for "modem ready"
  type_line "ATDT tcp:127.0.0.1:$port"
  wait_for "HELLO FROM THE BOARD"
  wait_for "NO CARRIER"
  sleep 0.5
  screen | grep -qF "Connection closed" && fail "a notice covers the modem's own NO CARRIER"
  type_line "ATI"
  wait_for "RiloComm modem"
  tmux_ send-keys -t t M-x
  wait_for "EXIT STATUS 0"
  ;;
plain_terminal_tells_no_carrier_once)
  # A terminal curses cannot drive: the board that hangs up is told by the modem's NO CARRIER
  # alone, once, with no notice of our own after it.
  python3 -c '
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(1)
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
c, _ = s.accept(); c.sendall(b"HELLO FROM THE BOARD\r\n"); time.sleep(1); c.close()
' "$work/port" &
  board_started
  RUN_TERM=dumb run_with_modem
  wait_for "Alt-X to exit."
  type_line "ATDT tcp:127.0.0.1:$port"
  wait_for "HELLO FROM THE BOARD"
  # The call lasts a second: long enough for the carrier to be seen up, and then lost.
  wait_for "NO CARRIER"
  type_line "ATI"  # the modem's again
  wait_for "RiloComm modem"
  # Nothing to wait for where nothing must come: a second, four looks at the carrier.
  sleep 1
  screen | grep -qF "Connection closed" && fail "a notice of our own followed the modem's NO CARRIER"
  [[ $(screen | grep -cF "NO CARRIER") == 1 ]] || fail "NO CARRIER was not told exactly once"
  tmux_ send-keys -t t M-x
  wait_for "EXIT STATUS 0"
  ;;
refused_dial_tells_why)
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  run_with_modem
  wait_for "modem ready"
  type_line "ATDT 127.0.0.1:$port"
  wait_for "NO CARRIER"
  wait_for "modem: Connection refused"
  wait_for "Modem: NO CARRIER: telnet:127.0.0.1:$port: Connection refused"  # a short notice too
  tmux_ send-keys -t t M-x
  wait_for "EXIT STATUS 0"
  wait_for "COM1: modem: NO CARRIER: telnet:127.0.0.1:$port: Connection refused"
  ;;
alt_x_while_dialling)
  # A board that never answers (a listener whose queue is full): Alt-X leaves at once all the same.
  python3 - "$work/port" <<'PY' &
import os, socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(0)
held = []
for _ in range(2):
    c = socket.socket()
    c.setblocking(False)
    c.connect_ex(s.getsockname())
    held.append(c)
open(sys.argv[1] + ".tmp", "w").write(str(s.getsockname()[1]))
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
time.sleep(120)
PY
  board_started
  run_with_modem
  wait_for "modem ready"
  type_line "ATDT 127.0.0.1:$port"
  wait_for "modem dials 127.0.0.1:$port"
  tmux_ send-keys -t t M-x
  wait_for "EXIT STATUS 0"
  ;;
hostile_phonebooks)
  # Phonebooks that are no text file, or hold escape sequences: the start neither hangs nor
  # floods, each is told for what it is, and no byte of theirs reaches the terminal raw (the
  # bytes the terminal was sent, recorded by script, hold none of their sequences). A wide
  # window, so that what is told stays on one line.
  mkfifo "$work/fifo"
  mkdir "$work/folder"
  head -c $((2 * 1024 * 1024)) /dev/zero | tr '\0' '#' >"$work/big"
  printf 'evil\t\e]52;c;ZXZpbA==\a\nworse \e]0;OWNED\a\n' >"$work/escapes"
  for _ in $(seq 40); do printf '\e[2J\e]0;OWNED\a\n'; done >>"$work/escapes"
  declare -A told=(
    [fifo]="phonebook $work/fifo: is not a regular file (a FIFO, socket or device)"
    [folder]="phonebook $work/folder: is a folder, not a phonebook file"
    [zero]="phonebook /dev/zero: is not a regular file (a FIFO, socket or device)"
    [big]="phonebook $work/big: is larger than 1024 KiB"
    [escapes]="phonebook $work/escapes line 1: '\\x1b]52;c;ZXZpbA==\\x07' is not telnet:HOST:PORT"
  )
  cp "$boards/BOARD.CLR" "$boards/BOARD.MON" "$work/"
  for kind in fifo folder zero big escapes; do
    book=$work/$kind
    [[ $kind == zero ]] && book=/dev/zero
    tmux_ kill-session -t t 2>/dev/null || true
    rm -f "$work/typescript"
    tmux_ new-session -d -s t -x 160 -y 26 -c "$work" \
      "env HOME=$work RILO_COM1=modem:$book script -qefc $(printf '%q' "$(printf '%q ' "$program") 1 38400") $work/typescript; echo \"EXIT STATUS \$?\"; exec sleep 3600"
    wait_for "COM1  no carrier"
    tmux_ send-keys -t t M-x
    wait_for "EXIT STATUS 0"
    screen | grep -qF -- "${told[$kind]}" || fail "$kind: not told: ${told[$kind]}"
    [[ $(wc -c <"$work/typescript") -lt 65536 ]] || fail "$kind: the terminal was sent $(wc -c <"$work/typescript") bytes"
    if grep -qaF $'\e]52' "$work/typescript" || grep -qaF $'\e]0;OWNED' "$work/typescript"; then
      fail "$kind: the phonebook's sequences reached the terminal"
    fi
    [[ $(tmux_ display -p -t t '#{pane_title}') != *OWNED* ]] || fail "$kind: the phonebook set the title"
  done
  screen | grep -qF "phonebook $work/escapes: 32 more lines could not be read" || fail "the problems are not cut short"
  ;;
*)
  echo "unknown case $case_name" >&2
  exit 2
  ;;
esac
