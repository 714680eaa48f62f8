#!/bin/sh
# The layers of src/, each folder including only its own and the ones below
# it (docs/ARCHITECTURE.md, "The layers"):
#   text/                         nothing else
#   save/    (the save core)      text/
#   console/                      text/
#   cli/     (the command line)   text/, save/
#   the Editor's folders          anything but cli/ (the program's main
#                                 alone, driver/main.cpp, runs both)
# and the save core's tests (tests/save/) on the core and the pure test kit
# only. Also: no system's test (_WIN32) in a shared file of src/, testkit/
# or tests/; such code goes in the system's own file, *_posix.cpp or
# *_windows.cpp.
#   tools/check-layers.sh [SOURCE-FOLDER]
# Prints every include out of its layer and fails if there is one.
set -eu
root=${1:-.}
cd "$root"
status=0

# check FOLDER ALLOWED...: every '#include "a/b.h"' of FOLDER's files names
# a folder among ALLOWED (one without a folder is the file's own folder's).
check() {
  folder=$1
  shift
  allowed=" $* "
  [ -d "$folder" ] || { echo "check-layers: $folder: no such folder"; status=1; return; }
  for file in $(find "$folder" -name '*.cpp' -o -name '*.h' | sort); do
    grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
      sed 's/^\([0-9]*\):.*"\(.*\)".*/\1 \2/' |
      while read -r line name; do
        case $name in
          */*) top=${name%%/*} ;;
          *) continue ;;
        esac
        case $allowed in
          *" $top "*) ;;
          *) echo "$file:$line: includes \"$name\", above its layer" \
                  "(it may include: $*)"
             echo x >>"$tmp" ;;
        esac
      done
  done
}

# pure FILE...: quoted includes without a folder, each one of the pure test
# kit's or support's files (the Editor's harness is not).
pure() {
  for file in "$@"; do
    grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]*"' "$file" |
      sed 's/^\([0-9]*\):.*"\(.*\)".*/\1 \2/' |
      while read -r line name; do
        case " $pure_files " in
          *" $name "*) ;;
          *) echo "$file:$line: includes \"$name\", which is not of the" \
                  "pure test kit ($pure_files)"
             echo x >>"$tmp" ;;
        esac
      done
  done
}

tmp=$(mktemp)
trap 'rm -f "$tmp" "$tmp.hit"' EXIT
check src/text text
check src/save text save
check src/console text console
check src/cli text save cli
# The Editor's folders: every other one of src/ (driver/ below).
editor=$(for d in src/*/; do d=${d%/}; d=${d#src/}; [ "$d" = cli ] || echo "$d"; done)
for f in $editor; do
  case $f in text|save|console|driver) continue ;; esac
  # shellcheck disable=SC2086
  check "src/$f" $editor
done
# driver/main.cpp runs the command line and the editor.
for file in src/driver/*.cpp src/driver/*.h; do
  [ "$(basename "$file")" = main.cpp ] && continue
  if grep -n '#include "cli/' "$file" /dev/null >"$tmp.hit"; then
    sed 's/$/: the command line, included from the Editor/' "$tmp.hit"
    echo x >>"$tmp"
  fi
done
pure_files="gamefolder.h savebuilder.h passthrough.h keptversions.h savebackcalls.h locks.h"
if [ -d tests/save ]; then
  check tests/save text save
  pure tests/save/*.cpp
fi
for f in testkit/gamefolder.h testkit/gamefolder.cpp testkit/savebuilder.h \
         testkit/savebuilder.cpp testkit/passthrough.h; do
  [ -f "$f" ] || continue
  pure "$f"
  if grep -n '#include "' "$f" | grep -v '"\(text\|save\)/\|"[^/]*"' \
      >"$tmp.hit"; then
    sed "s|^|$f:|; s/$/: the pure test kit includes above the save core/" \
      "$tmp.hit"
    echo x >>"$tmp"
  fi
done
# No system's test in a shared file.
if grep -rn '_WIN32' src testkit tests --include='*.cpp' --include='*.h' |
    grep -v '_\(windows\|posix\)\(_test\)\{0,1\}\.\(cpp\|h\):' >"$tmp.hit"; then
  sed 's/$/   (a system test in a shared file)/' "$tmp.hit"
  echo x >>"$tmp"
fi
if [ -s "$tmp" ]; then
  echo "check-layers: failed"
  exit 1
fi
echo "check-layers: every include within its layer; no _WIN32 in a shared file"
