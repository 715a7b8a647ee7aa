#!/usr/bin/env bash
# The board mode against a real Linux host: Debian's telnetd on loopback running vi or less with
# TERM=ansi, reached by PROGRAM with RILO_ANSI=bbs in one tmux session and by Debian's telnet client
# in another, both 80x25; after every step the two screens must agree cell for cell (glyph and
# colour). telnetd runs a session script in place of login, so no user or password is needed.
#
#   bbs_e2e.sh CASE PROGRAM        PROGRAM: the path of RiloComm or RiloCommF
# Environment: RILO_E2E_BOARDS (the folder with BOARD.CLR).
set -euo pipefail

case_name=$1
program=$2
name=$(basename "$program")
boards=${RILO_E2E_BOARDS:?}
here=$(cd "$(dirname "$0")" && pwd)

for tool in /usr/sbin/telnetd telnet vi less python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: needs $tool (inetutils-telnetd, inetutils-telnet, vim, less)"
    exit 77
  fi
done

source "$here/tmux_lib.sh"

# telnetd on a loopback port of its own, one telnetd per connection, each running $work/session.
serve_telnetd() {
  python3 - "$work/port" "$work/session" <<'EOF' &
import os, signal, socket, sys
signal.signal(signal.SIGCHLD, signal.SIG_IGN)  # the sessions' telnetds reap themselves
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 0))
s.listen(4)
with open(sys.argv[1] + ".new", "w") as f:
    f.write(str(s.getsockname()[1]))
os.rename(sys.argv[1] + ".new", sys.argv[1])
while True:
    c, _ = s.accept()
    if os.fork() == 0:
        os.dup2(c.fileno(), 0)
        os.dup2(c.fileno(), 1)
        os.execv("/usr/sbin/telnetd", ["telnetd", "-h", "-E", sys.argv[2]])
    c.close()
EOF
  server_pid=$!
  trap 'kill $server_pid 2>/dev/null || true; cleanup' EXIT
  for _ in $(seq 600); do [[ -s $work/port ]] && break; sleep 0.1; done
  [[ -s $work/port ]] || fail "telnetd's listener never started"
  port=$(cat "$work/port")
}

# The session behind telnetd: COMMAND on a fresh copy of $work/sample, in a folder of its own.
# telnetd sets the window on the pty while the session starts: the session waits for it first.
session_runs() {
  cat >"$work/session" <<EOF
#!/bin/sh
for i in \$(seq 100); do [ "\$(stty size)" = "0 0" ] || break; sleep 0.1; done
dir=\$(mktemp -d "$work/session.XXXXXX")
cp "$work/sample" "\$dir/sample"
cd "\$dir"
export HOME="\$dir" LC_ALL=C LESS= LESSHISTFILE=- EXINIT= VIMINIT=
exec $1
EOF
  chmod +x "$work/session"
}

# PROGRAM (session t, 80x25 and its status line) and telnet (session ref, 80x25) on the same host.
# ANSI_MODE is RILO_ANSI for PROGRAM, empty for the classic mode.
start_both() {
  local ansi_mode=$1
  cp "$boards/BOARD.CLR" "$boards/BOARD.MON" "$work/"
  serve_telnetd
  tmux_ new-session -d -s t -x 80 -y 26 -c "$work" \
    "env -u RILO_ANSI HOME=$work ${ansi_mode:+RILO_ANSI=$ansi_mode} RILO_COM1=telnet:127.0.0.1:$port $(printf '%q' "$program") 1 57600; echo \"EXIT STATUS \$?\"; exec sleep 3600"
  tmux_ new-session -d -s ref -x 80 -y 25 -c "$work" \
    "env TERM=ansi telnet 127.0.0.1 $port; exec sleep 3600"
}

# The same keys to both.
keys() {
  tmux_ send-keys -t t "$@"
  tmux_ send-keys -t ref "$@"
}

shows() { tmux_ capture-pane -p -t "$1" | head -25 | grep -qF -- "$2"; }

# Waits until both screens show TEXT (or, with `gone`, no longer show it), 60 s at most.
both() {
  local want=$1 text=$2
  for _ in $(seq 600); do
    local ok=1
    for pane in t ref; do
      if [[ $want == show ]]; then shows $pane "$text" || ok=0; else ! shows $pane "$text" || ok=0; fi
    done
    [[ $ok == 1 ]] && return 0
    sleep 0.1
  done
  echo "--- telnet's screen:" >&2
  tmux_ capture-pane -p -t ref >&2
  fail "both screens never came to $want: $text"
}

