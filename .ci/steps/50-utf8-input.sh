# UTF-8 input end to end: the built kvl lists the UTF-8 sample, Ghostscript
# prints it, and its text device gives back the accented letters.
# packages: ghostscript
set -euo pipefail
root="$PWD"
test -x build/kvl || cmake --build build -j"$(nproc)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$root/samples/UTF8.TXT" .
KVL_INPUT_ENCODING=UTF-8 "$root/build/kvl" -G UTF8.TXT </dev/null >/dev/null
gs -q -dNOEPS -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=printed.txt output.ps
for expected in 'Ça coûte cher' 'la mère à l’élève naïf' 'Grüße aus München' 'Ærø, Åsa, Øyvind og smørrebrød på færgen' \
                '¿Qué tal, señor Muñoz? ¡Olé!' 'Emoji: ? is not Latin-1.'; do
  grep -qF -- "$expected" printed.txt || { echo "not printed: $expected"; cat printed.txt; exit 1; }
done
echo "UTF-8 sample prints its accented letters"
