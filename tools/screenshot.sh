#!/bin/sh
# Remakes docs/roster.png, the README's picture of the roster, from a real run
# of the program in a pseudo-terminal (tools/screenshot.cpp):
#   tools/screenshot.sh [BUILD-DIR]     (build by default; `make screenshot`)
# Needs libvterm for the tool, rsvg-convert (Debian: librsvg2-bin) or
# ImageMagick for the PNG and DejaVu Sans Mono (fonts-dejavu-core); the Debian
# packages are installed when missing and this user may (root, or sudo
# without a password), by tools/install-deps.sh. CMAKE_FLAGS and JOBS, as
# make passes them, apply to the build.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}

imagemagick() {
  for tool in magick convert; do
    if command -v "$tool" >/dev/null 2>&1 &&
      "$tool" -version 2>/dev/null | grep -q ImageMagick; then
      echo "$tool"
      return
    fi
  done
}

# What the program's build needs, libvterm, and the PNG converter and the
# font besides.
sh tools/install-deps.sh demo libvterm-dev librsvg2-bin fonts-dejavu-core

# Configured again where it was already: libvterm may be new.
# shellcheck disable=SC2086
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_FLAGS:-} \
  >/dev/null
if ! cmake --build "$build" --target screenshot \
  -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}"; then
  echo "screenshot: cannot build the screenshot tool; it needs libvterm" \
    "(Debian: libvterm-dev)" >&2
  exit 1
fi

"$build/screenshot" docs/roster.svg
if command -v rsvg-convert >/dev/null 2>&1; then
  rsvg-convert -o docs/roster.png docs/roster.svg
else
  magick=$(imagemagick)
  if [ -z "$magick" ]; then
    echo "screenshot: no rsvg-convert (Debian: librsvg2-bin) nor ImageMagick" \
      "to turn docs/roster.svg into docs/roster.png" >&2
    exit 1
  fi
  "$magick" docs/roster.svg docs/roster.png
fi
echo "screenshot: wrote docs/roster.png"
