# Shared by the end-to-end scripts: a tmux server of the case's own, reading its screen back.
# The sourcing script sets case_name and name (for messages) before sourcing.

work=$(mktemp -d "${TMPDIR:-/tmp}/rilo-e2e.XXXXXX")
socket="rilo-e2e-$$-$case_name-$name"
tmux_() { tmux -L "$socket" -f "$work/tmux.conf" "$@"; }
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"  # tmux leaves its socket behind
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

cat >"$work/tmux.conf" <<'EOF'
set -g default-terminal tmux-256color
set -g status off
set -g escape-time 0
# A case that ends its only session and starts another must not race the server's own exit.
set -g exit-empty off
EOF

fail() {
  echo "FAIL ($case_name, $name): $*" >&2
  echo "--- screen:" >&2
  screen >&2 || true
  if [[ -f $work/host.log ]]; then
    echo "--- the terminal sent:" >&2
    od -c "$work/host.log" | head -20 >&2
  fi
  exit 1
}

screen() { tmux_ capture-pane -p -t t; }

# Waits until the screen shows TEXT (a fixed string), 60 s at most: generous, as a loaded
# machine may take seconds over what takes milliseconds on an idle one.
wait_for() {
  local text=$1
  for _ in $(seq 600); do
    screen | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  fail "the screen never showed: $text"
}

# Waits until the screen no longer shows TEXT, 60 s at most.
wait_gone() {
  local text=$1
  for _ in $(seq 600); do
    screen | grep -qF -- "$text" || return 0
    sleep 0.1
  done
  fail "the screen still shows: $text"
}

