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
    "env $env $(printf '%q ' "$program" "$@"); echo \"EXIT STATUS \$?\"; exec sleep 3600"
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

# Waits up to 5 s for the host to get anything, then fails with WHY unless it got exactly TEXT.
host_got() {
  local text=$1 why=$2
  for _ in $(seq 50); do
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
  run "$(host_line)" 1 57600
  tmux_ set-hook -g alert-bell "run-shell 'echo bell >>$work/bells'"
  wait_for "$banner"
  wait_for "RiloComm uplink established"
  for _ in $(seq 50); do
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
  status=$(sed -n 26p <<<"$rows")
  for part in COM1 exec: carrier Alt-H Alt-X; do
    grep -qF "$part" <<<"$status" || fail "the status line lacks $part"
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
  wait_for "EXIT STATUS 0"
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
  wait_for "EXIT STATUS 0"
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
    wait_for "EXIT STATUS 0"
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
expect ab
send Got ab.\r\n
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
    tmux_ send-keys -t t a b
    wait_for "Got ab."
    tmux_ send-keys -t t M-x
    wait_for "EXIT STATUS 0"
    # Had the position query reached the terminal, its answer would have come back as keys.
    [[ $(cat "$work/host.log") == ab ]] || fail "$term: the host got $(od -An -c "$work/host.log"), not ab"
  done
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
  ;;
*)
  echo "no such case: $case_name" >&2
  exit 2
  ;;
esac
echo "ok ($case_name, $name)"
