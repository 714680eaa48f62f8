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
  # Terminfo entries compiled with tic for the test.
  console/terminfo_test.cpp
  # A second process holding the lock: fork().
  savefiles/lock_test.cpp
  # Other processes' fcntl locks (fork()), hard links and FIFOs switched in:
  # POSIX; the versions' rules on Windows are in cli/planted_windows_test.cpp
  # and cli/windows_test.cpp.
  savefiles/versions_test.cpp
  # A file size limit (setrlimit) for a full disk's working copy.
  savefiles/workingcopy_test.cpp
  # Symbolic links, FIFOs, devices, owners and permission bits planted in
  # the game folder: POSIX file kinds and modes.
  savefiles/slots_test.cpp save/stream_test.cpp savefiles/tidy_test.cpp
  savefiles/saveback_test.cpp
  # The player's tasks on the demo saves, which tools/ makes (not built for
  # Windows); the same keys are tried on saves of the test's own.
  morekeys/tasks_test.cpp
)
list(APPEND QM_NOT_ON_WINDOWS
  # The real binary as the user nobody, in a pseudo-terminal, killed with
  # signals and watched by an LD_PRELOAD library; flock and fcntl locks of
  # the test's own; symbolic links, FIFOs and files of 64 GiB made with
  # truncate: POSIX all. The Windows binary's own cases are in
  # cli/windows_test.cpp, and the Windows forms of these in
  # cli/killed_windows_test.cpp (the kill, through quartermaster_watch.exe),
  # cli/planted_windows_test.cpp, cli/damaged_windows_test.cpp and
  # savefiles/tidy_windows_test.cpp.
  cli/backup_test.cpp cli/commandline_test.cpp cli/edit_test.cpp
  cli/kill_test.cpp cli/list_test.cpp
  # Versions planted as another user's files, hard links and folders of
  # mode 1733, the program run as nobody: POSIX owners and modes.
  cli/versions_test.cpp
  # The README's examples, run by sh with jq and python3 on the demo folder
  # (tools/, which the Windows build leaves out).
  cli/examples_test.cpp
)
# Not built for Windows at all (tests/CMakeLists.txt): the fuzz corpus,
# which replays every kept input as a whole run and takes six minutes under
# wine, where each file call goes through the wine server (the sweeps and
# the crash tests above run the same save-back through every fault); the
# installation (tests/install); the end-to-end tests (tests/e2e), which are
# a Linux program of their own: tools/test-windows.sh runs the Linux build's
# test_e2e with this build's exe under wine in the pseudo-terminal.
