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
*)
  echo "unknown case $case_name" >&2
  exit 2
  ;;
esac
