#!/usr/bin/env bash
# The menu for a new user, in a real terminal of 80x24, the size most
# terminals open at: a private tmux server runs an interactive dash; the
# test types keys with send-keys and reads the screen back. One case for
# each of: the 24-row layout, the lines a page holds, a refused answer
# saying why, Tab at the file name prompt, O for the output file, the lines
# that say where the listings went, a failed print job that keeps the
# session.
#
# Usage: menu_people_test.sh PATH/TO/kvl
# Exit 0 when every check passed, 1 when one failed, 77 (skipped) when tmux
# is missing, unless KVL_REQUIRE_TMUX=1.
set -u
unset TMUX  # a private server, also when the tests run inside tmux

kvl=$(realpath "$1")
if ! command -v tmux >/dev/null 2>&1 || ! command -v dash >/dev/null 2>&1; then
  if [ "${KVL_REQUIRE_TMUX:-0}" = 1 ]; then
    echo "tmux or dash is missing"
    exit 1
  fi
  echo "tmux or dash is not installed: skipped"
  exit 77
fi
source "$(dirname "$0")/../support/menu_tmux.sh"

printf 'PS1="ready\$ "\n' > "$work/shell.rc"
printf 'First file\nwith\ta tab\n' > "$work/one.txt"
printf 'one\n' > "$work/notes-january.txt"
printf 'two\n' > "$work/notes-june.txt"
printf 'n=$(printf "x\\033]2;OWNED\\007\\033[41m.txt")\n' > "$work/inject.sh"
printf '#!/bin/sh\necho "lp: Error - No default destination." >&2\nexit 1\n' > "$work/print-fails"
chmod +x "$work/print-fails"

tm -f /dev/null new-session -d -s kvl -x 80 -y 24 -c "$work" \
  "env ENV=$work/shell.rc LC_ALL=C.UTF-8 PAPERSIZE=letter SOURCE_DATE_EPOCH=637232730 KVL_PRINT_COMMAND='cat > job.ps' dash -i"
tm set-option -t kvl status off >/dev/null
tm resize-window -t kvl -x 80 -y 24 >/dev/null 2>&1
wait_row 1 "ready\$" || exit 1
[ "$(tm display-message -p -t kvl '#{pane_width}x#{pane_height}')" = 80x24 ] || fail "the window is not 80x24"


# --- 1. 80x24 is enough: rows 1 to 21 as in 25 rows, the blank row 22
# above the prompt left out, the prompt on row 22, messages on row 24.
command_line "$kvl one.txt"
wait_row 1 "$title"
default_menu one.txt 24
wait_row 22 "   Enter Option Choice"
for r in $(seq 24); do
  [ "$(row "$r")" = "${expected[$((r - 1))]}" ] || fail "80x24: row $r is «$(row "$r")»"
done
expect_cursor 34,21 "80x24: waiting for a key"
keys g
wait_file "$work/output.ps" "(First file"
wait_row 24 "one.txt: 1 page listed"
wait_row 22 "   Enter Option Choice"
wait_row 1 "$title"
tm resize-window -t kvl -x 80 -y 23 >/dev/null
wait_row 1 "kvl needs at least 80 columns and 24 rows (Q quits)"
tm resize-window -t kvl -x 80 -y 24 >/dev/null
wait_row 1 "$title"
wait_row 24 "one.txt: 1 page listed"  # the message comes back with the menu
expect_cursor 34,21 "80x24 after the window was too small"

# --- 2. Row 5 counts the lines of text a page holds, and follows the
# settings that change it.
keys 5 && wait_row 5 "   1 := Line Spacing             : 12   (57 lines per page)"
keys 7 && wait_for "Enter number of extra top spaces:" && command_line 0
wait_row 5 "   1 := Line Spacing             : 12   (59 lines per page)"
keys 2 && wait_row 5 "   1 := Line Spacing             : 12   (64 lines per page)"
keys 2 5 && wait_row 9 "   5 := Header Line              : On"
wait_row 5 "   1 := Line Spacing             : 12   (58 lines per page)"
keys p && wait_row 5 "   1 := Line Spacing             : 12   (44 lines per page)"
keys p && wait_row 5 "   1 := Line Spacing             : 12   (58 lines per page)"

# --- 3. A refused answer says why on the bottom row and is asked again;
# the answer taken clears it.
keys 0 && wait_for "Enter new fontsize:" && command_line 9.5
wait_row 24 "font sizes are whole numbers, 1 to 1000 points"
wait_row 22 "   Enter new fontsize:"
expect_cursor 23,21 "asked again after 9.5"
command_line 3000
wait_row 24 "font sizes are 1 to 1000 points"
command_line 10
wait_row 4 "   0 := Font Size                : 10   (pitch =  12.9)"
wait_row 24 ""
wait_row 22 "   Enter Option Choice"

