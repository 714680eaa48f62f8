#!/bin/sh
# Installs the Debian packages the build and the tests need, and any packages
# named as arguments, when some are missing and this user may install them
# (root, or sudo without a password). Otherwise it names what is missing and
# leaves the rest to the build.
#   tools/install-deps.sh [EXTRA-PACKAGE...]
# make deps, make test, make demo and .ci/run call it; tools/screenshot.sh
# names the packages it needs besides.
set -u
packages="cmake make g++ binutils pkg-config libncurses-dev libgtest-dev libgmock-dev
libvterm-dev libbenchmark-dev ncurses-term clang-format clang groff-base
dpkg-dev lintian nlohmann-json3-dev clang-tidy jq $*"
if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "install-deps: not a Debian system; the build needs (as Debian names" \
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
  echo "install-deps: missing packages:$missing (no apt-get here)" >&2
  exit 0
fi
if [ "$(id -u)" = 0 ]; then
  run=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  run="sudo -n"
else
  echo "install-deps: please install:$missing" >&2
  exit 0
fi
echo "install-deps: installing$missing"
export DEBIAN_FRONTEND=noninteractive
$run apt-get update -qq >/dev/null
# shellcheck disable=SC2086
$run apt-get install -y -qq --no-install-recommends $missing >/dev/null
