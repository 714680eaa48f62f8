#!/bin/sh
# make install and make uninstall.
#   install.sh install BUILD_DIR DESTDIR PREFIX
#   install.sh uninstall BUILD_DIR DESTDIR PREFIX
#
# install runs CMake's install (the program stripped) into DESTDIR+PREFIX
# and keeps there, in PREFIX/share/quartermaster/install-manifest, a
# manifest of that installation: every file installed with its SHA-256
# sum, every folder the installation had to make, and the manifest itself.
# uninstall reads the manifest where the same DESTDIR and PREFIX put it, so
# it needs no build (it works after make clean, and from any checkout), and
# removes exactly those files (a file changed since is left, and named),
# then the manifest, then those folders where they are empty, and says what
# it did. Nothing else is touched. (An installation made before the
# manifest moved there kept it in BUILD_DIR/install-manifests/, which
# uninstall still reads when there is none in the installation.)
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

# The installation's manifest, as installed (without DESTDIR) and where it
# is now.
installedManifest=${prefix%/}/share/quartermaster/install-manifest
manifest=$destdir$installedManifest
# Where an earlier version kept it: in the build, one per DESTDIR and PREFIX.
key=$(printf 'DESTDIR=%s\nPREFIX=%s\n' "$destdir" "$prefix" | sha256sum |
      cut -c1-16)
oldManifest=$build/install-manifests/$key.txt
if [ -n "$destdir" ]; then where="$prefix in DESTDIR $destdir"
else where=$prefix; fi

sum() { sha256sum < "$1" | cut -d' ' -f1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The manifest an earlier install left for this DESTDIR and PREFIX, if any.
previous=""
if [ -f "$manifest" ] && [ ! -L "$manifest" ]; then previous=$manifest
elif [ -f "$oldManifest" ]; then previous=$oldManifest; fi

case $action in
install)
  [ -f "$build/cmake_install.cmake" ] ||
    { echo "install.sh: $build is not built" >&2; exit 1; }
  # What the installation holds, learnt from an installation into a
  # scratch folder: the folders it needs that are not there yet are the
  # ones it makes. The manifest is one of its files.
  DESTDIR="$scratch/root" cmake --install "$build" --prefix "$prefix" \
    --strip >/dev/null
  (cd "$scratch/root" && find . ! -type d) | sed 's|^\.||' > "$scratch/files"
  : > "$scratch/made"
  { cat "$scratch/files"; echo "$installedManifest"; } |
    while IFS= read -r file; do
      dir=${file%/*}
      while [ -n "$dir" ]; do
        [ -e "$destdir$dir" ] || printf '%s\n' "$destdir$dir" >> "$scratch/made"
        dir=${dir%/*}
      done
    done
  dir=$destdir
  while [ -n "$dir" ]; do
    [ -e "$dir" ] || printf '%s\n' "$dir" >> "$scratch/made"
    dir=${dir%/*}
  done

  DESTDIR="$destdir" cmake --install "$build" --prefix "$prefix" --strip

  # Manifest lines: "file SUM PATH", "folder - PATH" and "manifest - PATH"
  # (itself). A second install into the same place keeps what the first
  # one made.
  {
    printf '# The files and folders make install put into %s.\n' "$where"
    printf '# make uninstall with the same DESTDIR and PREFIX removes them.\n'
    printf '# DESTDIR=%s\n# PREFIX=%s\n' "$destdir" "$prefix"
    while IFS= read -r file; do
      printf 'file %s %s\n' "$(sum "$destdir$file")" "$destdir$file"
    done < "$scratch/files"
    if [ -n "$previous" ]; then
      grep '^file ' "$previous" | while IFS=' ' read -r kind s path; do
        grep -qxF "${path#"$destdir"}" "$scratch/files" ||
          printf 'file %s %s\n' "$s" "$path"
      done
      grep '^folder ' "$previous" || true
    fi
    sort -u "$scratch/made" | sed 's|^|folder - |'
    printf 'manifest - %s\n' "$manifest"
  } > "$scratch/manifest"
  mkdir -p "${manifest%/*}"
  { grep '^#' "$scratch/manifest"; grep -v '^#' "$scratch/manifest" |
      sort -u; } > "$manifest.new"
  chmod 644 "$manifest.new"
  mv -f "$manifest.new" "$manifest"
  [ "$previous" = "$oldManifest" ] && rm -f "$oldManifest"
  echo "installed into $where; its manifest is $manifest (make uninstall" \
       "with the same DESTDIR and PREFIX removes what it lists)"
  ;;

uninstall)
  if [ -z "$previous" ]; then
    echo "nothing was installed into $where (there is no $manifest);" \
         "nothing removed"
    exit 1
  fi
  # Only what lies in this installation, named plainly: files under
  # DESTDIR+PREFIX, and folders there or on the way to it.
  top=${root%/}
  inside() {
    case $2/ in */../* | */./* | *//* | [!/]*) return 1 ;; esac
    case $2 in "$top"/*) return 0 ;; esac
    [ "$1" = folder ] || return 1
    case $top in "$2" | "$2"/*) return 0 ;; esac
    return 1
  }
  while IFS=' ' read -r kind s path; do
    case $kind in
      '#'*) ;;
      file | folder | manifest)
        inside "$kind" "$path" || {
          echo "uninstall: $previous names $path, which is not in the" \
               "installation into $where; nothing removed" >&2
          exit 1
        } ;;
      *) echo "uninstall: $previous is not a manifest this program wrote;" \
              "nothing removed" >&2
         exit 1 ;;
    esac
  done < "$previous"
  files=0
  folders=0
  left=0
  failed=0
  # Files first, then the manifest, then the folders, deepest first.
  while IFS=' ' read -r kind s path; do
    [ "$kind" = file ] || continue
    if [ ! -e "$path" ] && [ ! -L "$path" ]; then
      echo "already gone: $path"
    elif [ ! -f "$path" ] || [ -L "$path" ] || [ "$(sum "$path")" != "$s" ]; then
      echo "left $path: it has changed since it was installed"
      left=$((left + 1))
    elif rm -f "$path"; then
      echo "removed $path"
      files=$((files + 1))
    else
      failed=$((failed + 1))
    fi
  done < "$previous"
  if [ $failed -gt 0 ]; then
    echo "uninstall from $where failed: $files files removed, $left left," \
         "$failed could not be removed (named above); the manifest" \
         "$previous stays, so that uninstall can be run again" >&2
    exit 1
  fi
  grep '^folder ' "$previous" | cut -d' ' -f3- | awk '{ print length, $0 }' |
    sort -rn | cut -d' ' -f2- > "$scratch/folders"
  rm -f "$previous"
  echo "removed $previous (the manifest)"
  files=$((files + 1))
  while IFS= read -r path; do
    [ -d "$path" ] || continue
    if [ -n "$(ls -A "$path")" ]; then
      echo "left the folder $path: it is not empty"
      left=$((left + 1))
    elif rmdir "$path"; then
      echo "removed the folder $path"
      folders=$((folders + 1))
    else
      failed=$((failed + 1))
    fi
  done < "$scratch/folders"
  summary="removed $files files (the manifest among them) and $folders folders"
  if [ $failed -gt 0 ]; then
    echo "uninstall from $where: $summary; $left left and $failed folders" \
         "could not be removed (named above)" >&2
    exit 1
  fi
  if [ $left -eq 0 ]; then
    echo "uninstalled from $where: $summary"
  else
    echo "uninstalled from $where: $summary; $left left (named above)"
  fi
  ;;

*) usage ;;
esac
