# The README's test command.
# The printing tests need a CUPS scheduler with its generic PostScript
# driver, psutils, Ghostscript's ps2pdf and poppler's pdfinfo; the PDF tests
# qpdf, poppler's pdftoppm and pdftotext, and the URW fonts that PDFs embed;
# the fallback font tests fontconfig and FreeType, DejaVu and Droid Sans
# Fallback.
# They skip without them, so CI installs them.
# packages: cups cups-client cups-common psutils ghostscript poppler-utils qpdf fonts-urw-base35 libfontconfig-dev libfreetype-dev fonts-dejavu-core fonts-droid-fallback
set -euo pipefail
cmake -S . -B build && cmake --build build -j"$(nproc)" && ctest --test-dir build --output-on-failure -j"$(nproc)"
