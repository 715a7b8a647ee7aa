#!/usr/bin/env bash
# End-to-end cases: the real terminal programs in tmux, against the tests' own host (testhost,
# behind COM1 with exec:), the screen read back with capture-pane. Each case runs its own tmux
# server on a socket of its own and kills it at the end.
#
#   e2e.sh CASE PROGRAM        PROGRAM: the path of RiloComm or RiloCommF
# Environment: RILO_E2E_TESTHOST (the test host), RILO_E2E_BOARDS (the folder with BOARD.CLR).
set -euo pipefail

case_name=$1
program=$2
name=$(basename "$program")
testhost=${RILO_E2E_TESTHOST:?}
boards=${RILO_E2E_BOARDS:?}

source "$(dirname "$0")/tmux_lib.sh"

# Starts `PROGRAM ARGS...` in an 80x26 pane (the PC's screen and the status line) in the work
# folder; when it ends the pane says its exit status and stays.
run() {
  local env=$1
  shift
  tmux_ new-session -d -s t -x "${RUN_COLUMNS:-80}" -y "${RUN_ROWS:-26}" -c "$work" \
    "${RUN_PREFIX:-}env $env $(printf '%q ' "$program" "$@"); echo \"EXIT STATUS \$?\"; exec sleep 3600"
}

# The test host's script for this case, on standard input.
host_script() { cat >"$work/host.script"; }
host_line() { echo "RILO_COM1=exec:$(printf '%q' "$testhost $work/host.script $work/host.log")"; }

with_boards() { cp "$boards/BOARD.CLR" "$boards/BOARD.MON" "$work/"; }

