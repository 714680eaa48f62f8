#!/bin/sh
# Builds the Windows build's tests and runs them under wine (make
# test-windows), then the end-to-end tests of the Linux build HOST-FOLDER
# (its test_e2e, which runs the program in a pseudo-terminal) with the
# Windows build's quartermaster.exe started by wine in place of the Linux
# program (testkit/pty.h):
#   tools/test-windows.sh BUILD-FOLDER JOBS HOST-FOLDER
# One wine prefix in the build folder, and one wine server for the whole run:
# a server started afresh for a test's first call now and then stalls wine's
# start for a minute while its own services come up. The program runs once
# first, so that the prefix is made and the services are up before the test
# programs' listings (at build time) and the tests run in parallel.
set -eu
build=$1
jobs=$2
host=$3
wine=$(sed -n 's/^QM_WINE:FILEPATH=//p' "$build/CMakeCache.txt")
if [ -z "$wine" ] || [ ! -x "$wine" ]; then
  echo "test-windows: wine64 not found (Debian: wine64)" >&2
  exit 1
fi
server="$(dirname "$wine")/wineserver"
[ -x "$server" ] || server=$(command -v wineserver)
WINEPREFIX="$(cd "$build" && pwd)/wine"
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
cmake --build "$build" -j "$jobs" --target quartermaster
# The server starts in the prefix's folder, which wine fills at its first run.
mkdir -p "$WINEPREFIX"
# (A server of this prefix's may run already, from a wine started by hand:
# it serves as well.)
"$server" -p || echo "test-windows: the prefix's wine server runs already"
trap '"$server" -k' EXIT
"$wine" "$build/quartermaster.exe" --version >/dev/null
# Wine shows every name starting with a dot as hidden, whatever its
# attributes say; Windows goes by the attributes alone, and so do the tests
# of the hidden leftovers (cli/killed_windows_test.cpp).
"$wine" reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f >/dev/null
cmake --build "$build" -j "$jobs"
(cd "$build" && ctest --output-on-failure -j "$jobs")

# The end-to-end tests in JOBS shards at once, each shard's log shown when
# it fails. Wine starts each program in a second or two, so the waits are
# given three times their time.
cmake --build "$host" -j "$jobs" --target test_e2e || {
  echo "test-windows: the end-to-end tests need the Linux build's test_e2e" \
    "(libvterm; Debian: libvterm-dev)" >&2
  exit 1
}
QM_E2E_WINE=$wine
QM_E2E_PROGRAM="$(cd "$build" && pwd)/quartermaster.exe"
# The test build that makes the console seem a window of the program's own
# (tests/e2e/ownwindow_test.cpp).
QM_E2E_OWN_WINDOW_PROGRAM="$(cd "$build" && pwd)/tests/quartermaster_watch.exe"
QM_E2E_WAIT_SCALE=3
GTEST_TOTAL_SHARDS=$jobs
export QM_E2E_WINE QM_E2E_PROGRAM QM_E2E_OWN_WINDOW_PROGRAM QM_E2E_WAIT_SCALE \
  GTEST_TOTAL_SHARDS
logs="$(cd "$build" && pwd)/e2e-logs"
rm -rf "$logs"
mkdir -p "$logs"
pids=""
shard=0
while [ "$shard" -lt "$jobs" ]; do
  (cd "$host/tests/e2e" &&
    GTEST_SHARD_INDEX=$shard ./test_e2e >"$logs/shard$shard.txt" 2>&1) &
  pids="$pids $!"
  shard=$((shard + 1))
done
failed=0
shard=0
for pid in $pids; do
  if wait "$pid"; then
    passed=$(grep -c '^\[       OK \]' "$logs/shard$shard.txt" || true)
    skipped=$(grep -c '^\[  SKIPPED \]' "$logs/shard$shard.txt" || true)
    echo "end-to-end tests under wine, shard $shard: $passed passed," \
      "$skipped skipped"
  else
    failed=1
    cat "$logs/shard$shard.txt"
  fi
  shard=$((shard + 1))
done
exit "$failed"