# Waits until the two screens agree cell for cell and in where the cursor is, 60 s at most
# (the two hosts' sessions may draw at their own pace); else fails with the cells that differ.
same_screens() {
  local step=$1
  for _ in $(seq 600); do
    tmux_ capture-pane -p -e -N -t t >"$work/t.cells"
    tmux_ capture-pane -p -e -N -t ref >"$work/ref.cells"
    if python3 "$here/screen_cells.py" "$work/t.cells" "$work/ref.cells" 25 80 >"$work/differ" &&
       [[ $(tmux_ display -p -t t '#{cursor_x},#{cursor_y}') == $(tmux_ display -p -t ref '#{cursor_x},#{cursor_y}') ]]; then
      return 0
    fi
    sleep 0.1
  done
  {
    echo "--- $name (A) against telnet (B), after: $step"
    cat "$work/differ"
    echo "cursor: A $(tmux_ display -p -t t '#{cursor_x},#{cursor_y}') B $(tmux_ display -p -t ref '#{cursor_x},#{cursor_y}')"
  } >&2
  fail "the screens differ after: $step"
}

vi_sample() {
  local words=(one two three four five six seven eight nine ten)
  local greek=(alpha beta gamma delta epsilon zeta eta theta iota kappa)
  for i in "${!words[@]}"; do echo "line ${words[i]} ${greek[i]}"; done >"$work/sample"
  for i in $(seq 11 60); do echo "row $i of the sample"; done >>"$work/sample"
}

case $case_name in
vi_as_telnet_shows_it)
  # Opening, deleting lines (dd, 3dd) and characters (x), the arrow keys, inserting lines and text.
  vi_sample
  # vi's start-up queries (the cursor position, the version) are left out: keys typed while vi
  # waits on their answers are taken as part of them at its own pace, which this test does not compare.
  session_runs "vi -u NONE -N -i NONE -n --cmd 'set t_u7= t_RV=' sample"
  start_both bbs
  both show "line ten kappa"
  same_screens "opening the file"
  keys d d
  both gone "line one alpha"
  same_screens "dd on the first line"
  keys 3 d d
  both gone "line four delta"
  same_screens "3dd"
  keys x x x
  both gone "line five epsilon"
  same_screens "x three times"
  keys Down Down Right Right x
  both show "lie seven eta"
  same_screens "Down Down Right Right x"
  keys Up x Left x
  both show "le six zeta"
  same_screens "Up x Left x"
  keys o
  keys -l "inserted here"
  both show "inserted here"
  keys Escape
  both gone "-- INSERT --"
  same_screens "o, a new line typed"
  keys 0 i
  keys -l ">> "
  both show ">> inserted here"
  keys Escape
  both gone "-- INSERT --"
  same_screens "text inserted at the start of a line"
  keys G
  both show "row 60 of the sample"
  same_screens "G, to the last line"
  keys 4 k 5 d d
  both gone "row 60 of the sample"
  same_screens "5dd at the end of the file"
  keys -l "/nowhere"
  keys Enter
  both show "E486: Pattern not found: nowhere"
  same_screens "a search that finds nothing, told in the error colours"
  keys -l ":1,40d"
  keys Enter
  both show "40 fewer lines"
  same_screens "the file's end, its empty rows in the non-text colour"
  ;;
less_as_telnet_shows_it)
  # Paging down and back, a search that marks what it found.
  for i in $(seq -w 1 120); do echo "Line $i holds the word w$i, and a few more to read"; done >"$work/sample"
  session_runs "less sample"
  start_both bbs
  both show "Line 024 holds"
  same_screens "opening the file"
  keys Space
  both show "Line 048 holds"
  same_screens "a page down"
  keys Space
  both show "Line 072 holds"
  same_screens "another page down"
  keys b
  both gone "Line 072 holds"
  same_screens "a page back"
  keys -l "/w090"
  keys Enter
  both show "Line 100 holds"
  same_screens "a search"
  keys g
  both show "Line 001 holds"
  same_screens "back to the top"
  ;;
classic_vi_leaves_deleted_lines)
  # Without the mode the renderer knows no delete of several lines: vi's 3dd leaves them on the screen.
  vi_sample
  session_runs "vi -u NONE -N -i NONE -n --cmd 'set t_u7= t_RV=' sample"
  start_both ""
  both show "line ten kappa"
  keys 3 d d
  tmux_ send-keys -t t -l ':echo "noted"'
  tmux_ send-keys -t ref -l ':echo "noted"'
  both show ':echo "noted"'
  shows ref "line two beta" && fail "telnet still shows a deleted line"
  shows t "line two beta" || fail "the classic mode now deletes lines: this case has done its job"
  ;;
*)
  fail "no such case"
  ;;
esac
