# packages: util-linux
# The permission faults (an unreadable input file, a read-only working
# directory) skip under root, which no mode stops; CI runs as root, so run
# those tests again as nobody. Uses the build of step 10.
set -euo pipefail
if [ "$(id -u)" != 0 ]; then echo "not root: step 10 already ran them"; exit 0; fi
bin="$PWD/build/tests/kvl_tests"
as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
if ! "${as_nobody[@]}" test -x "$bin"; then
  echo "nobody cannot reach $bin (a private checkout): the permission faults stay skipped"
  exit 0
fi
tests='InputFaults.UnreadableFileLeavesTheLastDocument:OutputFaults.ReadOnlyWorkingDirectory'
out="$(cd /tmp && "${as_nobody[@]}" "$bin" --gtest_filter="$tests" --gtest_brief=1 2>&1)" || { echo "$out"; exit 1; }
echo "$out"
if echo "$out" | grep -q SKIPPED; then echo "still skipped as nobody"; exit 1; fi
