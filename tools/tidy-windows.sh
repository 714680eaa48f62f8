#!/bin/sh
# clang-tidy (.clang-tidy) over the Windows build's own files, in that
# build's compilation database (.ci/run):
#   tools/tidy-windows.sh BUILD-FOLDER JOBS
# clang is told the target and mingw-w64's C++ headers (not GCC's own
# intrinsics, which clang has its own of).
set -eu
build=$1
jobs=$2
args="--extra-arg=--target=x86_64-w64-mingw32"
for d in $(echo | x86_64-w64-mingw32-g++-posix -xc++ -E -v - 2>&1 |
  sed -n '/#include <...> search starts here/,/End of search list/p' |
  grep '/c++'); do
  args="$args --extra-arg=-isystem$d"
done
# shellcheck disable=SC2086
git ls-files 'src/*_windows.cpp' |
  xargs -P "$jobs" -n 4 clang-tidy -p "$build" --quiet $args
