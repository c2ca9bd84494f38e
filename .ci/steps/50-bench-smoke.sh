# The benchmark script, briefly: it builds kvl in Release mode, makes 1 MB
# corpora and times every command once, without judging the figures.
# packages: enscript ghostscript
set -euo pipefail
bench/run --smoke