# The program at 57600 with COMSPEC=SHELL against a host that writes a line and holds; then Alt-J.
jump_to_shell() {
  host_script <<'EOF'
send \e[3;5HBefore the shell.
hold
EOF
  run "COMSPEC=$1 $(host_line)" 1 57600
  wait_for "Before the shell."
  tmux_ send-keys -t t M-j
}

# The program at 57600 against a host that says "Connected." and then holds the line.
run_connected() {
  with_boards
  host_script <<'EOF'
send \e[3;5HConnected.
hold
EOF
  run "$(host_line)" 1 57600
  wait_for "Connected."
}

# Waits up to 60 s for the host to get anything, then fails with WHY unless it got exactly TEXT.
host_got() {
  local text=$1 why=$2
  for _ in $(seq 600); do
    [[ -s $work/host.log ]] && break
    sleep 0.1
  done
  [[ $(cat "$work/host.log") == "$text" ]] || fail "$why: $(od -c "$work/host.log")"
}

version=2.7
[[ $name == RiloCommF ]] && version=2.7F
banner="RiloComm version $version active.   Alt-J to jump to OS, Alt-X to exit."

# Presses and releases the left button at a 1-based cell, as the terminal reports it (SGR).
click() {
  tmux_ send-keys -t t -l $'\e'"[<0;$1;$2M"
  sleep 0.2
  tmux_ send-keys -t t -l $'\e'"[<0;$1;$2m"
}

# The user's terminal as it was: main screen, no mouse reports asked for, cursor shown.
given_back() {
  local modes
  modes=$(tmux_ display -p -t t '#{alternate_on} #{mouse_any_flag} #{mouse_sgr_flag} #{cursor_flag}')
  [[ $modes == "0 0 0 1" ]] || fail "the terminal was not given back (alternate, mouse, sgr, cursor: $modes)"
}

# The terminal program's process id (the pane's shell runs it as its child).
program_pid() { pgrep -P "$(tmux_ display -p -t t '#{pane_pid}')" | head -1; }

case $case_name in
banner_uplink_board)
  with_boards
  host_script <<'EOF'
send \e\xff
expect \x06C
send \x06
expect g
send \eM1
send \e[21;1HAfter the board.
hold
EOF
  # The hook is in place before the program starts, so an early bell is not missed.
  echo "set-hook -g alert-bell \"run-shell 'echo bell >>$work/bells'\"" >>"$work/tmux.conf"
  run "$(host_line)" 1 57600
  wait_for "$banner"
  wait_for "RiloComm uplink established"
  for _ in $(seq 600); do
    [[ -s $work/bells ]] && break
    sleep 0.1
  done
  [[ -s $work/bells ]] || fail "the uplink's bell did not ring the terminal"
  tmux_ send-keys -t t g
  wait_for "After the board."
  rows=$(screen)
  [[ $(sed -n 1p <<<"$rows") == "┌───────────┐┌───────────┐┌───────────┐┌───────────┐┌───────────┐┌─────────────┐" ]] ||
    fail "row 1 is not the board's"
  grep -qF "│ START     ││ Mill St   ││ Quayside  │" <<<"$rows" || fail "the board's names are missing"
  grep -qF "$banner" <<<"$rows" && fail "the board page did not replace the screen"
  # The status line is drawn on a timer of its own: waited for, not caught at one moment.
  for part in COM1 exec: carrier Alt-H Alt-X; do
    for _ in $(seq 600); do
      screen | sed -n 26p | grep -qF "$part" && break
      sleep 0.1
    done
    screen | sed -n 26p | grep -qF "$part" || fail "the status line lacks $part"
  done
  ;;
click_sends_picks)
  with_boards
  host_script <<'EOF'
send \e[2J\e[5;10H(B)uy   A:Attack   Pay 275 now
expect B
send \e[7;1HGot B.
expect A
send \e[8;1HGot A.
expect 275\r
send \e[9;1HGot 275.
hold
EOF
  run "$(host_line)" 1 57600
  wait_for "(B)uy   A:Attack   Pay 275 now"
  click 11 5 # the B of (B)uy: B alone
  wait_for "Got B."
  click 22 5 # inside A:Attack: A alone
  wait_for "Got A."
  click 34 5 # the 7 of 275: the number and Enter
  wait_for "Got 275."
  [[ $(od -An -c "$work/host.log" | tr -s ' \n' ' ') == " B A 2 7 5 \r " ]] ||
    fail "the clicks sent more than B, A and 275 Enter"
  ;;
alt_j_shell)
  with_boards
  cat >"$work/shell.sh" <<'EOF'
#!/bin/sh
echo "In the shell, line kept."
read -r answer
echo "Leaving: $answer"
EOF
  chmod +x "$work/shell.sh"
  jump_to_shell "$work/shell.sh"
  wait_for "In the shell, line kept."
  wait_gone "Before the shell."
  [[ $(sed -n 1p <<<"$(screen)") == "Type exit to return" ]] || fail "the shell's screen does not start with how to return"
  tmux_ send-keys -t t "done" Enter
  wait_for "Before the shell."
  wait_gone "In the shell, line kept."
  [[ $(sed -n 3p <<<"$(screen)") == "    Before the shell." ]] || fail "the screen was not restored in place"
  ;;
alt_x_quits)
  run_connected
  tmux_ send-keys -t t M-x
  wait_for "EXIT STATUS 0"
  [[ ! -s $work/host.log ]] || fail "Alt-X sent something to the host"
  given_back
  ;;
scrollback_pages_back)
  with_boards
  {
    for i in $(seq 1 100); do
      if ((i == 60)); then echo 'send \e[1;33mhost line 060 in yellow\e[0m\r\n'; else printf 'send host line %03d\\r\\n\n' "$i"; fi
    done
    echo 'hold'
  } | host_script
  run "$(host_line)" 1 57600
  wait_for "host line 100"
  [[ $(sed -n 1p <<<"$(screen)") == "host line 077" ]] || fail "the live screen does not begin at line 77"
  tmux_ send-keys -t t PPage
  # 77 rows kept: the banner's, and lines 1 to 76; a page is the 25 rows shown but one.
  wait_for "Scrollback: 24 of 77 rows back"
  rows=$(screen)
  grep -qF "host line 060 in yellow" <<<"$rows" || fail "PgUp does not show line 60"
  grep -qF "host line 100" <<<"$rows" && fail "the look back still shows the live screen's last line"
  grep -q $'\e\\[[0-9;]*38;5;227m[^\e]*host line 060' <<<"$(tmux_ capture-pane -p -e -t t)" ||
    fail "line 60 lost its colour in the scrollback"
  # Shift-PgUp too; PgDn comes forward; the wheel moves it three rows a notch.
  tmux_ send-keys -t t S-PPage
  wait_for "Scrollback: 48 of 77 rows back"
  tmux_ send-keys -t t NPage
  wait_for "Scrollback: 24 of 77 rows back"
  tmux_ send-keys -t t -l $'\e[<65;10;10M'
  wait_for "Scrollback: 21 of 77 rows back"
  tmux_ send-keys -t t -l $'\e[<64;10;10M\e[<64;10;10M'
  wait_for "Scrollback: 27 of 77 rows back"
  # Any other key goes back to the live screen and is not sent; then keys go to the host again.
  tmux_ send-keys -t t z
  wait_gone "Scrollback:"
  wait_for "host line 100"
  tmux_ send-keys -t t y
  host_got y "the scrollback's keys reached the host"
  ;;
scrollback_every_kind_of_scroll)
  with_boards
  # A clear first (the banner's screen is not kept), three rows at the top, the screen filled to
  # row 25; then a line feed there, a write past column 80 and a tab's new line each scroll one.
  {
    echo 'send \e[2J\e[Htop A\r\ntop B\r\ntop C\r\n'
    for i in $(seq 4 24); do printf 'send filler %02d\\r\\n\n' "$i"; done
    echo 'send \n\e[25;75H123456X\e[25;75H\t\e[10;30HALL SCROLLED'
    echo 'hold'
  } | host_script
  run "$(host_line)" 1 57600
  wait_for "ALL SCROLLED"
  tmux_ send-keys -t t PPage
  wait_for "Scrollback: 3 of 3 rows back"
  rows=$(screen)
  [[ $(sed -n 1p <<<"$rows") == "top A "* && $(sed -n 2p <<<"$rows") == "top B" && $(sed -n 3p <<<"$rows") == "top C" ]] ||
    fail "the three rows that scrolled off are not the scrollback, in order"
  [[ $(sed -n 4p <<<"$rows") == "filler 04" ]] || fail "the live screen does not follow the scrollback"
  ;;
capture_byte_for_byte)
  with_boards
  # Every byte the host sends, the controls, NUL, EOF (1Ah) and FFh among them.
  host_script <<'EOF'
send \e[2J\e[HPart one \x00\x1a\xfe\xff\e[1;31mred\e[0m\r\n\t\x07end one.\r\n
expect n
send Part two is not captured.\r\n
expect m
send \e[5;5HPart three \xb0\xb1\xb2\r\nend three.
hold
EOF
  printf '\e[2J\e[HPart one \x00\x1a\xfe\xff\e[1;31mred\e[0m\r\n\t\x07end one.\r\n' >"$work/one.expected"
  printf '\e[5;5HPart three \xb0\xb1\xb2\r\nend three.' >"$work/three.expected"
  run "RILO_CAPTURE=$work/one.ans $(host_line)" 1 57600
  wait_for "end one."
  wait_for "capturing"
  tmux_ send-keys -t t M-c  # stops the capture RILO_CAPTURE began
  wait_gone "capturing"
  tmux_ send-keys -t t n
  wait_for "Part two"
  tmux_ send-keys -t t M-c  # a capture of its own, named by the time
  wait_for "capturing"
  tmux_ send-keys -t t m
  wait_for "end three."
  tmux_ send-keys -t t M-h
  wait_for "Capture          into capture-"
  tmux_ send-keys -t t M-x
  wait_for "EXIT STATUS 0"
  cmp "$work/one.ans" "$work/one.expected" || fail "RILO_CAPTURE's file is not the bytes sent: $(od -c "$work/one.ans" | head)"
  captures=("$work"/capture-*.ans)
  ((${#captures[@]} == 1)) || fail "Alt-C made ${#captures[@]} files"
  [[ $(basename "${captures[0]}") =~ ^capture-[0-9]{8}-[0-9]{6}\.ans$ ]] || fail "the capture's name: ${captures[0]}"
  cmp "${captures[0]}" "$work/three.expected" || fail "Alt-C's capture is not the bytes sent: $(od -c "${captures[0]}" | head)"
  [[ $(cat "$work/host.log") == "nm" ]] || fail "Alt-C or Alt-H sent something: $(od -c "$work/host.log")"
  ;;
help_screen)
  run_connected
  tmux_ send-keys -t t M-h
  wait_for "Keys of the terminal"
  rows=$(screen)
  for text in "Alt-C" "PgUp, PgDn" "COM1, carrier" "Behind it        exec:" "Capture          off" \
    "Board file       $work/BOARD.CLR"; do
    grep -qF -- "$text" <<<"$rows" || fail "the help does not tell: $text"
  done
  tmux_ send-keys -t t q  # any key closes it, and is not sent
  wait_gone "Keys of the terminal"
  wait_for "Connected."
  tmux_ send-keys -t t r
  host_got r "the help's keys reached the host"
  ;;
clicks_over_help_and_look_back_pick_nothing)
  # What shows over the PC's screen (the help, the rows looked back on) is no menu: a click there
  # sends nothing; the same click on the live screen picks.
  with_boards
  {
    for i in $(seq 1 40); do printf 'send line %02d\\r\\n\n' "$i"; done
    echo 'send \e[2J\e[5;10H(B)uy'
    echo 'expect B'
    echo 'send \e[7;1HGot B.'
    echo 'hold'
  } | host_script
  run "$(host_line)" 1 57600
  wait_for "(B)uy"
  tmux_ send-keys -t t M-h
  wait_for "Keys of the terminal"
  click 11 5
  tmux_ send-keys -t t q
  wait_gone "Keys of the terminal"
  tmux_ send-keys -t t PPage
  wait_for "rows back"
  click 11 5
  tmux_ send-keys -t t PgDn
  wait_gone "rows back"
  click 11 5
  wait_for "Got B."
  [[ $(cat "$work/host.log") == B ]] || fail "the clicks sent $(od -An -c "$work/host.log"), not one B"
  ;;
look_back_stays_put_as_the_host_goes_on)
  # Looking back while the host writes on: the rows shown stay where they are; only the count of
  # rows kept grows.
  with_boards
  printf 'line %03d\r\n' $(seq 1 60) >"$work/first"
  printf 'more %03d\r\n' $(seq 1 10) >"$work/more"
  cat >"$work/host.sh" <<EOF
#!/bin/sh
cat "$work/first"
while [ ! -e "$work/go" ]; do sleep 0.1; done
cat "$work/more"
sleep 3600
EOF
  chmod +x "$work/host.sh"
  run "RILO_COM1=exec:$work/host.sh" 1 57600
  wait_for "line 060"
  tmux_ send-keys -t t PPage
  wait_for "Scrollback: 24 of"
  before=$(screen | head -25 | grep -v "Scrollback:")
  kept=$(screen | grep -o "of [0-9]* rows back" | grep -o "[0-9]*")
  touch "$work/go"
  wait_for "Scrollback: $((24 + 10)) of $((kept + 10)) rows back"
  after=$(screen | head -25 | grep -v "Scrollback:")
  [[ $before == "$after" ]] || fail "the rows looked back on moved as the host went on"
  tmux_ send-keys -t t End
  wait_for "more 010"
  ;;
alt_j_ctrl_c_reaches_the_shell_only)
  # Ctrl-C typed in the shell is the shell's: the terminal goes on after it as before.
  with_boards
  cat >"$work/shell.sh" <<'EOF'
#!/bin/sh
trap 'echo "The shell got Ctrl-C."' INT
echo "In the shell."
while :; do read -r answer && [ "$answer" = done ] && break; done
EOF
  chmod +x "$work/shell.sh"
  jump_to_shell "$work/shell.sh"
  wait_for "In the shell."
  tmux_ send-keys -t t C-c
  wait_for "The shell got Ctrl-C."
  tmux_ send-keys -t t "done" Enter
  wait_for "Before the shell."
  tmux_ send-keys -t t x
  host_got x "the terminal did not go on after the shell"
  screen | grep -qF "EXIT STATUS" && fail "the terminal ended"
  ;;
signals_give_the_terminal_back)
  with_boards
  host_script <<'EOF'
send \e[3;5HConnected.
hold
EOF
  for signal in TERM HUP; do
    tmux_ kill-session -t t 2>/dev/null || true
    run "$(host_line)" 1 57600
    wait_for "Connected."
    kill -"$signal" "$(program_pid)"
    wait_for "EXIT STATUS 255"
    given_back
  done
  ;;
line_drop_shows_no_carrier)
  with_boards
  host_script <<'EOF'
send \e[3;5HGoing away.
sleep 300
EOF
  RUN_ROWS=25 run "$(host_line)" 1 57600
  wait_for "Going away."
  # At 80x25 there is no status line: the notice over the screen tells it, until a key.
  wait_for "Connection closed - Alt-X to leave"
  [[ $(sed -n 3p <<<"$(screen)") == "    Going away." ]] || fail "the notice was drawn into the PC's screen"
  tmux_ send-keys -t t a
  wait_gone "Connection closed - Alt-X to leave"
  tmux_ resize-window -t t -x 80 -y 26
  wait_for "COM1  no carrier"
  tmux_ send-keys -t t M-x
  wait_for "EXIT STATUS 0"
  given_back
  ;;
esc_q_quits)
  with_boards
  host_script <<'EOF'
send \e[3;5HPress q.
expect q
send \eQ
hold
EOF
  run "$(host_line)" 1 57600
  wait_for "Press q."
  tmux_ send-keys -t t q
  wait_for "EXIT STATUS 0"
  given_back
  ;;
usage_left_readable)
  run "" 5 2400
  wait_for "EXIT STATUS 2"
  rows=$(screen)
  port_line="ComPort = 1-4, BaudRate = 110 - 57600"
  [[ $name == RiloCommF ]] && port_line="ComPort = 1-4, BaudRate = 110 - 38400"
  for line in "RiloComm version $version" \
    "Syntax:  RiloComm ComPort BaudRate [COLOR] [MONO] [AQ-] [HFC-] [FHE] [IRQx]" "$port_line" \
    "COLOR = Force color monitor support" "MONO  = Force monochrome monitor support" \
    "AQ-   = Auto-Quit Off - Do not exit RiloComm when exiting Zandervale" \
    "HFC-  = Hardware Flow Control Off - Disable hardware handshaking" \
    "FHE   = Leave FOSSIL HOT (port open) on exit.  Use with Front Door" \
    "IRQx  = Use nonstandard IRQ \"x\".  Example: IRQ5 to use Interrupt 5" \
    "NOTE: Parameters must be in capital letters"; do
    grep -qxF -- "$line" <<<"$rows" || fail "the usage screen lacks: $line"
  done
  ;;
board_not_found)
  host_script <<'EOF'
hold
EOF
  run "PATH=/usr/bin:/bin $(host_line)" 1 57600
  wait_for "EXIT STATUS 1"
  rows=$(screen)
  grep -qxF "BOARD.CLR not found" <<<"$rows" || fail "no readable BOARD.CLR not found"
  # Then standard error: the folders searched, in order.
  grep -qxF "BOARD.CLR was looked for in these folders, in this order:" <<<"$rows" || fail "no word on where it was looked for"
  [[ $(grep -A3 -xF "BOARD.CLR was looked for in these folders, in this order:" <<<"$rows" | tail -3) == \
    "  $work (the current folder)"$'\n'"  /usr/bin"$'\n'"  /bin" ]] || fail "the folders are not listed in order"
  ;;
nothing_on_the_port)
  with_boards
  # A port refused on loopback, then one with no setting at all: nothing answers there.
  for line in "RILO_COM1=tcp:127.0.0.1:1" "RILO_COM1="; do
    tmux_ kill-server 2>/dev/null || true
    for _ in $(seq 50); do tmux_ ls >/dev/null 2>&1 || break; sleep 0.05; done  # the old server is gone
    run "$line" 1 57600
    wait_for "EXIT STATUS 1"
    rows=$(screen)
    if [[ $name == RiloCommF ]]; then
      grep -qxF "FOSSIL for COM1 not loaded" <<<"$rows" || fail "no FOSSIL for COM1 not loaded"
    else
      grep -qxF "Unable to open Comm Port!!" <<<"$rows" || fail "no Unable to open Comm Port!!"
      grep -qxF "$banner" <<<"$rows" || fail "no banner after the failed open"
    fi
    if [[ $line == *tcp:* ]]; then
      grep -qF "COM1: tcp:127.0.0.1:1: " <<<"$rows" || fail "no word on what could not be reached"
    else
      grep -qF "COM1: nothing is behind this port (RILO_COM1 is not set)." <<<"$rows" || fail "no word on the empty port"
    fi
    grep -qF "Set RILO_COM1 to the line behind COM1: telnet:HOST:PORT" <<<"$rows" || fail "no word on the setting"
  done
  ;;
capture_where_no_file_can_be_made)
  # Started in a folder that is then removed: Alt-C cannot make its file, and the screen says why.
  host_script <<'EOF'
send \e[3;5HConnected.
hold
EOF
  mkdir "$work/gone"
  cp "$boards/BOARD.CLR" "$boards/BOARD.MON" "$work/gone/"
  tmux_ new-session -d -s t -x 80 -y 26 -c "$work/gone" \
    "env $(host_line) $(printf '%q ' "$program" 1 57600); echo \"EXIT STATUS \$?\"; exec sleep 3600"
  wait_for "Connected."
  rm -r "$work/gone"
  tmux_ send-keys -t t M-c
  wait_for "No such file or directory"
  screen | grep -qF "capture-" || fail "the notice does not name the file"
  tmux_ send-keys -t t M-x
  wait_for "EXIT STATUS"
  ;;
serial_rate_kept)
  # 57600 on a serial device, a socat pty standing in for it: RiloCommF's FOSSIL call asks 600
  # for it, yet the device stays at 57600, whether the setting names the rate or the command line.
  if ! command -v socat >/dev/null; then
    echo "skipped: needs socat"
    exit 77
  fi
  with_boards
  socat pty,raw,echo=0,link="$work/port" pty,raw,echo=0,link="$work/far" 2>/dev/null &
  socat_pid=$!
  trap 'kill $socat_pid 2>/dev/null; cleanup' EXIT
  for _ in $(seq 600); do
    [[ -e $work/port && -e $work/far ]] && break
    sleep 0.1
  done
  for rate in ":57600" ""; do
    run "RILO_COM1=serial:$work/port$rate" 1 57600
    wait_for "$banner"
    speed=$(stty -F "$work/port" speed)
    [[ $speed == 57600 ]] || fail "serial:PTY$rate under $name 1 57600 runs the device at $speed"
    tmux_ send-keys -t t M-x
    wait_for "EXIT STATUS"
    said=$(screen)
    if [[ $name == RiloCommF && -z $rate ]]; then
      grep -qF "COM1 is kept at 57600 bit/s" <<<"$said" || fail "no word that COM1 is kept at 57600"
    else
      grep -qF "is kept at" <<<"$said" && fail "a word on the rate where none was needed"
    fi
    tmux_ kill-session -t t
  done
  ;;
telnetd_over_socat)
  # Debian's telnetd behind socat on loopback, a script in place of login: the server must see
  # the terminal type and an 80x25 window, and what is typed must come back once.
  if [[ ! -x /usr/sbin/telnetd ]] || ! command -v socat >/dev/null; then
    echo "skipped: needs inetutils-telnetd and socat"
    exit 77
  fi
  with_boards
  # telnetd sets the window on the pty while the session starts: the session waits a moment for it.
  cat >"$work/session" <<'EOF'
