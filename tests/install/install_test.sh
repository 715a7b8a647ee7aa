#!/usr/bin/env bash
# The build installed into a scratch DESTDIR, as a package would stage it: exactly the programs,
# our board files and the man pages; a terminal started there from an empty folder finds its
# boards (its own, then the user's in preference); each man page reads without a warning.
# usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/rilo-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
prefix=/opt/rilo
DESTDIR="$scratch/stage" cmake --install "$build" --prefix "$prefix" >/dev/null
root="$scratch/stage$prefix"
expected="bin/RiloComm
bin/RiloCommF
bin/rilomain
bin/riloscreen
share/man/man1/RiloComm.1
share/man/man1/rilomain.1
share/man/man1/riloscreen.1
share/rilocomm/BOARD.CLR
share/rilocomm/BOARD.MON"
installed=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
[[ $installed == "$expected" ]] || fail "installed, not as expected:"$'\n'"$installed"
[[ -z $(find "$scratch/stage" -path "$root" -prune -o -type f -print) ]] || fail "files outside the prefix"

# The tree is moved after the install: what the program finds comes from its own path.
mv "$root" "$scratch/moved"
mkdir "$scratch/empty" "$scratch/home"
cd "$scratch/empty"
# With no line behind the port the run ends at "Unable to open Comm Port!!" once the board file is
# found; without it, at "BOARD.CLR not found".
start() {  # PROGRAM [VAR=VALUE...]: what it writes, from the empty folder
  local program=$1
  shift
  env -i PATH=/usr/bin:/bin HOME="$scratch/home" TERM=dumb "$@" timeout 20 "$scratch/moved/bin/$program" 1 57600 \
    </dev/null 2>&1 || true
}
for program in RiloComm RiloCommF; do
  out=$(start "$program")
  ! grep -q "not found" <<<"$out" || fail "$program found no board file:"$'\n'"$out"
  out=$(start "$program" RILO_VIDEO=mono)
  ! grep -q "not found" <<<"$out" || fail "$program found no BOARD.MON:"$'\n'"$out"
done
# A host that asks the terminal to quit at once (ESC Q): the run ends by itself, well inside the timeout.
out=$(start RiloComm 'RILO_COM1=exec:printf "\033Q"')
grep -q "RiloComm version" <<<"$out" || fail "RiloComm did not start:"$'\n'"$out"

# Without the installed boards the note names every folder looked in, in order.
mv "$scratch/moved/share/rilocomm" "$scratch/aside"
out=$(start RiloComm XDG_DATA_HOME="$scratch/data")
grep -qxF "BOARD.CLR not found" <<<"$out" || fail "no BOARD.CLR not found:"$'\n'"$out"
folders=$(grep -A5 -xF "BOARD.CLR was looked for in these folders, in this order:" <<<"$out" | tail -5)
[[ $folders == "  $scratch/empty (the current folder)"$'\n'"  /usr/bin"$'\n'"  /bin"$'\n'"  $scratch/data/rilocomm"$'\n'"  $scratch/moved/share/rilocomm" ]] ||
  fail "the folders are not named in order:"$'\n'"$out"
# The user's own folder serves, with XDG_DATA_HOME unset too.
mkdir -p "$scratch/home/.local/share"
mv "$scratch/aside" "$scratch/home/.local/share/rilocomm"
out=$(start RiloComm)
! grep -q "not found" <<<"$out" || fail "the user's data folder is not looked in:"$'\n'"$out"

if command -v man >/dev/null; then
  for page in RiloComm rilomain riloscreen; do
    text=$(MANPAGER=cat MANWIDTH=80 man --warnings -l "$scratch/moved/share/man/man1/$page.1" 2>"$scratch/warnings")
    [[ ! -s $scratch/warnings ]] || fail "man $page warns: $(cat "$scratch/warnings")"
    grep -q "^NAME" <<<"$text" && grep -q "^SYNOPSIS" <<<"$text" || fail "man $page reads wrong:"$'\n'"$text"
  done
fi
echo "install: ok"
