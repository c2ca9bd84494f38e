#!/usr/bin/env bash
# Every signal that ends kvl, sent to it in a real terminal under tmux: at
# the key loop (typed: Ctrl-C, Ctrl-\), at a prompt and during a listing.
# Each time kvl must die of that signal, leave the alternate screen, give the
# terminal back in the mode and with the attributes it found, and leave
# output.ps holding what it had written, its buffered part included.
# Usage: signals_tmux.sh KVL_BINARY. Exit 0 when every case passed, 1 when
# one failed, 77 (skipped) without tmux.
set -euo pipefail
kvl="$(realpath "$1")"
command -v tmux >/dev/null || { echo "tmux not installed: skipped"; exit 77; }
source "$(dirname "$0")/../support/test_script.sh"

# Ending signals keep what was written; crash signals only give the terminal back.
ending=(INT TERM HUP QUIT USR1 USR2 ALRM VTALRM PROF XCPU PWR RTMIN RTMAX)
crashing=(SEGV BUS FPE ILL ABRT SYS TRAP)

work="$(mktemp -d)"
runs=0
sock="kvl-signals-$$-0"
tmx() { tmux -L "$sock" -f /dev/null "$@"; }
cleanup() {
  for n in $(seq 0 "$runs"); do tmux -L "kvl-signals-$$-$n" kill-server 2>/dev/null || true; done
  rm -rf "$work"
}
end_script_with cleanup

# The pane runs kvl as a foreground job, records the terminal mode around
# it and its exit status, then prints a marker in whatever attributes remain.
cat > "$work/run.sh" <<'RUN'
trap : INT TERM HUP   # the shell stays to report; kvl gets the default dispositions
ulimit -c 0           # no core files from SIGQUIT, SIGXCPU and the crash signals
# A sanitizer build would report a crash signal itself instead of dying of it.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0:handle_sigbus=0:handle_sigfpe=0"
cd "$1"; shift
stty -g > before
printf 'MARK-BEFORE-KVL\n'
sh -c 'echo $$ > pid; exec "$0" "$@"' "$@" || echo $? > rc.tmp
[ -f rc.tmp ] || echo 0 > rc.tmp
stty -g > after
printf '\nMARK-AFTER-KVL\n'
mv rc.tmp rc
# The pane, with its screen, stays for the checks: until the test ends the
# server, which hangs up the terminal and ends the read.
while read -r _; do :; done
RUN

failures=0
fail() { echo "FAIL [$case]: $*"; failures=$((failures + 1)); }

shows() { tmx capture-pane -p -t kvl | grep -qF -- "$1"; }
waitFor() {  # waitFor TEXT: until the pane shows TEXT
  poll_until 30 shows "$1" && return 0
  fail "the screen never showed '$1'"; tmx capture-pane -p -t kvl; return 1
}
waitForFile() {
  poll_until 30 test -s "$1" && return 0
  fail "no $1"; return 1
}

start() {  # start DIR ARGS...: kvl in a fresh 80x25 pane
  local dir="$1"; shift
  tmx kill-server 2>/dev/null || true
  runs=$((runs + 1))
  sock="kvl-signals-$$-$runs"  # a server of its own for every run
  tmx new-session -d -s kvl -x 80 -y 25 "env SOURCE_DATE_EPOCH=637232730 TERM=xterm bash $work/run.sh $dir $kvl $*" 3>&-
}

check() {  # check DIR SIGNAL: status, terminal mode, attributes, normal screen
  local dir="$1" sig="$2" number
  number="$(kill -l "$sig")"
  waitForFile "$dir/rc" || return 0
  [ "$(cat "$dir/rc")" = "$((128 + number))" ] || fail "exit status $(cat "$dir/rc"), wanted $((128 + number))"
  cmp -s "$dir/before" "$dir/after" || fail "terminal mode not restored: $(cat "$dir/before") -> $(cat "$dir/after")"
  # The marker must be written in the default attributes: no SGR on its line.
  local line
  line="$(tmx capture-pane -e -p -t kvl | grep -F MARK-AFTER-KVL || true)"
  [ "$line" = "MARK-AFTER-KVL" ] || fail "attributes left set: $(printf '%q' "$line")"
  [ "$(tmx display-message -p -t kvl '#{alternate_on}')" = 0 ] || fail "the alternate screen is still on"
  tmx capture-pane -p -t kvl | grep -qx MARK-BEFORE-KVL || fail "the screen from before kvl did not come back"
}

