#!/bin/sh
# Installs into temporary DESTDIRs as make install does and checks every
# file the installation must hold, that the program is stripped, and that
# make uninstall removes exactly what the matching install put there, with
# no build at hand (after make clean, from a fresh clone), from the manifest
# the installation holds;
# renders the man page with warnings as errors; builds the Debian package
# and checks its contents, dependencies and hardening.
#   check-install.sh BUILD_DIR SOURCE_DIR [hardened|not-hardened]
set -eu
build=$1
source=$2
hardened=${3:-hardened}
tmp=$(mktemp -d)
installer="$source/tools/install.sh"
# What an uninstall the checks did not reach leaves behind goes with $tmp.
cleanup() {
  for root in "$tmp/root" "$tmp/other" "$tmp/new"; do
    for prefix in /usr /opt/qm; do
      sh "$installer" uninstall "$build" "$root" "$prefix" >/dev/null 2>&1 ||
        true
    done
  done
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
install() { sh "$installer" install "$build" "$1" "$2" >/dev/null; }
# Uninstalling needs no build: it is given one that does not exist.
uninstall() { sh "$installer" uninstall "$tmp/no-build" "$1" "$2" 2>&1; }
# Every entry under a folder with its type, mode and, for files, sum.
tree() {
  (cd "$1" && find . -printf '%y %m %p\n' | sort &&
    find . -type f -exec sha256sum {} + | sort)
}

# A system with something of its own in the folders the installation uses.
mkdir -p "$tmp/root/usr/share/doc" "$tmp/root/usr/bin"
echo "someone else's" > "$tmp/root/usr/share/doc/other.txt"
echo "someone else's" > "$tmp/root/usr/bin/other"
before=$(tree "$tmp/root")
install "$tmp/root" /usr
for f in usr/bin/quartermaster usr/share/man/man1/quartermaster.1.gz \
         usr/share/doc/quartermaster/korvane.txt \
         usr/share/doc/quartermaster/copyright \
         usr/share/doc/quartermaster/changelog.gz \
         usr/share/bash-completion/completions/quartermaster \
         usr/share/zsh/vendor-completions/_quartermaster; do
  [ -f "$tmp/root/$f" ] || fail "the installation lacks $f"
done
[ -x "$tmp/root/usr/bin/quartermaster" ] || fail "the program is not executable"
# The manifest is in the installation, and lists every file of it, itself
# among them.
manifest=$tmp/root/usr/share/quartermaster/install-manifest
[ -f "$manifest" ] || fail "the installation holds no manifest"
(cd "$tmp/root" && find . ! -type d | sed "s|^\.|$tmp/root|" | sort) \
  > "$tmp/installed"
grep -v '^#' "$manifest" | grep -v '^folder ' | cut -d' ' -f3- | sort \
  > "$tmp/listed"
grep -v "$tmp/root/usr/share/doc/other.txt\|$tmp/root/usr/bin/other" \
  "$tmp/installed" | cmp -s - "$tmp/listed" ||
  fail "the manifest does not list exactly the files installed:
$(cat "$manifest")"
grep -qx "manifest - $manifest" "$manifest" ||
  fail "the manifest does not list itself"
# --help names the guide where this installation put it.
guideOf() { "$1" --help | sed -n 's/^The user guide: //p'; }
guide=$(guideOf "$tmp/root/usr/bin/quartermaster")
[ "$guide" = "$tmp/root/usr/share/doc/quartermaster/korvane.txt" ] ||
  fail "--help names the user guide as '$guide'"
cmp -s "$guide" "$source/docs/korvane.txt" || fail "no user guide at $guide"
# Started by its name along PATH, straight or through a link there, it names
# the same guide: where the system does not say where the running program
# is (the portable build), the program finds itself as the shell did.
mkdir "$tmp/links"
ln -s "$tmp/root/usr/bin/quartermaster" "$tmp/links/quartermaster"
for folder in "$tmp/root/usr/bin" "$tmp/links"; do
  along=$(env PATH="$folder:$PATH" quartermaster --help |
    sed -n 's/^The user guide: //p')
  [ "$along" = "$guide" ] ||
    fail "started along PATH from $folder, --help names the guide as '$along'"
done
# The licence: the copyright file names it, with the LICENSE file's terms.
grep -qx 'License: Expat' "$tmp/root/usr/share/doc/quartermaster/copyright" ||
  fail "the copyright file names no licence"
sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE" |
  sed 's/^/ /; s/^ $/ ./' > "$tmp/terms"
tac "$tmp/root/usr/share/doc/quartermaster/copyright" |
  sed '/^License: Expat$/q' | tac | tail -n +2 > "$tmp/stated"
cmp -s "$tmp/terms" "$tmp/stated" ||
  fail "the copyright file does not state the terms of LICENSE"
sections=$(readelf -SW "$tmp/root/usr/bin/quartermaster")
for s in .symtab .debug_info; do
  echo "$sections" | grep -qF " $s " &&
    fail "the installed program is not stripped: it has $s"
done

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
cmp -s "$tmp/demo/game.sv0.qm-backup.1" "$tmp/original" ||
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

# Uninstalling: a DESTDIR with nothing installed removes nothing and says so.
installed=$(tree "$tmp/root")
mkdir "$tmp/other"
if out=$(uninstall "$tmp/other" /usr); then
  fail "uninstall of nothing succeeded: $out"
fi
echo "$out" | grep -qx "nothing was installed into /usr in DESTDIR $tmp/other (there is no $tmp/other/usr/share/quartermaster/install-manifest); nothing removed" ||
  fail "uninstall of nothing says: $out"
[ "$(tree "$tmp/root")" = "$installed" ] ||
  fail "uninstall of another DESTDIR changed this one"
# Nor does the same DESTDIR with another PREFIX; installing there, then
# uninstalling it, leaves the first installation as it was.
uninstall "$tmp/root" /opt/qm >/dev/null && fail "uninstall of /opt/qm succeeded"
install "$tmp/root" /opt/qm
[ -x "$tmp/root/opt/qm/bin/quartermaster" ] || fail "no /opt/qm installation"
# make uninstall itself, from a checkout that has never been built.
out=$(make -s -C "$source" uninstall BUILD="$tmp/no-build" \
        DESTDIR="$tmp/root" PREFIX=/opt/qm 2>&1) ||
  fail "make uninstall of /opt/qm: $out"
echo "$out" | grep -qx "uninstalled from /opt/qm in DESTDIR $tmp/root: removed 8 files (the manifest among them) and 13 folders" ||
  fail "make uninstall does not sum up what it removed: $out"
[ "$(tree "$tmp/root")" = "$installed" ] ||
  fail "uninstalling /opt/qm did not leave exactly the /usr installation"

# A second DESTDIR, made by its installation: uninstalling it leaves
# nothing of it, and the first installation as it was.
mkdir "$tmp/new"
install "$tmp/new/stage" /usr
out=$(uninstall "$tmp/new/stage" /usr) || fail "uninstall failed: $out"
[ -e "$tmp/new/stage" ] && fail "uninstall left the folders it made: $out"
[ -d "$tmp/new" ] || fail "uninstall removed a folder it did not make"
echo "$out" | grep -qx "removed $tmp/new/stage/usr/bin/quartermaster" ||
  fail "uninstall does not say what it removed: $out"
[ "$(tree "$tmp/root")" = "$installed" ] ||
  fail "uninstalling another DESTDIR changed this one"

# An installation made before the manifest moved into it kept it in the
# build, named by its DESTDIR and PREFIX: uninstall still finds it there.
install "$tmp/new/old" /usr
key=$(printf 'DESTDIR=%s\nPREFIX=%s\n' "$tmp/new/old" /usr | sha256sum |
      cut -c1-16)
mkdir -p "$tmp/old-build/install-manifests"
grep -v '^manifest \|/usr/share/quartermaster$' \
  "$tmp/new/old/usr/share/quartermaster/install-manifest" \
  > "$tmp/old-build/install-manifests/$key.txt"
rm "$tmp/new/old/usr/share/quartermaster/install-manifest"
rmdir "$tmp/new/old/usr/share/quartermaster"
out=$(sh "$installer" uninstall "$tmp/old-build" "$tmp/new/old" /usr 2>&1) ||
  fail "uninstall from an earlier manifest failed: $out"
[ -e "$tmp/new/old" ] && fail "uninstall from an earlier manifest left: $out"
[ -e "$tmp/old-build/install-manifests/$key.txt" ] &&
  fail "uninstall left the earlier manifest"

# A manifest that names a file outside the installation is refused whole.
install "$tmp/new/odd" /usr
echo "file 0 $tmp/root/usr/bin/other" \
  >> "$tmp/new/odd/usr/share/quartermaster/install-manifest"
uninstall "$tmp/new/odd" /usr >/dev/null &&
  fail "uninstall followed a manifest naming $tmp/root/usr/bin/other"
[ -x "$tmp/new/odd/usr/bin/quartermaster" ] ||
  fail "a refused manifest removed something"
sed -i '$d' "$tmp/new/odd/usr/share/quartermaster/install-manifest"
uninstall "$tmp/new/odd" /usr >/dev/null || fail "uninstall of odd failed"
[ "$(tree "$tmp/root")" = "$installed" ] ||
  fail "uninstalling other DESTDIRs changed the first"

# Installed twice, then one file changed by someone else: uninstall removes
# the rest and the folders made empty, leaves that file and says so, and
# leaves every folder and file that was there before.
install "$tmp/root" /usr
echo "edited" >> "$tmp/root/usr/share/doc/quartermaster/korvane.txt"
out=$(uninstall "$tmp/root" /usr) || fail "uninstall failed: $out"
echo "$out" | grep -qx "left $tmp/root/usr/share/doc/quartermaster/korvane.txt: it has changed since it was installed" ||
  fail "uninstall does not name the file it left: $out"
rm "$tmp/root/usr/share/doc/quartermaster/korvane.txt"
rmdir "$tmp/root/usr/share/doc/quartermaster"
after=$(tree "$tmp/root")
if [ "$after" != "$before" ]; then
  echo "$before" > "$tmp/before"
  echo "$after" > "$tmp/after"
  fail "uninstall did not leave the system as it was before: $out
$(diff -u "$tmp/before" "$tmp/after" || true)"
fi
uninstall "$tmp/root" /usr >/dev/null && fail "a second uninstall succeeded"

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
  dpkg-deb -x "$deb" "$tmp/deb"
  program="$tmp/deb/usr/bin/quartermaster"
  [ "$(guideOf "$program")" = "$tmp/deb/usr/share/doc/quartermaster/korvane.txt" ] ||
    fail "the packaged --help names the user guide as '$(guideOf "$program")'"
  # The packaged program is hardened as Debian's are: all symbols bound at
  # start, read-only relocations, fortified calls, stack protector.
  if [ "$hardened" = hardened ]; then
    readelf -dW "$program" | grep -q 'BIND_NOW\|FLAGS.*NOW' ||
      fail "the packaged program is not linked with -z now"
    readelf -lW "$program" | grep -q GNU_RELRO ||
      fail "the packaged program is not linked with -z relro"
    symbols=$(readelf --dyn-syms -W "$program")
    echo "$symbols" | grep -q '__[a-z]*_chk@' ||
      fail "the packaged program has no fortified calls (_FORTIFY_SOURCE)"
    echo "$symbols" | grep -q '__stack_chk_fail@' ||
      fail "the packaged program has no stack protector"
    if command -v hardening-check >/dev/null 2>&1; then
      hardening-check "$program" >/dev/null ||
        fail "hardening-check: $(hardening-check "$program")"
    fi
  fi
  # The package depends on the package of every shared library the program
  # loads (the C++ runtime only where it is not linked in).
  depends=$(dpkg-deb -f "$deb" Depends)
  needed=$(readelf -dW "$program" | grep NEEDED)
  for pair in libtinfo:libtinfo6 libstdc++:libstdc++6 libgcc_s:libgcc-s1; do
    echo "$needed" | grep -q "\[${pair%%:*}\." || continue
    lib=${pair#*:}
    echo "$depends" | grep -q "$lib" || fail "package Depends lacks $lib: $depends"
  done
  if command -v lintian >/dev/null 2>&1; then
    errors=$(lintian --no-tag-display-limit "$deb" 2>&1 | grep '^E:' || true)
    [ -z "$errors" ] || fail "lintian rejects the package: $errors"
  fi
fi
echo "installation checks passed"
