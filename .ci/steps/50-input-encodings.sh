# Input encodings end to end: the built kvl lists each sample in its
# encoding, Ghostscript prints it, and its text device gives back the
# characters: accented letters, curly quotes, dashes, the ellipsis, the euro.
# packages: ghostscript
set -euo pipefail
root="$PWD"
test -x build/kvl || cmake --build build -j"$(nproc)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$root"/samples/{UTF8,CP1252,LATIN1}.TXT .

# expect ENCODING FILE TEXT...: every TEXT is in what Ghostscript printed.
expect() {
  local encoding="$1" file="$2"
  shift 2
  rm -f output.ps
  KVL_INPUT_ENCODING="$encoding" "$root/build/kvl" -G "$file" </dev/null >/dev/null
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=printed.txt output.ps
  for expected in "$@"; do
    grep -qF -- "$expected" printed.txt || { echo "$file: not printed: $expected"; cat printed.txt; exit 1; }
  done
  echo "$file prints its characters in $encoding"
}

expect UTF-8 UTF8.TXT 'Ça coûte cher' 'la mère à l’élève naïf' 'Grüße aus München – Straße' \
  'Ærø, Åsa, Øyvind og smørrebrød på færgen' '¿Qué tal, señor Muñoz? ¡Olé!' \
  'Quotes: “double” and ‘single’ — em dash • bullet' 'is not Latin-1.'
# The emoji comes from a fallback font, DejaVu Sans, as a Type 42 subset (Ghostscript's
# text device spells characters beyond the BMP its own way: the font is looked for).
grep -qa '%%BeginResource: font DejaVuSans' output.ps || { echo "UTF8.TXT: the emoji's fallback font is missing"; exit 1; }
expect cp1252 CP1252.TXT '“double”, ‘single’, „low“ and ‚low‘' 'en – and em — … an ellipsis, • a bullet' \
  '5 € or ƒ 3, 2 ‰, Trade™' 'Œuvre and œuf, Šárka and Škoda, Žižka and žal, Ÿvette' \
  'Unassigned bytes print as ?: [?] [?] [?] [?] [?]'
# The same text in UTF-8 behind a byte order mark, but for the last line's
# unassigned bytes.
{ printf '\xEF\xBB\xBF'; head -n 7 CP1252.TXT | iconv -f CP1252 -t UTF-8; } >TWIN.TXT
expect UTF-8 TWIN.TXT '“double”, ‘single’, „low“ and ‚low‘' 'en – and em — … an ellipsis, • a bullet' \
  '5 € or ƒ 3, 2 ‰, Trade™' 'Œuvre and œuf, Šárka and Škoda, Žižka and žal, Ÿvette'
if grep -qF '?Windows-1252 sample' printed.txt; then echo "TWIN.TXT: the byte order mark printed"; exit 1; fi
# LATIN1.TXT writes the ASCII apostrophe, which prints as itself.
expect latin1 LATIN1.TXT "dit la mère à l'élève naïf" 'Ærø, Åsa, Øyvind' '10¢, 5 £, 7 ¥, § 3' \
  'C1 controls print as ?: [?] [?] [?] [?]'