#!/bin/sh
for i in 1 2 3 4 5 6 7 8 9 10; do [ "$(stty size)" = "0 0" ] || break; sleep 0.2; done
echo "TERM=$TERM SIZE=$(stty size)"
read -r line
echo "got:$line"
sleep 30
EOF
  chmod +x "$work/session"
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  socat "TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr,fork" EXEC:"/usr/sbin/telnetd -h -E $work/session" 2>/dev/null &
  socat_pid=$!
  trap 'kill $socat_pid 2>/dev/null; cleanup' EXIT
  for _ in $(seq 50); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port)).close()" 2>/dev/null && break
    sleep 0.1
  done
  run "RILO_COM1=telnet:127.0.0.1:$port" 1 57600
  wait_for "TERM=ansi SIZE=25 80"
  tmux_ send-keys -t t abc Enter
  wait_for "got:abc"
  [[ $(grep -cxF "abc" <<<"$(screen)") == 1 ]] || fail "the typed line did not come back exactly once"
  tmux_ send-keys -t t M-x
  wait_for "EXIT STATUS 0"
  given_back
  ;;
paste_reaches_host)
  # More keys at once than the BIOS buffer holds: every one reaches the host, in order.
  with_boards
  host_script <<'EOF'
send \e[3;5HPaste here.
hold
EOF
  # (no pipe closed early: under pipefail a writer's SIGPIPE would end the case)
  head -c 80000 /dev/urandom | tr -dc 'A-Za-z0-9' >"$work/letters"
  head -c 10000 "$work/letters" >"$work/pasted"
  [[ $(wc -c <"$work/pasted") == 10000 ]] || fail "could not make the text to paste"
  run "$(host_line)" 1 57600
  wait_for "Paste here."
  tmux_ load-buffer -b paste "$work/pasted"
  tmux_ paste-buffer -b paste -t t
  for _ in $(seq 600); do
    [[ $(wc -c <"$work/host.log" 2>/dev/null || echo 0) -ge 10000 ]] && break
    sleep 0.1
  done
  cmp -s "$work/pasted" "$work/host.log" ||
    fail "the host got $(wc -c <"$work/host.log") bytes, not the 10,000 pasted (first difference: $(cmp "$work/pasted" "$work/host.log" 2>&1 | head -1))"
  tmux_ send-keys -t t M-x
  wait_for "EXIT STATUS 0"
  ;;
held_key_keeps_up)
  # A key held down, 30 repeats a second: every repeat reaches the host, none waits behind another.
  with_boards
  host_script <<'EOF'
