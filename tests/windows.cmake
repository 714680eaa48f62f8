# The tests the Windows build leaves out, each with why. Everything else runs
# under wine (make test-windows).
set(QM_NOT_ON_WINDOWS
  # POSIX signals sent with kill() and raise(); Windows has none (its
  # console's control handler stands in).
  console/signals_test.cpp
  # The screen writer at the terminal types of terminfo entries, which
  # Windows has not; the writer is the same code, and its Windows profile is
  # tested in console/capfill_test.cpp.
  console/writer_test.cpp
  # A second process holding the lock: fork().
  savefiles/lock_test.cpp
  # A file size limit (setrlimit) for a full disk's working copy.
  savefiles/workingcopy_test.cpp
  # Symbolic links, FIFOs, devices, owners and permission bits planted in
  # the game folder: POSIX file kinds and modes.
  savefiles/slots_test.cpp savefiles/stream_test.cpp savefiles/tidy_test.cpp
  savefiles/saveback_test.cpp
)