# --- 4. Tab at the file name prompt: the common start, then the matches on
# the bottom row; a name with escape sequences is typed whole and shown
# visibly. At a number prompt Tab does nothing.
keys f && wait_for "Enter name of file to list:"
keys n Tab
wait_row 22 "   Enter name of file to list: notes-j"
keys Tab
wait_row 24 "notes-january.txt  notes-june.txt"
expect_cursor 38,21 "after the matches were shown"
keys u Tab
wait_row 22 "   Enter name of file to list: notes-june.txt"
keys Enter
wait_row 19 "   F := File Name                : notes-june.txt"
wait_row 24 ""
keys 8 && wait_for "Enter number of extra bottom spaces:" && keys 1 Tab 2 Enter
wait_row 12 "   8 := Extra Bottom Blank Lines : 12"
keys q
expect_shell_works 0 "after the first session"
command_line ". ./inject.sh; printf 'x\\n' > \"\$n\"; $kvl"
wait_row 1 "$title"
keys f && wait_for "Enter name of file to list:" && keys x Tab
wait_row 22 "   Enter name of file to list: x^[]2;OWNED^G^[[41m.txt"
keys Enter
wait_row 19 "   F := File Name                : x^[]2;OWNED^G^[[41m.txt"
[ "$(tm display-message -p -t kvl '#{pane_title}')" != OWNED ] || fail "a completed name retitled the window"
tm capture-pane -p -e -t kvl | grep -qF $'\e[41m' && fail "a completed name painted the screen"

# --- 5. O names the output file: row 10 shows it, a .pdf name makes a PDF,
# standard output is refused as -o - is.
keys o && wait_for "Enter name of output file:" && command_line "-"
wait_row 24 "-: standard output is the menu's screen; name a file (./- for one called -)"
keys Escape
wait_row 22 "   Enter Option Choice"
keys o && wait_for "Enter name of output file:" && command_line "week.pdf"
wait_row 10 "   6 := Output Goes To           : Disk File: week.pdf, Letter paper"
wait_row 21 "   G := GO       ESC,Q := QUIT       Z := Zeroize Output.pdf"
keys g
wait_row 24 "x^[]2;OWNED^G^[[41m.txt: 1 page listed"

# --- 6. Leaving says where the listings went, on the shell's screen after
# the menu's is gone.
keys q
wait_match '^kvl: week.pdf: 1 listing, 1 page$'
[ "$(tm display-message -p -t kvl '#{alternate_on}')" = 0 ] || fail "the lines came before the screen was left"
head -c 9 "$work/week.pdf" | grep -qx '%PDF-1.7.' || head -c 8 "$work/week.pdf" | grep -q '%PDF-1.7' || fail "week.pdf is no PDF"
tail -c 7 "$work/week.pdf" | grep -q '%%EOF' || fail "week.pdf is not whole"
expect_shell_works 0 "after O and G"
command_line "$kvl"
wait_row 1 "$title"
keys q
wait_match '^kvl: nothing listed: output.ps is as it was$'
expect_shell_works 0 "after a session that listed nothing"

# --- 7. A print job that fails keeps the session: the failure on the
# bottom row as soon as it is known, the next key does its work, the disk
# takes the listing; kvl still ends with 160.
rm -f "$work/output.ps"
command_line "KVL_PRINT_COMMAND=./print-fails $kvl -6 one.txt"
wait_row 1 "$title"
keys g
wait_row 24 "lp: Error - No default destination. (exit status 1)"
keys 3
wait_row 7 "   3 := Normal Font              : Times-Roman"
wait_row 24 ""
keys 6 && wait_row 10 "   6 := Output Goes To           : Disk File: Output.ps, Letter paper"
keys g
wait_row 24 "one.txt: 1 page listed"
wait_file "$work/output.ps" "(First file"
keys q
wait_match '^kvl: \./print-fails: print command failed \(exit status 1\)$'
screen | grep -qx 'lp: Error - No default destination.' || fail "what the print command said is not on the shell's screen"
tm capture-pane -p -J -t kvl |
  grep -qxF 'kvl: print job to ./print-fails: 1 listing, 1 page, not printed: lp: Error - No default destination. (exit status 1)' ||
  fail "the end does not name the failed job"
screen | grep -qx 'kvl: output.ps: 1 listing, 1 page' || fail "the end does not name output.ps"
expect_shell_works 160 "after a print job that failed"
grep -qa "%%EOF" "$work/output.ps" || fail "output.ps did not get its end"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks of the menu for people passed"