send \e[3;5HHold a key.
hold
EOF
  run "$(host_line)" 1 57600
  wait_for "Hold a key."
  for _ in $(seq 60); do
    tmux_ send-keys -t t -l x
    sleep 0.033
  done
  for _ in $(seq 100); do
    [[ $(wc -c <"$work/host.log" 2>/dev/null || echo 0) -ge 60 ]] && break
    sleep 0.1
  done
  [[ $(cat "$work/host.log") == "$(printf 'x%.0s' $(seq 60))" ]] ||
    fail "the host got $(wc -c <"$work/host.log") bytes, not the 60 repeats"
  tmux_ send-keys -t t M-x
  wait_for "EXIT STATUS 0"
  ;;
alt_x_while_the_host_waits)
  # The host sends a lone ESC, which the program waits 30 s to see followed: Alt-X leaves anyway.
  with_boards
  host_script <<'EOF'
send \e[3;5HOne ESC follows.\e
hold
EOF
  run "$(host_line)" 1 57600
  wait_for "One ESC follows."
  tmux_ send-keys -t t M-x
  for _ in $(seq 50); do  # 5 s, where the program's own wait is 30 s
    screen | grep -qF "EXIT STATUS 0" && break
    sleep 0.1
  done
  screen | grep -qF "EXIT STATUS 0" || fail "Alt-X did not end the program within 5 s"
  ;;
plain_terminals)
  # A TERM curses cannot drive: plain lines with no control from the host reaching the terminal,
  # keys read raw (each reaches the host at once, Alt-X leaves), the way to the full view told.
  with_boards
  host_script <<'EOF'
