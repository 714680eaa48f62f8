#!/bin/sh
# Installs the Debian packages one use of the source needs, and any packages
# named after it, when some are missing and this user may install them
# (root, or sudo without a password). Otherwise it names what is missing and
# leaves the rest to the build. apt's own progress is shown as it goes.
#   tools/install-deps.sh demo|test|ci [EXTRA-PACKAGE...]
# demo: building and running the program (make demo); test: that and what
# the tests need (make test, make sanitize); ci: that and the rest CI uses
# (clang, clang-tidy, clang-format, lintian, the benchmark library: .ci/run,
# make deps). tools/screenshot.sh names the packages it needs besides.
set -u
demo="cmake make g++ pkg-config libncurses-dev nlohmann-json3-dev
ncurses-term"
test="$demo binutils libgtest-dev libgmock-dev libvterm-dev jq python3 groff-base dpkg-dev"
ci="$test clang clang-tidy clang-format lintian libbenchmark-dev"
case ${1:-} in
  demo) packages=$demo; use="the demo" ;;
  test) packages=$test; use="the tests" ;;
  ci) packages=$ci; use="CI" ;;
  *) echo "usage: install-deps.sh demo|test|ci [EXTRA-PACKAGE...]" >&2
     exit 2 ;;
esac
shift
packages="$packages $*"
if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "install-deps: not a Debian system; $use needs (as Debian names" \
    "them):" $packages >&2
  exit 0
fi
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" ||
    missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if ! command -v apt-get >/dev/null 2>&1; then
  echo "install-deps: $use needs the missing packages:$missing (no apt-get" \
    "here)" >&2
  exit 0
fi
if [ "$(id -u)" = 0 ]; then
  run=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  run="sudo -n"
else
  echo "install-deps: $use needs these packages; please install:$missing" >&2
  exit 0
fi
echo "install-deps: installing what $use needs:$missing"
export DEBIAN_FRONTEND=noninteractive
echo "install-deps: apt-get update"
$run apt-get update
# shellcheck disable=SC2086
$run apt-get install -y --no-install-recommends $missing
