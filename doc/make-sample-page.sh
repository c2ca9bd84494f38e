#!/usr/bin/env bash
# Regenerates doc/sample-page.png, the README's picture: the first page of
# kvl's listing of samples/NOTES.TXT as Ghostscript prints it.
# Usage: doc/make-sample-page.sh [path/to/kvl]   (default: build/kvl)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
kvl=$(realpath "${1:-$repo/build/kvl}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$repo/samples/NOTES.TXT" "$work/NOTES.TXT"
# A fixed date stamp, so that the picture only changes when the output does.
(cd "$work" && SOURCE_DATE_EPOCH=637232730 "$kvl" -G NOTES.TXT </dev/null >/dev/null)
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 \
   -dTextAlphaBits=4 -dGraphicsAlphaBits=4 -dFirstPage=1 -dLastPage=1 \
   -sOutputFile="$repo/doc/sample-page.png" "$work/output.ps"
echo "wrote $repo/doc/sample-page.png"
