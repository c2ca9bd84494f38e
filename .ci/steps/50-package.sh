# Install rules, the Debian package and the man page, as a user meets them.
# packages: cups cups-client man-db groff-base dpkg-dev file
set -euo pipefail
if [ "$(id -u)" = 0 ]; then SUDO=(); else SUDO=(sudo); fi
work=$(mktemp -d)
cleanup() {
  if dpkg-query -W kvl >/dev/null 2>&1; then "${SUDO[@]}" dpkg -r kvl >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

cmake -S . -B build >/dev/null && cmake --build build -j"$(nproc)"

# cmake --install: the program in bin, the man page in share/man/man1.
cmake --install build --prefix "$work/prefix"
test -x "$work/prefix/bin/kvl"
ls "$work/prefix/share/man/man1/kvl.1"*

# The Debian package, installed and run as a user would.
(cd build && cpack -G DEB)
deb=$(ls build/kvl_*.deb)
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
# Slim Debian images exclude /usr/share/man from every package; keep ours.
"${SUDO[@]}" dpkg --path-include='/usr/share/man/man1/kvl.1*' -i "$deb"
(cd "$work" && /usr/bin/kvl ?) >"$work/help.txt"
grep -q "KVL HELP" "$work/help.txt"
test ! -e "$work/output.ps"
# The installed kvl writes a PDF, its fonts found where the package put them.
printf 'Palatino\n' >"$work/notes.txt"
(cd "$work" && /usr/bin/kvl --pdf -3=29 -G notes.txt)
head -c 9 "$work/output.pdf" | grep -q '%PDF-1.7'
if command -v qpdf >/dev/null; then qpdf --check "$work/output.pdf"; fi
MANWIDTH=80 man kvl >"$work/man.txt" 2>"$work/man.err"
head -12 "$work/man.txt"
test ! -s "$work/man.err"
grep -q 'KVL_PRINT_COMMAND' "$work/man.txt"
"${SUDO[@]}" dpkg -r kvl
test ! -e /usr/bin/kvl
echo "package: installed, ran, removed"
