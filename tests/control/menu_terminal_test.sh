#!/usr/bin/env bash
# kvl's menu in a real terminal: a private tmux server runs an interactive
# shell in an 80x25 window; the test types keys with send-keys and reads the
# screen and the cursor back. The shell is dash, which leaves the terminal
# mode alone, so a mode that kvl failed to restore shows in the shell.
#
# Usage: menu_terminal_test.sh PATH/TO/kvl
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
printf 'First file\nwith\ta tab and \033Gbold\033H text\n' > "$work/one.txt"
printf 'Second file\n\f\nafter a form feed\n' > "$work/two.txt"
seq 1 200000 > "$work/big.txt"

tm -f /dev/null new-session -d -s kvl -x 80 -y 25 -c "$work" \
  "env ENV=$work/shell.rc LC_ALL=C.UTF-8 PAPERSIZE=letter SOURCE_DATE_EPOCH=637232730 KVL_PRINT_COMMAND='cat > job.ps' dash -i"
tm set-option -t kvl status off >/dev/null
tm resize-window -t kvl -x 80 -y 25 >/dev/null 2>&1
wait_row 1 "ready\$" || exit 1
[ "$(tm display-message -p -t kvl '#{pane_width}x#{pane_height}')" = 80x25 ] || fail "the window is not 80x25"

# The title row ends with the input encoding, here the locale's.

