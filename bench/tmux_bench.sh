# What the benches that run the terminals in tmux share: a work folder, a tmux server of their own
# that lives while the measured sessions come and go, and a cleanup that leaves nothing behind.
# Source it with NAME set; a bench that starts processes of its own lists their pids in
# bench_pids (or their pid files in bench_pid_files) for the cleanup.
#   tmux_bench_start NAME BOARD_FILE
bench_pids=()
bench_pid_files=()
tmux_bench_start() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/rilo-$1.XXXXXX")
  socket="rilo-$1-$$"
  trap tmux_bench_cleanup EXIT
  trap 'exit 1' INT TERM HUP
  printf 'set -g default-terminal tmux-256color\nset -g status off\nset -g escape-time 0\n' >"$work/tmux.conf"
  cp "$2" "$work/"
  tmux_ new-session -d -s keep -x 80 -y 26 "exec sleep 3600"
}
tmux_() { tmux -L "$socket" -f "$work/tmux.conf" "$@"; }
tmux_bench_cleanup() {
  local pid file
  for pid in "${bench_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for file in "${bench_pid_files[@]}"; do [[ -s $file ]] && kill "$(cat "$file")" 2>/dev/null; done
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"  # tmux leaves its socket behind
  rm -rf "$work"
}