untouched() {  # the menu opens output.ps at its first listing only
  [ ! -e "$1/output.ps" ] || fail "output.ps was touched before a listing"
}

# At the key loop, typed on the terminal.
for key in C-c 'C-\'; do
  case="$key at the key loop"
  sig=INT; [ "$key" = C-c ] || sig=QUIT
  dir="$work/keys-$sig"; mkdir -p "$dir"
  start "$dir"
  waitFor "Enter Option Choice" && tmx send-keys -t kvl "$key"
  check "$dir" "$sig"
  untouched "$dir"
done

# At the font size prompt, by kill: every signal that ends kvl.
for sig in "${ending[@]}" "${crashing[@]}"; do
  case="SIG$sig at a prompt"
  dir="$work/prompt-$sig"; mkdir -p "$dir"
  start "$dir"
  waitFor "Enter Option Choice" && tmx send-keys -t kvl 0 && waitFor "Enter new fontsize" &&
    kill -s "$sig" "$(cat "$dir/pid")"
  check "$dir" "$sig"
  [[ " ${crashing[*]} " == *" $sig "* ]] || untouched "$dir"
done

# During a listing: the input is a FIFO that holds two lines before kvl
# opens it and then stays open, so once kvl waits on it again, it is inside
# the listing with the two lines still in its output buffer.
for sig in "${ending[@]}"; do
  case="SIG$sig during a listing"
  dir="$work/listing-$sig"; mkdir -p "$dir"
  mkfifo "$dir/in.txt"
  exec 3<>"$dir/in.txt"  # read and write: the open does not wait for kvl
  printf 'first line\r\nsecond line\r\n' >&3
  start "$dir" -G in.txt
  poll_until 30 waits_in "$dir/pid" 'pipe_(read|wait)' || fail "kvl never waited for more input"
  kill -s "$sig" "$(cat "$dir/pid")"
  check "$dir" "$sig"
  exec 3>&-
  f="$dir/output.ps"
  grep -q '(second line) s' "$f" || fail "output.ps lost the lines written before the signal"
  grep -q 'showpage\|%%Trailer' "$f" && fail "output.ps goes on past the signal"
done

# A terminal whose output is stopped (tcflow TCOOFF: here Ctrl-S cannot do
# it, kvl's mode has XON/XOFF off) holds neither kvl's writes nor a signal:
# kvl waits to draw the menu again, and SIGTERM still ends it. Giving the
# terminal back waits a moment for output that never goes; once the output
# goes on, the shell's mode is as it was.
flow() {  # flow TTY TCOOFF|TCOON
  perl -MPOSIX -e 'open(my $t, "+<", $ARGV[0]) or die "$ARGV[0]: $!";
    POSIX::tcflow(fileno($t), $ARGV[1] eq "TCOON" ? POSIX::TCOON : POSIX::TCOOFF) or die "tcflow: $!"' "$@"
}
case="SIGTERM with the terminal's output stopped"
dir="$work/frozen"; mkdir -p "$dir"
start "$dir"
if waitFor "Enter Option Choice"; then
  tty="$(tmx display-message -p -t kvl '#{pane_tty}')"
  flow "$tty" TCOOFF
  tmx send-keys -t kvl C-l  # a whole screen to write, which the terminal does not take
  poll_until 30 waits_in "$dir/pid" poll || fail "kvl never waited"
  kill -s TERM "$(cat "$dir/pid")"
  poll_until 30 sh -c '! kill -0 "$1" 2>/dev/null' sh "$(cat "$dir/pid")" || fail "SIGTERM did not end kvl"
  flow "$tty" TCOON
  waitForFile "$dir/rc" && { [ "$(cat "$dir/rc")" = 143 ] || fail "exit status $(cat "$dir/rc"), wanted 143"; }
  cmp -s "$dir/before" "$dir/after" || fail "terminal mode not restored: $(cat "$dir/before") -> $(cat "$dir/after")"
  untouched "$dir"
fi

if [ "$failures" != 0 ]; then
  echo "$failures signal check(s) failed"
  exit 1
fi
echo "all signal cases passed"
exit 0