send \e]2;HOSTTITLE\x07\e[6nHello \e[1mthere\r\n
expect ab\r
send Got ab.\r\nA gap\e[5Cof five.\r\n
hold
EOF
  # The full view too: the host's first bytes come before it starts, as plain lines.
  for term in tmux-256color dumb no-such-terminal; do
    tmux_ kill-session -t t 2>/dev/null || true
    : >"$work/host.log"
    run "TERM=$term $(host_line)" 1 57600
    wait_for "←]2;HOSTTITLE←[6nHello there"
    [[ $(tmux_ display -p -t t '#{pane_title}') != HOSTTITLE ]] || fail "$term: the host set the terminal's title"
    if [[ $term != tmux-256color ]]; then
      wait_for "TERM=$term"
      wait_for "TERM=xterm-256color"
    fi
    tmux_ send-keys -t t a b Enter
    wait_for "Got ab."
    wait_for "A gap     of five."  # a cursor-forward is blanks in plain lines too
    tmux_ send-keys -t t M-x
    wait_for "EXIT STATUS 0"
    # Enter is CR, as a PC keyboard sends it. Had the position query reached the terminal, its
    # answer would have come back as keys.
    [[ $(cat "$work/host.log") == $'ab\r' ]] || fail "$term: the host got $(od -An -c "$work/host.log"), not ab CR"
  done
  ;;
plain_alt_j_shell_echoes)
  # In plain mode too, the shell gets the terminal as it was: what is typed shows, Enter ends a line.
  with_boards
  cat >"$work/shell.sh" <<'EOF'
#!/bin/sh
echo "In the shell."
read -r answer
echo "Leaving: $answer"
EOF
  chmod +x "$work/shell.sh"
  host_script <<'EOF'
send Before the shell.\r\n
hold
EOF
  run "TERM=dumb COMSPEC=$work/shell.sh $(host_line)" 1 57600
  wait_for "Before the shell."
  tmux_ send-keys -t t M-j
  wait_for "In the shell."
  tmux_ send-keys -t t -l "typed words"
  tmux_ send-keys -t t Enter
  wait_for "Leaving: typed words"
  screen | grep -qx "typed words" || fail "what was typed in the shell did not show"
  tmux_ send-keys -t t M-x
  wait_for "EXIT STATUS"
  ;;
rows_24_and_mouse)
  # 80x24 shows rows 2-25 while the cursor is on row 25, and a click lands on the row shown.
  with_boards
  host_script <<'EOF'
send \e[1;1HTop row.\e[25;1H(B)uy
expect B
send \e[24;10HGot B.
hold
EOF
  RUN_ROWS=24 run "$(host_line)" 1 57600
  wait_for "(B)uy"
  [[ $(sed -n 24p <<<"$(screen)") == "(B)uy"* ]] || fail "row 25 is not on the window's last row"
  screen | grep -qF "Top row." && fail "row 1 is shown while the cursor is on row 25"
  click 2 24
  wait_for "Got B."
  # With a status line, a click on it is not the PC's: nothing is sent.
  tmux_ resize-window -t t -x 80 -y 26
  wait_for "Top row."
  : >"$work/host.log"
  click 5 26
  click 85 3
  sleep 0.5
  [[ ! -s $work/host.log ]] || fail "a click off the PC's screen sent $(od -An -c "$work/host.log")"
  ;;
shell_that_cannot_run)
  with_boards
  jump_to_shell "$work/no-such-shell"
  wait_for "COMSPEC=$work/no-such-shell cannot be run: file not found"
  tmux_ send-keys -t t a
  wait_gone "cannot be run"
  [[ $(sed -n 3p <<<"$(screen)") == "    Before the shell." ]] || fail "the screen was not restored"
  tmux_ send-keys -t t M-x
  wait_for "EXIT STATUS 0"
  screen | grep -qF "Type exit to return" && fail "the words of a shell that never ran are left on the screen"
  ;;
early_hang_up_is_told)
  # A full board: a goodbye and the line closed at once, before any look at the status.
  with_boards
  host_script <<'EOF'
send \e[3;5HNo room, goodbye.
EOF
  RUN_ROWS=25 run "$(host_line)" 1 57600
  wait_for "No room, goodbye."
  wait_for "Connection closed - Alt-X to leave"
  tmux_ send-keys -t t M-x
  wait_for "EXIT STATUS 0"
  ;;
notices_and_title)
  # At 80x25, no status line: Alt-C's start and stop show over the screen for a few seconds and
  # go by themselves; the title tells the port, the line and the capture.
  with_boards
  host_script <<'EOF'
send \e[3;5HConnected.
hold
EOF
  RUN_PREFIX="printf '\\033]2;USER TITLE\\007'; " RUN_ROWS=25 run "$(host_line)" 1 57600
  wait_for "Connected."
  title() { tmux_ display -p -t t '#{pane_title}'; }
  for _ in $(seq 50); do [[ $(title) == *COM1* ]] && break; sleep 0.1; done
  [[ $(title) == "$name COM1 exec:"* ]] || fail "the title does not tell the port and line: $(title)"
  tmux_ send-keys -t t M-c
  wait_for "Capture started: capture-"
  [[ $(title) == *" capture" ]] || fail "the title does not tell the capture: $(title)"
  tmux_ send-keys -t t z  # the notice takes no key: this one goes to the host
  host_got z "a key pressed under a notice did not reach the host"
  wait_gone "Capture started: capture-"  # by itself
  [[ $(sed -n 3p <<<"$(screen)") == "    Connected." ]] || fail "the screen under the notice was not restored"
  tmux_ send-keys -t t M-c
  wait_for "Capture stopped: capture-"
  wait_gone "Capture stopped: capture-"
  [[ $(title) != *" capture" ]] || fail "the title still tells a capture: $(title)"
  tmux_ send-keys -t t M-x
  wait_for "EXIT STATUS 0"
  [[ $(title) == "USER TITLE" ]] || fail "the user's title was not given back: $(title)"
  ;;
capture_on_a_full_disk)
  # A file-size limit of 4 KiB: the capture ends with a notice, and the exit names file and error.
  with_boards
  {
    echo 'send \e[3;5HFlood follows.'
    echo 'expect f'
    for i in $(seq 1 200); do echo "send line $i of the flood, long enough to fill a file quickly.\r\n"; done
    echo 'send The end.'
    echo 'hold'
  } >"$work/host.script"
  RUN_PREFIX="ulimit -f 4; " RUN_ROWS=25 run "RILO_CAPTURE=$work/cap.ans $(host_line)" 1 57600
  wait_for "Flood follows."
  tmux_ send-keys -t t f
  wait_for "Capture ended: $work/cap.ans: File too large"
  wait_for "The end."
  tmux_ send-keys -t t M-x
  wait_for "EXIT STATUS 0"
  wait_for "The capture ended: $work/cap.ans: File too large"
  ;;
alt_c_never_follows_a_link)
  # Links planted at every name Alt-C could take in the next seconds: none is followed.
  run_connected
  echo "mine" >"$work/victim"
  now=$(date +%s)
  for s in $(seq 0 20); do
    ln -s "$work/victim" "$work/$(date -d "@$((now + s))" +capture-%Y%m%d-%H%M%S.ans)"
  done
  tmux_ send-keys -t t M-c
  wait_for "Capture started: capture-"
  tmux_ send-keys -t t M-x
  wait_for "EXIT STATUS 0"
  [[ $(cat "$work/victim") == mine ]] || fail "the capture went through a planted link"
  made=$(find "$work" -maxdepth 1 -type f -name 'capture-*-2.ans' | wc -l)
  ((made == 1)) || fail "Alt-C did not take the next free name: $(ls "$work")"
  ;;

eight_colour_pairs)
  # TERM=linux: 8 colours, 64 pairs. Grey on grey and white on grey keep their grey background.
  with_boards
  host_script <<'EOF'
