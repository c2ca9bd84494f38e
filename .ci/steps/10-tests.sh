# The README's test command.
# packages: poppler-utils
set -euo pipefail
cmake -S . -B build && cmake --build build -j"$(nproc)" && ctest --test-dir build --output-on-failure -j"$(nproc)"
