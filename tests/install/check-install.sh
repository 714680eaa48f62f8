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
         usr/share/doc/quartermaster/korvane.txt \
         usr/share/bash-completion/completions/quartermaster \
         usr/share/zsh/vendor-completions/_quartermaster; do
  [ -f "$tmp/root/$f" ] || fail "the installation lacks $f"
done
[ -x "$tmp/root/usr/bin/quartermaster" ] || fail "the program is not executable"
bash -n "$tmp/root/usr/share/bash-completion/completions/quartermaster" ||
  fail "the bash completion does not parse"
if command -v zsh >/dev/null 2>&1; then
  zsh -n "$tmp/root/usr/share/zsh/vendor-completions/_quartermaster" ||
    fail "the zsh completion does not parse"
fi

# The installed program changes a save, undoes the change and redoes it.
qm="$tmp/root/usr/bin/quartermaster"
"$build/mkdemo" "$tmp/demo" >/dev/null || fail "mkdemo failed"
cp "$tmp/demo/game.sv0" "$tmp/original"
"$qm" --set 1 "$tmp/demo" all.fuel=max axis=2000 >/dev/null ||
  fail "the installed --set failed"
cmp -s "$tmp/demo/game.sv0.qm-backup" "$tmp/original" ||
  fail "--set did not keep the original as the backup"
"$qm" --diff 1 "$tmp/demo" | grep -q "^axis prestige 500 -> 2000$" ||
  fail "--diff does not show the change"
"$qm" --restore 1 "$tmp/demo" >/dev/null || fail "the installed --restore failed"
cmp -s "$tmp/demo/game.sv0" "$tmp/original" ||
  fail "--restore did not put the original back"
if command -v jq >/dev/null 2>&1; then
  "$qm" --show 1 "$tmp/demo" --format json | jq '.units[].moves = 9' |
    "$qm" --apply 1 - "$tmp/demo" >/dev/null || fail "the jq round trip failed"
  [ "$("$qm" --show 1 "$tmp/demo" -f json | jq '[.units[].moves] | unique')" \
    = "$(printf '[\n  9\n]')" ] || fail "the jq round trip did not set the moves"
fi

warnings=$(groff -ww -z -man "$source/docs/quartermaster.1" 2>&1)
[ -z "$warnings" ] || fail "the man page has warnings: $warnings"

if command -v dpkg-deb >/dev/null 2>&1 && command -v dpkg-shlibdeps >/dev/null 2>&1; then
  (cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" >/dev/null) ||
    fail "cpack failed"
  deb=$(ls "$tmp"/*.deb)
  contents=$(dpkg-deb -c "$deb")
  for f in ./usr/bin/quartermaster ./usr/share/man/man1/quartermaster.1.gz \
           ./usr/share/doc/quartermaster/korvane.txt \
           ./usr/share/bash-completion/completions/quartermaster \
           ./usr/share/zsh/vendor-completions/_quartermaster; do
    echo "$contents" | grep -q " $f\$" || fail "the package lacks $f"
  done
  depends=$(dpkg-deb -f "$deb" Depends)
  for lib in libncursesw6 libstdc++6 libgcc-s1; do
    echo "$depends" | grep -q "$lib" || fail "package Depends lacks $lib: $depends"
  done
  if command -v lintian >/dev/null 2>&1; then
    errors=$(lintian --no-tag-display-limit "$deb" 2>&1 | grep '^E:' || true)
    [ -z "$errors" ] || fail "lintian rejects the package: $errors"
  fi
fi
echo "installation checks passed"
