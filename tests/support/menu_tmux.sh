# Sourced by the tmux scripts of the menu: a private tmux server in a fresh folder ($work), with the helpers
# that type keys, read the screen and the cursor back, and wait for a
# state. The caller starts the session (a window named kvl).
source "$(dirname "${BASH_SOURCE[0]}")/test_script.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/kvl-tmux-XXXXXX")
socket="$work/tmux.socket"
failures=0
tm() { tmux -S "$socket" "$@"; }
cleanup() {
  tm kill-server >/dev/null 2>&1
  rm -rf "$work"
}
end_script_with cleanup

fail() {
  echo "FAIL: $*"
  echo "--- screen:"
  tm capture-pane -p -t kvl | cat -A | sed 's/^/| /'
  failures=$((failures + 1))
}

screen() { tm capture-pane -p -t kvl; }
row() { screen | sed -n "${1}p"; }
cursor() { tm display-message -p -t kvl '#{cursor_x},#{cursor_y}'; }
keys() { tm send-keys -t kvl "$@"; }
# Types a shell command line and presses Enter.
command_line() { tm send-keys -t kvl -l "$1"; tm send-keys -t kvl Enter; }

shows() { screen | grep -qF -- "$1"; }
row_is() { [ "$(row "$1")" = "$2" ]; }
cursor_is() { [ "$(cursor)" = "$1" ]; }
shows_match() { screen | grep -qE -- "$1"; }
cursor_is_row() { [ "$(cursor | cut -d, -f2)" = "$1" ]; }
holds() { grep -qaF -- "$2" "$1" 2>/dev/null; }
# Waits until the screen holds the fixed text.
wait_for() {
  poll_until 30 shows "$1" && return 0
  fail "waited in vain for «$1»"
  return 1
}
# Waits until row N reads exactly text (trailing blanks aside).
wait_row() {
  poll_until 30 row_is "$1" "$2" && return 0
  fail "row $1 is «$(row "$1")», expected «$2»"
  return 1
}
expect_cursor() {
  poll_until 30 cursor_is "$1" && return 0
  fail "cursor at $(cursor) (0-based), expected $1: $2"
}
# Waits until some row matches the extended regular expression.
wait_match() {
  poll_until 30 shows_match "$1" && return 0
  fail "waited in vain for a row matching «$1»"
  return 1
}
# Waits until FILE holds the fixed text.
wait_file() {
  poll_until 30 holds "$1" "$2" && return 0
  fail "$1 never held «$2»"
  return 1
}
# Keys that change nothing, then a key that shows: once it has shown, kvl
# has read the keys before it. REQUIRES: page feed on.
expect_no_change() {
  local before
  before=$(screen)
  keys "$@" 2
  wait_row 6 "   2 := Page Feed                : Off"
  keys 2
  wait_row 6 "   2 := Page Feed                : On"
  [ "$(screen)" = "$before" ] || fail "keys $* changed the screen"
}
# kvl has ended with status CODE, the shell is back and its terminal takes
# lines with echo: the typed command must show, and run.
# CODE "-": the status is not looked at (a job that was stopped and ended).
expect_shell_works() {
  wait_match 'ready\$$' || return
  command_line 'echo rc=$?; stty -a > stty.txt; echo shell-ok-$((40 + 2))'
  wait_for 'echo rc=$?; stty -a > stty.txt; echo shell-ok-$((40 + 2))' || { fail "$2: typing does not echo"; return; }
  wait_match '^shell-ok-42$' || { fail "$2: the shell did not run the command"; return; }
  [ "$1" = - ] || screen | grep -qx "rc=$1" || fail "$2: the exit status is not $1"
  tr ' ;' '\n\n' < "$work/stty.txt" | grep -qx icanon || fail "$2: canonical input is off"
  tr ' ;' '\n\n' < "$work/stty.txt" | grep -qx echo || fail "$2: echo is off"
  tr ' ;' '\n\n' < "$work/stty.txt" | grep -qx ixon || fail "$2: XON/XOFF is off"
  tm capture-pane -p -e -t kvl | grep -F "shell-ok-42" | grep -qF $'\e[2m' && fail "$2: the shell's text is dim"
  command_line "clear"
  wait_row 1 "ready\$"
}

title="Postscript File Listing Utility for Apple LaserWriter - Version 2.13       UTF-8"

# The menu with the defaults, row by row, into the array expected: the file
# name on row 19 ($1, may be empty), in a window of $2 rows (24: the blank
# row above the prompt left out; 25).
default_menu() {
  local file_row="   F := File Name                :"
  [ -n "$1" ] && file_row="$file_row $1"
  expected=(
    "$title"
    "   _________________ kvl - plain text to PostScript listings _________________"
    ""
    "   0 := Font Size                : 12   (pitch =  10.8)"
    "   1 := Line Spacing             : 12   (56 lines per page)"
    "   2 := Page Feed                : On"
    "   3 := Normal Font              : Helvetica"
    "   4 := Bold Font                : Helvetica-Bold"
    "   5 := Header Line              : On"
    "   6 := Output Goes To           : Disk File: Output.ps, Letter paper"
    "   7 := Extra Top Blank Lines    : 2"
    "   8 := Extra Bottom Blank Lines : 0"
    "   9 := Automatic L/R Margins    : Off"
    "   L := Extra Left Margin        : 0"
    "   R := Extra Right Margin       : 0"
    "   P := Page Format              : Portrait"
    "   N := Number of Copies         : 1"
    ""
    "$file_row"
    ""
    "   G := GO       ESC,Q := QUIT       Z := Zeroize Output.ps"
  )
  [ "$2" = 25 ] && expected+=("")
  expected+=("   Enter Option Choice" "" "")
}