# --- A whole session: every setting changed, two files listed, quit. It
# runs in the alternate screen: the shell's screen comes back at the end.
command_line "echo the-shell-screen"
wait_match '^the-shell-screen$'
command_line "$kvl"
wait_row 1 "$title"
[ "$(tm display-message -p -t kvl '#{alternate_on}')" = 1 ] || fail "the menu is not in the alternate screen"
wait_row 23 "   Enter Option Choice"
default_menu "" 25
# The whole menu with the defaults is on the screen, the cursor waiting.
expect_whole_menu() {
  local r
  wait_row 1 "$title" || return
  for r in $(seq 25); do
    [ "$(row "$r")" = "${expected[$((r - 1))]}" ] || fail "$1: row $r is «$(row "$r")»"
  done
  expect_cursor 34,22 "$1"
}
expect_whole_menu "at start-up"
# The attribute of the first character of each row: dim, bold, normal or -
# (empty). Low and normal intensity are both the terminal's normal text:
# nothing on the screen is faint.
attributes() {
  tm capture-pane -p -e -t kvl | perl -ne '
    BEGIN { $dim = 0; $bold = 0 }
    chomp; $first = "-";
    while (length) {
      if (s/^\e\[([0-9;]*)m//) {
        for $p (split /;/, ($1 eq "" ? "0" : $1)) {
          $dim = 1 if $p == 2; $bold = 1 if $p == 1;
          $dim = $bold = 0 if $p == 0 || $p == 22;
        }
      } elsif (s/^\e\[[0-9;]*[A-Za-z]//) {
      } elsif (s/^(.)//s) {
        $first = $dim ? "dim" : $bold ? "bold" : "normal" if $first eq "-" && $1 ne " ";
      }
    }
    print "$first\n";' | tr '\n' ' '
}
intensities=$(attributes)
[ "$intensities" = "normal normal - $(printf 'normal %.0s' $(seq 14))- normal - normal - normal - - " ] ||
  fail "intensities by row: $intensities"

expect_no_change x + Enter Up F1
expect_cursor 34,22 "after keys outside the menu"

keys 0
wait_row 23 "   Enter new fontsize:"
expect_cursor 23,22 "at the font size prompt"
command_line 10
wait_row 4 "   0 := Font Size                : 10   (pitch =  12.9)"
wait_row 23 "   Enter Option Choice"
expect_cursor 34,22 "after the font size"

keys 1 && wait_for "Enter new linespacing:" && command_line 11
wait_row 5 "   1 := Line Spacing             : 11   (61 lines per page)"
keys 2 && wait_row 6 "   2 := Page Feed                : Off"
keys 3 && wait_row 7 "   3 := Normal Font              : Times-Roman"
wait_row 4 "   0 := Font Size                : 10   (pitch =  14.4)"
keys 4 && wait_row 8 "   4 := Bold Font                : Times-Bold"
keys 5 && wait_row 9 "   5 := Header Line              : Off"
keys 2 && wait_row 6 "   2 := Page Feed                : On"
keys 5 && wait_row 9 "   5 := Header Line              : On"
keys 7 && wait_for "Enter number of extra top spaces:" && command_line 3
wait_row 11 "   7 := Extra Top Blank Lines    : 3"
keys 8 && wait_for "Enter number of extra bottom spaces:" && command_line 1
wait_row 12 "   8 := Extra Bottom Blank Lines : 1"
keys 9 && wait_row 13 "   9 := Automatic L/R Margins    : On"
keys 9 && wait_row 13 "   9 := Automatic L/R Margins    : Off"
keys l && wait_for "Enter number of extra left margin spaces:" && command_line 2
wait_row 14 "   L := Extra Left Margin        : 2"
keys r && wait_for "Enter number of extra right margin spaces:" && command_line 2
wait_row 15 "   R := Extra Right Margin       : 2"
keys n && wait_for "Enter number of copies:" && command_line 1
wait_row 17 "   N := Number of Copies         : 1"
keys 6 && wait_row 10 "   6 := Output Goes To           : Printer, Letter paper"
keys 6 && wait_row 10 "   6 := Output Goes To           : Disk File: Output.ps, Letter paper"
expect_no_change z
expect_cursor 34,22 "after Z"
keys f && wait_for "Enter name of file to list:" && command_line one.txt
wait_row 19 "   F := File Name                : one.txt"
keys g
wait_file "$work/output.ps" "(First file"
wait_row 23 "   Enter Option Choice"
wait_row 25 "one.txt: 1 page listed"
wait_row 4 "   0 := Font Size                : 10   (pitch =  14.4)"
expect_cursor 34,22 "after the first listing"
keys p && wait_row 16 "   P := Page Format              : Landscape"
wait_row 5 "   1 := Line Spacing             : 11   (44 lines per page)"
keys f && wait_for "Enter name of file to list:" && command_line two.txt
wait_row 19 "   F := File Name                : two.txt"
keys G
wait_file "$work/output.ps" "(after a form feed"
wait_row 23 "   Enter Option Choice"
keys q
wait_match 'ready\$ *$'
[ "$(tm display-message -p -t kvl '#{alternate_on}')" = 0 ] || fail "the alternate screen is still on after Q"
screen | grep -qx 'the-shell-screen' || fail "the shell's screen did not come back after Q"
expect_shell_works 0 "after Q"
doc="$work/output.ps"
grep -qa "(First file" "$doc" || fail "output.ps lacks the first listing"
grep -qa "(after a form feed" "$doc" || fail "output.ps lacks the second listing"
[ "$(grep -ca '^%%Trailer' "$doc")" = 1 ] || fail "output.ps has not one trailer"
[ "$(grep -ca '^%%Page: ' "$doc")" = "$(tr -d '\r' < "$doc" | sed -n 's/^%%Pages: \([0-9]*\)$/\1/p')" ] || fail "%%Pages: is not the count of pages"
# The document's orientation is the first listing's; the other's pages tell theirs.
[ "$(grep -a '^%%PageOrientation: \|^%%Orientation: [PL]' "$doc" | tr -d '\r' | sed 's/^%%PageOrientation/%%Orientation/' |
  sort -u | wc -l)" = 2 ] || fail "the document and its pages do not tell both formats"
[ "$(sed -n '/^%%Trailer/,$p' "$doc" | grep -a '^%%DocumentNeededResources: \|^%%+ ' | tr -d '\r' | tr '\n' ,)" = \
  "%%DocumentNeededResources: font Times-Roman,%%+ font Times-Bold," ] || fail "trailer fonts"
if command -v gs >/dev/null 2>&1; then
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage "$doc" > "$work/gs.log" 2>&1 ||
    fail "Ghostscript rejects output.ps: $(head -5 "$work/gs.log")"
fi

# --- Ctrl-C at a number prompt, in the menu and in a listing that waits on
# the printer: kvl dies of SIGINT and the terminal is as before.
command_line "$kvl"
wait_row 1 "$title"
keys 1 && wait_for "Enter new linespacing:" && keys 1 3 && wait_row 23 "   Enter new linespacing: 13" && keys C-c
expect_shell_works 130 "after Ctrl-C at a prompt"

command_line "$kvl"
wait_row 1 "$title"
expect_cursor 34,22 "waiting for a key"
keys C-c
expect_shell_works 130 "after Ctrl-C in the menu"

# kvl by way of a shell that leaves its process id and then becomes kvl.
command_line "KVL_PRINT_COMMAND='sleep 60' sh -c 'echo \$\$ > kvl.pid; exec \"\$0\" \"\$@\"' $kvl -6 -G big.txt"
wait_row 1 "$title"
wait_match '^Page [0-9]+'
# The listing has filled the pipe of a printer that does not read: kvl
# waits in poll to write more.
poll_until 30 waits_in "$work/kvl.pid" poll || fail "kvl never waited for the printer"
keys C-c
expect_shell_works 130 "after Ctrl-C in a listing"

# --- Ctrl-Z in the menu: the shell gets its terminal back while kvl is
# stopped; "fg" gives kvl its key mode again and "q" still quits.
command_line "$kvl"
wait_row 1 "$title"
expect_cursor 34,22 "waiting for a key"
keys C-z
wait_match 'ready\$ *$' || fail "Ctrl-Z did not give the shell back"
command_line 'stty -a > stopped.txt; echo stopped-ok'
wait_match '^stopped-ok$' || fail "the shell did not run a command while kvl was stopped"
tr ' ;' '\n\n' < "$work/stopped.txt" | grep -qx icanon || fail "while stopped: canonical input is off"
tr ' ;' '\n\n' < "$work/stopped.txt" | grep -qx echo || fail "while stopped: echo is off"
command_line "clear; fg"
expect_whole_menu "after fg"
keys q
expect_shell_works 0 "after Ctrl-Z, fg and q"

# --- Ctrl-Z at a prompt: after fg the menu, the prompt and the answer typed
# so far come back, and the answer goes on.
command_line "$kvl"
wait_row 1 "$title"
keys 0 && wait_for "Enter new fontsize:" && keys 1 && wait_row 23 "   Enter new fontsize: 1"
keys C-z
wait_match 'ready\$ *$' || fail "Ctrl-Z at a prompt did not give the shell back"
command_line "clear; fg"
wait_row 1 "$title"
wait_row 23 "   Enter new fontsize: 1"
expect_cursor 24,22 "after fg at a prompt"
keys 4 BSpace 1 Enter
wait_row 4 "   0 := Font Size                : 11   (pitch =  11.8)"
keys q
expect_shell_works 0 "after Ctrl-Z and fg at a prompt"

# --- Window sizes: smaller than 80x24 one line asks for more, the menu comes
# back whole as soon as the window holds it; larger windows show the menu.
command_line "$kvl"
wait_row 1 "$title"
small="kvl needs at least 80 columns and 24 rows (Q quits)"
for size in 79x25 80x23 60x20 52x5 80x25 100x30 80x25; do
  tm resize-window -t kvl -x "${size%x*}" -y "${size#*x}" >/dev/null
  if [ "${size%x*}" -lt 80 ] || [ "${size#*x}" -lt 24 ]; then
    wait_row 1 "$small" || fail "at $size"
    screen | grep -qF "$title" && fail "at $size the menu is still drawn"
    keys x
  else
    expect_whole_menu "at $size"
  fi
done
keys 0 && wait_for "Enter new fontsize:" && keys 9
tm resize-window -t kvl -x 70 -y 25 >/dev/null
wait_row 1 "$small"
tm resize-window -t kvl -x 80 -y 25 >/dev/null
wait_row 1 "$title"
wait_row 23 "   Enter new fontsize: 9"
keys Enter
wait_row 4 "   0 := Font Size                : 9   (pitch =  14.4)"
tm resize-window -t kvl -x 60 -y 25 >/dev/null
wait_row 1 "$small"
keys q
tm resize-window -t kvl -x 80 -y 25 >/dev/null
expect_shell_works 0 "after Q in a small window"

# --- Ctrl-L draws a screen that something else wrote over.
command_line "$kvl"
wait_row 1 "$title"
printf '\033[2J\033[5;5Hscribbled over' > "$(tm display-message -p -t kvl '#{pane_tty}')"
wait_for "scribbled over"
keys C-l
expect_whole_menu "after Ctrl-L"
keys q
expect_shell_works 0 "after Ctrl-L"

# --- A terminal that cannot place the cursor: the menu says so and ends
# with 108; a "-G" run works there, in plain text.
command_line "TERM=dumb $kvl"
wait_for "kvl: this terminal cannot show the menu (TERM=dumb); list a file with -G FILE"
expect_shell_works 108 "with TERM=dumb"
command_line "env -u TERM $kvl"
wait_for "kvl: this terminal cannot show the menu (TERM is not set); list a file with -G F"
expect_shell_works 108 "without TERM"
rm -f "$work/output.ps"
command_line "TERM=dumb $kvl -G one.txt > dumb.txt"
expect_shell_works 0 "a -G run with TERM=dumb"
grep -qa "(First file" "$work/output.ps" || fail "the -G run with TERM=dumb listed nothing"
grep -qa $'\e' "$work/dumb.txt" && fail "the -G run with TERM=dumb wrote control sequences"

# --- Names from outside show their control characters: a file name that
# would retitle the window and paint it red does neither. The message that
# ends a -G run stays on the shell's screen.
printf 'n=$(printf "x\\033]2;OWNED\\007\\033[41m.txt")\n' > "$work/inject.sh"
shown='x^[]2;OWNED^G^[[41m.txt'
command_line ". ./inject.sh; $kvl \"\$n\""
wait_row 1 "$title"
wait_row 19 "   F := File Name                : $shown"
[ "$(tm display-message -p -t kvl '#{pane_title}')" != OWNED ] || fail "the file name retitled the window"
tm capture-pane -p -e -t kvl | grep -qF $'\e[41m' && fail "the file name painted the screen"
keys q
expect_shell_works 0 "after a file name with escape sequences"
command_line ". ./inject.sh; $kvl \"\$n\""
wait_row 1 "$title"
keys g
wait_row 25 "   -- Error! --   file $shown not found"
keys x q
expect_shell_works 0 "after a file with escape sequences that is not found"
command_line ". ./inject.sh; $kvl -G \"\$n\""
wait_for "kvl: $shown: No such file or directory"
expect_shell_works 2 "after a -G run with a file not found"

# --- The output named: row 10 shows it, Z empties it, output.ps is not
# touched. -o - is refused on the terminal before anything is drawn. Text
# piped into -G is listed, not taken as keys.
rm -f "$work/output.ps" "$work/job.ps"
command_line "$kvl -o named.ps one.txt"
wait_row 1 "$title"
wait_row 10 "   6 := Output Goes To           : Disk File: named.ps, Letter paper"
keys g
wait_match '^   F := File Name +: one.txt$'
keys Z q
expect_shell_works 0 "with -o named.ps"
[ -e "$work/output.ps" ] && fail "-o named.ps touched output.ps"
grep -qa "(First file" "$work/named.ps" && fail "Z did not empty named.ps"
grep -qa "%%EOF" "$work/named.ps" || fail "named.ps did not get its end"
command_line "$kvl -G -o - one.txt"
wait_for "kvl: -o -: standard output is a terminal; send it to a file or a pipe"
expect_shell_works 2 "-o - onto the terminal"
[ -e "$work/output.ps" ] && fail "-o - onto the terminal touched output.ps"
command_line "printf 'q\\nZ\\n6\\n' | $kvl -G"
expect_shell_works 0 "text piped into -G"
grep -qa "(File: stdin " "$work/output.ps" || fail "the text piped into -G was not listed"
grep -qa "(6) s" "$work/output.ps" || fail "the text piped into -G lost a line"
[ -e "$work/job.ps" ] && fail "a 6 piped into -G started a print job"

# --- ESC abandons the answer at every prompt: the value stays, the prompt
# row reads "Enter Option Choice" again.
declare -A prompt_of=([0]="Enter new fontsize:" [1]="Enter new linespacing:"
  [7]="Enter number of extra top spaces:" [8]="Enter number of extra bottom spaces:"
  [l]="Enter number of extra left margin spaces:" [r]="Enter number of extra right margin spaces:"
  [n]="Enter number of copies:" [f]="Enter name of file to list:")
command_line "$kvl"
wait_row 1 "$title"
for key in 0 1 7 8 l r n f; do
  keys "$key" && wait_for "${prompt_of[$key]}" && keys 4 2 && wait_row 23 "   ${prompt_of[$key]} 42"
  keys Escape
  wait_row 23 "   Enter Option Choice"
  expect_cursor 34,22 "after ESC at the $key prompt"
done
expect_whole_menu "after ESC at every prompt"

# --- However long the answer, the prompt row is left clean.
keys 8 && wait_for "Enter number of extra bottom spaces:" && keys -l "$(printf '%031d' 5)" && keys Enter
wait_row 12 "   8 := Extra Bottom Blank Lines : 5"
wait_row 23 "   Enter Option Choice"
expect_cursor 34,22 "after a 31-digit answer"
keys 8 && wait_for "Enter number of extra bottom spaces:" && keys 0 Enter
wait_row 12 "   8 := Extra Bottom Blank Lines : 0"
long=$(printf 'n%.0s' $(seq 100))
keys f && wait_for "Enter name of file to list:" && keys -l "$long" && wait_match 'nnnnnnnnnn$' && keys Enter
wait_row 19 "   F := File Name                : ${long:0:45}"
wait_row 23 "   Enter Option Choice"
wait_row 24 ""
expect_cursor 34,22 "after a 100-character name"

# --- Wide characters take two columns: a typed answer stays on the prompt
# row, a name on its row.
cjk() { local i; for i in $(seq "$1"); do printf '\xe4\xb8\x80'; done; }
keys f && wait_for "Enter name of file to list:" && keys -l "$(cjk 60)" && wait_match "$(cjk 10)\$"
[ "$(row 24)" = "" ] || fail "60 wide characters at the prompt wrapped onto row 24: $(row 24)"
poll_until 30 cursor_is_row 22 || fail "the cursor left the prompt row: $(cursor)"
keys Enter
wait_row 19 "   F := File Name                : $(cjk 22)"
wait_row 20 ""
wait_row 23 "   Enter Option Choice"
keys q
expect_shell_works 0 "after the prompts"
command_line "$kvl $(cjk 44)"
wait_row 1 "$title"
wait_row 19 "   F := File Name                : $(cjk 22)"
wait_row 20 ""
keys q
expect_shell_works 0 "after a wide name"

# --- A paste is text: at a prompt its line break does not end the answer,
# at the menu nothing of it is a key (Z would empty output.ps, 6 switch to
# the printer).
rm -f "$work/output.ps"
command_line "$kvl one.txt"
wait_row 1 "$title"
keys g && wait_file "$work/output.ps" "(First file" && wait_row 23 "   Enter Option Choice"
paste() { tm set-buffer -b kvl-paste -- "$1" && tm paste-buffer -p -d -b kvl-paste -t kvl; }
keys f && wait_for "Enter name of file to list:" && paste $'my notes\nZ'
wait_row 23 "   Enter name of file to list: my notesZ"
keys Enter
wait_row 19 "   F := File Name                : my notesZ"
paste Z6
keys 2 && wait_row 6 "   2 := Page Feed                : Off"  # kvl has read the paste
keys 2 && wait_row 6 "   2 := Page Feed                : On"
row_is 10 "   6 := Output Goes To           : Disk File: Output.ps, Letter paper" || fail "a pasted 6 switched the output"
holds "$work/output.ps" "(First file" || fail "a pasted Z emptied output.ps"
# ESC ESC in one read: two presses, the second quits.
keys 0 && wait_for "Enter new fontsize:" && keys 9 && tm send-keys -t kvl -H 1b 1b
expect_shell_works 0 "after ESC ESC at a prompt"
holds "$work/output.ps" "(First file" || fail "output.ps lost its listing"
command_line "$kvl"
wait_row 1 "$title"
tm send-keys -t kvl -H 1b 1b
expect_shell_works 0 "after ESC ESC at the menu"

# --- Outside UTF-8 the 8-bit controls are read as the sequences they stand
# for: an 8-bit OSC string holding Q, an 8-bit paste of "06" and an 8-bit
# cursor key are no keys.
command_line "LC_ALL=C $kvl"
wait_for "Postscript File Listing Utility for Apple LaserWriter - Version 2.13"
before=$(screen)
tm send-keys -t kvl -H 9d 32 3b 51 9c
tm send-keys -t kvl -H 9b 32 30 30 7e 30 36 9b 32 30 31 7e
tm send-keys -t kvl -H 9b 41
keys 2 && wait_row 6 "   2 := Page Feed                : Off"  # kvl has read what came before
keys 2 && wait_row 6 "   2 := Page Feed                : On"
[ "$(screen)" = "$before" ] || fail "8-bit controls acted as keys"
keys q
expect_shell_works 0 "after 8-bit controls"

# --- Ctrl-S is a key, as in full-screen programs: the menu goes on.
command_line "$kvl"
wait_row 1 "$title"
stty -a -F "$(tm display-message -p -t kvl '#{pane_tty}')" | tr ' ;' '\n\n' | grep -qx -- -ixon ||
  fail "the menu's terminal mode keeps XON/XOFF"
keys C-s 2
wait_row 6 "   2 := Page Feed                : Off"
keys C-q 2
wait_row 6 "   2 := Page Feed                : On"
keys q
expect_shell_works 0 "after Ctrl-S in the menu"

# --- A stopped or background menu: a signal ends it once it goes on (a
# shell's kill sends SIGCONT after it), and in the background kvl never
# takes the terminal: it stops itself before it draws or reads.
state_is() { [ "$(awk '{print $3}' "/proc/$(cat "$work/kvl.pid")/stat" 2>/dev/null)" = "$1" ]; }
gone() { ! kill -0 "$(cat "$work/kvl.pid")" 2>/dev/null || state_is Z; }
as_job() { command_line "sh -c 'echo \$\$ > kvl.pid; exec \"\$0\"' $kvl $1"; }
rm -f "$work/kvl.pid"
as_job ""
wait_row 1 "$title"
keys C-z
wait_match 'ready\$ *$'
poll_until 30 state_is T || fail "Ctrl-Z did not stop kvl"
kill -TERM "$(cat "$work/kvl.pid")"
kill -CONT "$(cat "$work/kvl.pid")"
poll_until 30 gone || fail "SIGTERM and SIGCONT did not end a stopped kvl"
expect_shell_works - "after SIGTERM to a stopped kvl"
[ "$(tm display-message -p -t kvl '#{alternate_on}')" = 0 ] || fail "the alternate screen came back from the background"

rm -f "$work/kvl.pid"
as_job "&"
poll_until 30 test -s "$work/kvl.pid" && poll_until 30 state_is T || fail "kvl in the background did not stop"
[ "$(tm display-message -p -t kvl '#{alternate_on}')" = 0 ] || fail "kvl in the background took the screen"
shows "$title" && fail "kvl in the background drew its menu"
command_line "fg"
expect_whole_menu "brought to the foreground"
keys C-z
wait_match 'ready\$ *$'
command_line "bg"
poll_until 30 state_is T || fail "kvl continued in the background did not stop"
[ "$(tm display-message -p -t kvl '#{alternate_on}')" = 0 ] || fail "kvl continued in the background took the screen"
kill -TERM "$(cat "$work/kvl.pid")"
kill -CONT "$(cat "$work/kvl.pid")"
poll_until 30 gone || fail "SIGTERM and SIGCONT did not end kvl in the background"
expect_shell_works - "after SIGTERM to kvl in the background"
shows "$title" && fail "the menu was drawn from the background"

# --- The last document stays as it was until the menu lists: Q, ESC, a
# file not found, settings changed, the printer and back. Z asks for the
# output at once.
printf 'the last document\n' > "$work/last.ps"
cp "$work/last.ps" "$work/output.ps"
for quit in q Escape; do
  command_line "$kvl one.txt"
  wait_row 1 "$title"
  keys 2 3 6 6 P && wait_row 16 "   P := Page Format              : Landscape"
  keys "$quit"
  expect_shell_works 0 "$quit before a listing"
  cmp -s "$work/last.ps" "$work/output.ps" || fail "$quit before a listing changed output.ps"
done
command_line "$kvl missing.txt"
wait_row 1 "$title"
keys g && wait_row 25 "   -- Error! --   file missing.txt not found"
keys q
expect_shell_works 0 "after a file not found"
cmp -s "$work/last.ps" "$work/output.ps" || fail "a file not found changed output.ps"
command_line "$kvl"
wait_row 1 "$title"
keys z 2 && wait_row 6 "   2 := Page Feed                : Off"
holds "$work/output.ps" "the last document" && fail "Z did not empty output.ps"
keys q
expect_shell_works 0 "after Z"
grep -qa "%%Title: kvl document without listings" "$work/output.ps" || fail "Z then Q did not leave an empty document"

# --- A message on row 25 stays until the next key, which does its work:
# "f" asks for the name at once and the name typed is the answer.
command_line "$kvl missing.txt"
wait_row 1 "$title"
keys g && wait_row 25 "   -- Error! --   file missing.txt not found"
keys f
wait_row 23 "   Enter name of file to list:"
wait_row 25 ""
keys -l "paper.txt" && keys Enter
wait_row 19 "   F := File Name                : paper.txt"
wait_row 16 "   P := Page Format              : Portrait"
keys q
expect_shell_works 0 "after a key that took a message away"

# --- After a listing row 25 says what it did: the pages, a Ctrl-Z that
# ended the file early, the .MEM rule the first time.
printf 'one\n\032\nthree\n' > "$work/z.txt"
printf 'memo\n' > "$work/team.members.txt"
command_line "$kvl z.txt"
wait_row 1 "$title"
keys g && wait_row 25 "z.txt: Ctrl-Z ended the listing on line 2; 1 more line not listed"
keys f && wait_for "Enter name of file to list:" && command_line two.txt
wait_row 25 ""
keys g && wait_row 25 "two.txt: 2 pages listed"
keys q
expect_shell_works 0 "after the notes of a listing"
command_line "$kvl -6 team.members.txt"
wait_row 10 "   6 := Output Goes To           : Disk File: Output.ps, Letter paper"
keys g && wait_row 25 "team.members.txt: .MEM name: page feed Off, header Off, disk file (not -6)"
keys g && wait_row 25 "team.members.txt: 1 page listed"
keys q
expect_shell_works 0 "after the .MEM rule"

# --- Print commands do not write into the screen: a job that succeeds
# leaves no trace there (what its command said follows kvl's end); one that
# fails as kvl quits shows its first line and status on row 25 until a key,
# and kvl ends with 160, its complaint on the shell's screen.
rm -f "$work/job.ps"
command_line "KVL_PRINT_COMMAND='echo printer-warning >&2; cat > job.ps' $kvl -6 one.txt"
wait_row 1 "$title"
keys g && wait_row 25 "one.txt: 1 page listed"
keys 6 && wait_row 10 "   6 := Output Goes To           : Disk File: Output.ps, Letter paper"
wait_file "$work/job.ps" "(First file"
screen | grep -qF printer-warning && fail "the print command wrote into the menu"
keys q
expect_shell_works 0 "after a print job that succeeded"
printf '#!/bin/sh\ncat > /dev/null\necho lp: no such queue >&2\nexit 1\n' > "$work/no-queue"
chmod +x "$work/no-queue"
command_line "KVL_PRINT_COMMAND=./no-queue $kvl -6 one.txt"
wait_row 1 "$title"
keys g && wait_row 25 "one.txt: 1 page listed"
screen | grep -qF "no such queue" && fail "the failing print command wrote into the menu"
keys q
wait_row 25 "lp: no such queue (exit status 1)"
[ "$(tm display-message -p -t kvl '#{alternate_on}')" = 1 ] || fail "kvl left the menu before the failure was seen"
keys x
wait_match '^kvl: \./no-queue: print command failed \(exit status 1\)$'
screen | grep -qx 'lp: no such queue' || fail "what the print command said is not on the shell's screen"
expect_shell_works 160 "after a print job that failed"

# --- The menu needs the terminal for both its keys and its screen: with
# either one a file or a pipe it is refused with 108, output.ps untouched.
cp "$work/last.ps" "$work/output.ps"
command_line "$kvl one.txt < one.txt"
wait_for "kvl: standard input is not a terminal: no menu; list a file with -G FILE"
expect_shell_works 108 "keys from a file"
command_line "$kvl one.txt > screen.txt"
wait_for "kvl: standard output is not a terminal: no menu; list a file with -G FILE"
expect_shell_works 108 "the screen into a file"
[ -s "$work/screen.txt" ] && fail "the refused menu wrote into the file"
command_line "env -u TERM $kvl < /dev/null"
wait_for "kvl: this terminal cannot show the menu (TERM is not set); list a file with -G F"
expect_shell_works 108 "without TERM, keys from /dev/null"
cmp -s "$work/last.ps" "$work/output.ps" || fail "a refused menu changed output.ps"

# --- The help screen is on the normal screen and stays there.
command_line "$kvl ?"
wait_for "     -- -x.txt     input file is -x.txt: every argument after -- is a file"
expect_shell_works 0 "after the help screen"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all terminal checks passed"
