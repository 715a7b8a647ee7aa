#!/usr/bin/env bash
# The presenter alone, in tmux: present_probe puts a known screen into video memory and writes
# back every key the BIOS hands out; the screen is read with capture-pane.
#   presenter_e2e.sh CASE PROBE
set -euo pipefail
case_name=$1
probe=$2
name=presenter
source "$(dirname "$0")/tmux_lib.sh"

start_probe() {
  tmux_ new-session -d -s t -x 80 -y 26 -c "$work" "${1:-} $(printf '%q' "$probe") 1; exec sleep 3600"
  wait_for "FG15"
}
# Waits until FILE is not empty.
wait_file() {
  for _ in $(seq 50); do
    [[ -s $1 ]] && return 0
    sleep 0.1
  done
  fail "nothing came into $1"
}
row() { sed -n "$1p" <<<"$(screen)"; }
# Waits until row N starts with TEXT.
wait_row() {
  for _ in $(seq 150); do
    [[ $(row "$1") == "$2"* ]] && return 0
    sleep 0.1
  done
  fail "row $1 never showed: $2"
}
keys_row() { row 6 | sed 's/ *$//'; }

case $case_name in
colours_and_glyphs)
  start_probe
  [[ $(row 4) == "Box ╔═╗ ░▒▓█ ☺♥"* ]] || fail "CP437 glyphs: $(row 4)"
  [[ $(row 25) == "last row"* ]] || fail "the last row: $(row 25)"
  coloured=$(tmux_ capture-pane -p -e -t t)
  # tmux-256color has 256 colours: the nearest of them to the VGA's.
  grep -q $'38;5;227mFG14' <<<"$coloured" || fail "yellow (FF,FF,55) is not 227"
  grep -q $'38;5;130mFG6' <<<"$coloured" || fail "brown (AA,55,00) is not 130"
  grep -qE $'48;5;19m[^\e]*BG1|38;5;231;48;5;19mBG1|48;5;19;38;5;231mBG1' <<<"$coloured" ||
    grep -q '48;5;19' <<<"$coloured" || fail "blue background (00,00,AA) is not 19"
  grep -qE $'\e\\[[0-9;]*5[;m][^\e]*BLINK' <<<"$coloured" || fail "no blink on BLINK"
  [[ $(tmux_ display -p -t t '#{cursor_x},#{cursor_y}') == "5,10" ]] || fail "the cursor is not at the BIOS cursor"
  # Bright yellow by what the terminal offers: bold and yellow in eight colours; in a terminal
  # that can set colours but does not tell what its palette holds (tmux with no palette of its
  # own), the nearest of 256, and the palette is left alone.
  while read -r term pattern; do
    tmux_ kill-session -t t
    start_probe "TERM=$term"
    grep -qE -- "$pattern" <<<"$(tmux_ capture-pane -p -e -t t)" || fail "$term: FG14 is not $pattern"
  done <<'EOF'
xterm-256color 38;5;227mFG14
xterm \[1m.\[33mFG14
EOF
  ;;
keys_to_bios)
  start_probe
  for key in M-j M-x F1 Up Escape Enter C-c BSpace; do
    tmux_ send-keys -t t "$key"
    sleep 0.1
  done
  tmux_ send-keys -t t -l "é"
  sleep 0.1
  tmux_ send-keys -t t -l "A"
  wait_for "41/1E"
  expected="00/24 00/2D 00/3B 00/48 1B/01 0D/1C 03/2E 08/0E 82/00 41/1E"
  [[ $(keys_row) == "$expected" ]] || fail "keys: $(keys_row), want $expected"
  ;;
sizes_and_status)
  start_probe
  status=$(row 26)
  [[ $status == *COM1* && $status == *"no carrier"* && $status == *Alt-H* && $status == *Alt-X* ]] ||
    fail "status line: $status"
  tmux_ resize-window -t t -x 60 -y 20
  wait_for "The terminal needs 80x24; this window is 60x20."
  wait_for "Alt-X to leave."
  wait_gone "FG15"
  # Keys typed at a screen that cannot be seen are not the host's; Alt-X still is.
  tmux_ send-keys -t t a
  tmux_ send-keys -t t M-x
  tmux_ resize-window -t t -x 79 -y 24
  wait_for "The terminal needs 80x24; this window is 79x24."
  tmux_ resize-window -t t -x 80 -y 25
  wait_row 25 "last row"
  wait_gone "The terminal needs"
  wait_for "00/2D"
  [[ $(keys_row) == "00/2D" ]] || fail "keys sent while the window was too small: $(keys_row)"
  # 80x24: rows 1-24, or rows 2-25 while the cursor is on row 25.
  tmux_ resize-window -t t -x 80 -y 24
  wait_row 1 "FG0"
  [[ $(row 24) != *"last row"* ]] || fail "80x24 with the cursor on row 11 shows row 25"
  [[ $(tmux_ display -p -t t '#{cursor_x},#{cursor_y}') == "5,10" ]] || fail "the cursor is not on row 11"
  tmux_ send-keys -t t r
  wait_row 24 "last row"
  wait_row 1 "BG0"
  [[ $(tmux_ display -p -t t '#{cursor_x},#{cursor_y}') == "5,23" ]] || fail "the cursor on row 25 is not on the window's last row"
  tmux_ send-keys -t t R
  wait_row 1 "FG0"
  tmux_ resize-window -t t -x 80 -y 25
  wait_row 25 "last row"
  tmux_ send-keys -t t q
  wait_for "probe ended"
  wait_gone "FG15"
  screen | grep -qF "probe in line mode" || fail "the shell's screen was not given back"
  ;;
mono_adapter)
  start_probe "RILO_VIDEO=mono"
  coloured=$(tmux_ capture-pane -p -e -t t)
  grep -qE $'\e\\[[0-9;]*[34]8;5' <<<"$coloured" && fail "colours on a monochrome adapter"
  grep -qE $'\e\\[[0-9;]*4[;m][^\e]*FG1 ' <<<"$coloured" || fail "FG1 (01h) is not underlined"
  grep -qE $'\e\\[[0-9;]*1[;m][^\e]*FG15' <<<"$coloured" || fail "FG15 (0Fh) is not bright"
  grep -qE $'\e\\[[0-9;]*7[;m][^\e]*REVERSE' <<<"$coloured" || fail "REVERSE (70h) is not reverse"
  grep -qE $'\e\\[[0-9;]*7[;m][^\e]*BG7' <<<"$coloured" && fail "BG7 (7Fh) is reverse"
  grep -qE $'\e\\[[0-9;]*5[;m][^\e]*BLINK' <<<"$coloured" || fail "BLINK (8Eh) does not blink"
  [[ $(row 1) == "     FG1 "*" FG7       FG9 "* ]] || fail "00h and 08h are not invisible, or 07h not shown: $(row 1)"
  ;;
bell_rings_the_terminal)
  start_probe
  tmux_ set-hook -g alert-bell "run-shell 'echo bell >>$work/bells'"
  tmux_ send-keys -t t b
  wait_file "$work/bells"
  sleep 0.5
  [[ $(wc -l <"$work/bells") == 1 ]] || fail "five bells in 50 ms rang $(wc -l <"$work/bells") times, not once"
  tmux_ send-keys -t t b
  for _ in $(seq 50); do
    [[ $(wc -l <"$work/bells") == 2 ]] && break
    sleep 0.1
  done
  [[ $(wc -l <"$work/bells") == 2 ]] || fail "a bell half a second later did not ring again"
  ;;
*)
  echo "no such case: $case_name" >&2
  exit 2
  ;;
esac
echo "ok ($case_name)"
