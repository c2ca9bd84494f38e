# The benchmark script, briefly: it builds kvl in Release mode, makes a 1 MB
# corpus and times every command once, without judging the figures.
# packages: enscript time
set -euo pipefail
bench/run --smoke
