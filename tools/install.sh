#!/bin/sh
# make install and make uninstall.
#   install.sh install BUILD_DIR DESTDIR PREFIX
#   install.sh uninstall BUILD_DIR DESTDIR PREFIX
#
# install runs CMake's install (the program stripped) into DESTDIR+PREFIX
# and keeps, in BUILD_DIR/install-manifests/, a manifest for that DESTDIR
# and PREFIX: every file installed with its SHA-256 sum, and every folder
# the installation had to make. uninstall reads the manifest of the same
# DESTDIR and PREFIX and removes exactly those files (a file changed since
# is left, and named), then those folders where they are empty, and says
# what it did. Nothing else is touched.
set -eu

usage() {
  echo "usage: install.sh install|uninstall BUILD_DIR DESTDIR PREFIX" >&2
  exit 2
}
[ $# -eq 4 ] || usage
action=$1
build=$2
destdir=$3
prefix=$4

# Both made absolute, as CMake would take them from here.
absolute() {
  case $1 in
    '') ;;
    /*) printf '%s' "$1" ;;
    *) printf '%s/%s' "$(pwd)" "$1" ;;
  esac
}
destdir=$(absolute "$destdir")
prefix=$(absolute "$prefix")
[ -n "$prefix" ] || { echo "install.sh: PREFIX is empty" >&2; exit 2; }
destdir=${destdir%/}
[ "$prefix" = / ] || prefix=${prefix%/}
root=$destdir$prefix
case $root in
  *'
'*) echo "install.sh: DESTDIR and PREFIX may not hold a line break" >&2
      exit 2 ;;
esac

# Where this DESTDIR and PREFIX keep their manifest.
key=$(printf 'DESTDIR=%s\nPREFIX=%s\n' "$destdir" "$prefix" | sha256sum |
      cut -c1-16)
manifests=$build/install-manifests
manifest=$manifests/$key.txt
if [ -n "$destdir" ]; then where="$prefix in DESTDIR $destdir"
else where=$prefix; fi

sum() { sha256sum < "$1" | cut -d' ' -f1; }

case $action in
install)
  [ -f "$build/cmake_install.cmake" ] ||
    { echo "install.sh: $build is not built" >&2; exit 1; }
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  # What the installation holds, learnt from an installation into a
  # scratch folder: the folders it needs that are not there yet are the
  # ones it makes.
  DESTDIR="$scratch/root" cmake --install "$build" --prefix "$prefix" \
    --strip >/dev/null
  (cd "$scratch/root" && find . ! -type d) | sed 's|^\.||' > "$scratch/files"
  : > "$scratch/made"
  while IFS= read -r file; do
    dir=${file%/*}
    while [ -n "$dir" ]; do
      [ -e "$destdir$dir" ] || printf '%s\n' "$destdir$dir" >> "$scratch/made"
      dir=${dir%/*}
    done
  done < "$scratch/files"
  dir=$destdir
  while [ -n "$dir" ]; do
    [ -e "$dir" ] || printf '%s\n' "$dir" >> "$scratch/made"
    dir=${dir%/*}
  done

  DESTDIR="$destdir" cmake --install "$build" --prefix "$prefix" --strip

  # Manifest lines: "file SUM PATH" and "folder - PATH". A second install
  # into the same place keeps what the first one made.
  {
    printf '# DESTDIR=%s\n# PREFIX=%s\n' "$destdir" "$prefix"
    while IFS= read -r file; do
      printf 'file %s %s\n' "$(sum "$destdir$file")" "$destdir$file"
    done < "$scratch/files"
    if [ -f "$manifest" ]; then
      grep '^file ' "$manifest" | while IFS=' ' read -r kind s path; do
        grep -qxF "${path#"$destdir"}" "$scratch/files" ||
          printf 'file %s %s\n' "$s" "$path"
      done
      grep '^folder ' "$manifest" || true
    fi
    sort -u "$scratch/made" | sed 's|^|folder - |'
  } > "$scratch/manifest"
  mkdir -p "$manifests"
  { grep '^#' "$scratch/manifest"; grep -v '^#' "$scratch/manifest" |
      sort -u; } > "$manifest"
  echo "installed into $where (make uninstall with the same DESTDIR and" \
       "PREFIX removes it)"
  ;;

uninstall)
  if [ ! -f "$manifest" ]; then
    echo "nothing was installed into $where from $build; nothing removed"
    exit 1
  fi
  removed=0
  left=0
  failed=0
  # Files first, then the folders, deepest first.
  while IFS=' ' read -r kind s path; do
    [ "$kind" = file ] || continue
    if [ ! -e "$path" ] && [ ! -L "$path" ]; then
      echo "already gone: $path"
    elif [ ! -f "$path" ] || [ -L "$path" ] || [ "$(sum "$path")" != "$s" ]; then
      echo "left $path: it has changed since it was installed"
      left=$((left + 1))
    elif rm -f "$path"; then
      echo "removed $path"
      removed=$((removed + 1))
    else
      failed=$((failed + 1))
    fi
  done < "$manifest"
  grep '^folder ' "$manifest" | cut -d' ' -f3- | awk '{ print length, $0 }' |
    sort -rn | cut -d' ' -f2- > "$manifest.folders"
  while IFS= read -r path; do
    [ -d "$path" ] || continue
    if [ -n "$(ls -A "$path")" ]; then
      echo "left the folder $path: it is not empty"
      left=$((left + 1))
    elif rmdir "$path"; then
      echo "removed the folder $path"
      removed=$((removed + 1))
    else
      failed=$((failed + 1))
    fi
  done < "$manifest.folders"
  rm -f "$manifest.folders"
  if [ $failed -gt 0 ]; then
    # The manifest stays, so that uninstall can be run again.
    echo "uninstall from $where failed: $removed removed, $left left," \
         "$failed could not be removed (named above)" >&2
    exit 1
  fi
  rm -f "$manifest"
  if [ $left -eq 0 ]; then
    echo "uninstalled from $where: $removed removed"
  else
    echo "uninstalled from $where: $removed removed, $left left (named above)"
  fi
  ;;

*) usage ;;
esac
