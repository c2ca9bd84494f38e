# The README's test command.
# The printing tests need a CUPS scheduler with its generic PostScript
# driver and cups-filters' PDF printer, psutils, Ghostscript's ps2pdf and
# poppler's pdfinfo; the PDF tests qpdf, poppler's pdftoppm and pdftotext,
# and the URW fonts that PDFs embed; the paper table libpaper's paperconf;
# the fallback font tests fontconfig and FreeType, DejaVu and Droid Sans
# Fallback. They skip without them, so CI installs them.
# packages: cups cups-client cups-common cups-filters psutils ghostscript poppler-utils qpdf fonts-urw-base35 libpaper-utils libfontconfig-dev libfreetype-dev fonts-dejavu-core fonts-droid-fallback fonts-nanum
set -euo pipefail
cmake -S . -B build && cmake --build build -j"$(nproc)" && ctest --test-dir build --output-on-failure -j"$(nproc)"
