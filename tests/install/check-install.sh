#!/bin/sh
# Installs into a temporary DESTDIR and checks every file the installation
# must hold; renders the man page with warnings as errors; builds the Debian
# package and checks its contents and dependencies.
#   check-install.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$tmp/root" cmake --install "$build" --prefix /usr >/dev/null
for f in usr/bin/quartermaster usr/share/man/man1/quartermaster.1.gz \
         usr/share/doc/quartermaster/korvane.txt; do
  [ -f "$tmp/root/$f" ] || fail "the installation lacks $f"
done
[ -x "$tmp/root/usr/bin/quartermaster" ] || fail "the program is not executable"

warnings=$(groff -ww -z -man "$source/docs/quartermaster.1" 2>&1)
[ -z "$warnings" ] || fail "the man page has warnings: $warnings"

if command -v dpkg-deb >/dev/null 2>&1 && command -v dpkg-shlibdeps >/dev/null 2>&1; then
  (cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" >/dev/null) ||
    fail "cpack failed"
  deb=$(ls "$tmp"/*.deb)
  contents=$(dpkg-deb -c "$deb")
  for f in ./usr/bin/quartermaster ./usr/share/man/man1/quartermaster.1.gz \
           ./usr/share/doc/quartermaster/korvane.txt; do
    echo "$contents" | grep -q " $f\$" || fail "the package lacks $f"
  done
  depends=$(dpkg-deb -f "$deb" Depends)
  for lib in libtinfo6 libstdc++6 libgcc-s1; do
    echo "$depends" | grep -q "$lib" || fail "package Depends lacks $lib: $depends"
  done
  if command -v lintian >/dev/null 2>&1; then
    errors=$(lintian --no-tag-display-limit "$deb" 2>&1 | grep '^E:' || true)
    [ -z "$errors" ] || fail "lintian rejects the package: $errors"
  fi
fi
echo "installation checks passed"
