# The README's test command.
# The printing tests need a CUPS scheduler with its generic PostScript
# driver, psutils, Ghostscript's ps2pdf and poppler's pdfinfo; they skip
# without them, so CI installs them.
# packages: cups cups-client cups-common psutils ghostscript poppler-utils
set -euo pipefail
cmake -S . -B build && cmake --build build -j"$(nproc)" && ctest --test-dir build --output-on-failure -j"$(nproc)"