send \e[2J\e[13;1H\e[0;37;47mGREY ON GREY\e[1;37;47mWHITE ON GREY\e[0;30;40mblack\e[0m\e[14;1HShown.
hold
EOF
  run "TERM=linux $(host_line)" 1 57600
  wait_for "Shown."
  row13=$(tmux_ capture-pane -p -e -t t | sed -n 13p)
  # Grey (47, as tmux writes it) is set before the first text and left on through the second.
  before=${row13%%GREY ON GREY*} between=${row13#*GREY ON GREY}
  between=${between%%WHITE ON GREY*}
  [[ $before == *$'\e[47m'* || $before == *';47m'* ]] || fail "grey on grey is not on grey: $(od -c <<<"$row13" | head -5)"
  grep -qE $'\e\\[(0|4[0-689]|)m' <<<"$between" && fail "white on grey is not on grey: $(od -c <<<"$row13" | head -5)"
  ;;
pointer_after_the_mouse_moves)
  # The driver's pointer sits at the screen's centre: not drawn over the host's art until the
  # user's mouse moves over the window; then drawn where it is.
  with_boards
  host_script <<'EOF'
send \e[2J\e[13;1HXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX\e[5;1HYYYYYYYYYY\e[20;1HReady.
hold
EOF
  run "$(host_line)" 1 57600
  wait_for "Ready."
  coloured() { tmux_ capture-pane -p -e -t t | sed -n "$1p" | grep -c $'\e\\[[0-9;]*[1-9][0-9;]*m' || true; }
  [[ $(coloured 13) == 0 ]] || fail "the pointer was drawn before the mouse moved"
  tmux_ send-keys -t t -l $'\e[<35;5;5M'  # a motion report, no button
  for _ in $(seq 50); do [[ $(coloured 5) != 0 ]] && break; sleep 0.1; done
  [[ $(coloured 5) != 0 ]] || fail "the pointer was not drawn where the mouse moved"
  [[ $(coloured 13) == 0 ]] || fail "the pointer stayed at the centre"
  ;;
exit_statuses)
  # One table: how the run ends, and the status a script that started it sees.
  host_script <<'EOF'
send \e[3;5HPress q.
expect q
send \eQ
hold
EOF
  while IFS='|' read -r why env args how status; do
    tmux_ kill-server 2>/dev/null || true
    for _ in $(seq 50); do tmux_ ls >/dev/null 2>&1 || break; sleep 0.05; done  # the old server is gone
    rm -f "$work"/BOARD.*
    [[ $how == no-boards ]] || with_boards
    # shellcheck disable=SC2086  # the table's arguments are words
    run "$env" $args
    case $how in
    M-x | q) wait_for "Press q."; tmux_ send-keys -t t "$how" ;;
    SIGINT) wait_for "Press q."; kill -INT "$(program_pid)" ;;
    esac
    wait_for "EXIT STATUS"
    [[ $(screen | grep -o 'EXIT STATUS [0-9]*') == "EXIT STATUS $status" ]] ||
      fail "$why: $(screen | grep -o 'EXIT STATUS [0-9]*'), not $status"
  done <<EOF
Alt-X|$(host_line)|1 57600|M-x|0
the host's ESC Q|$(host_line)|1 57600|q|0
the usage screen||5 2400||2
a line that cannot be opened|RILO_COM1=tcp:127.0.0.1:1|1 57600||1
nothing behind the port|RILO_COM1=|1 57600||1
no board file|PATH=/usr/bin:/bin $(host_line)|1 57600|no-boards|1
a break (SIGINT)|$(host_line)|1 57600|SIGINT|255
EOF
  ;;
*)
  echo "no such case: $case_name" >&2
  exit 2
  ;;
esac
echo "ok ($case_name, $name)"
