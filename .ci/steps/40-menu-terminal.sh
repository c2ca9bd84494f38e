# packages: tmux
# The menu in a real terminal: here tmux is required, so the check cannot
# pass by being skipped.
set -euo pipefail
cmake -S . -B build && cmake --build build -j"$(nproc)" --target kvl
KVL_REQUIRE_TMUX=1 bash tests/control/menu_terminal_test.sh build/kvl
