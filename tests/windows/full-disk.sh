#!/bin/sh
# A full disk under wine: a file system of 40 KiB (tmpfs), mounted for the
# test as wine's drive Z: shows it, in which the Windows test
# FullDisk.TheSaveBackRefusesAndTheSaveStaysWhole (cli/windows_test.cpp)
# puts one save with no room for a second. Skipped (77) where this user may
# not mount a file system.
#   tests/windows/full-disk.sh TEST_CLI.EXE WINE
set -u
tests=$1
wine=$2
folder=$(mktemp -d) || exit 1
trap 'umount "$folder" 2>/dev/null; rmdir "$folder"' EXIT
if ! mount -t tmpfs -o size=40k,mode=0700 tmpfs "$folder" 2>/dev/null; then
  echo "skipped: this user cannot mount a small file system"
  exit 77
fi
QM_FULL_DISK_FOLDER=$folder "$wine" "$tests" \
  --gtest_filter=FullDisk.DISABLED_TheSaveBackRefusesAndTheSaveStaysWhole \
  --gtest_also_run_disabled_tests
