#!/bin/sh
# The Linux-only calls are in the program only where the build takes them.
# The portable build (QM_PORTABLE) imports none of them and holds no /proc
# path, so it reads nothing there; the ordinary build on Linux imports
# memfd_create, tiparm and renameat2 and names /proc/self/exe, which shows
# that the check sees what it looks for.
#   check-imports.sh BINARY portable|native
set -eu
binary=$1
build=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
# The functions it takes from the shared libraries, without their versions.
imports=$(nm -D --undefined-only "$binary" | awk '{ sub(/@.*/, "", $NF); print $NF }')
[ -n "$imports" ] || fail "no imports listed for $binary"
imported() { printf '%s\n' "$imports" | grep -qx "$1"; }
names_proc() { strings -a "$binary" | grep -q '/proc'; }
case $build in
  portable)
    for call in memfd_create tiparm posix_fadvise renameat2; do
      if imported "$call"; then fail "the portable build imports $call"; fi
    done
    if names_proc; then
      fail "the portable build names a /proc path: $(strings -a "$binary" | grep /proc)"
    fi
    ;;
  native)
    for call in memfd_create tiparm renameat2; do
      imported "$call" || fail "the build for Linux does not import $call"
    done
    names_proc || fail "the build for Linux does not name /proc/self/exe"
    ;;
  *) fail "unknown build '$build'" ;;
esac
