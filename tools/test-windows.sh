#!/bin/sh
# Builds the Windows build's tests and runs them under wine (make
# test-windows):
#   tools/test-windows.sh BUILD-FOLDER JOBS
# One wine prefix in the build folder, and one wine server for the whole run:
# a server started afresh for a test's first call now and then stalls wine's
# start for a minute while its own services come up. The program runs once
# first, so that the prefix is made and the services are up before the test
# programs' listings (at build time) and the tests run in parallel.
set -eu
build=$1
jobs=$2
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
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure -j "$jobs"
