// The file calls that differ between the systems the program is meant for,
// each as the stream layer's POSIX file system uses it. Where a system has
// a better call (Linux's memfd_create and F_OFD_SETLK, macOS's F_FULLFSYNC),
// it is used; the portable ways below serve everywhere else, and are built
// on every system so that their tests run on Linux too. Each returns a
// descriptor or 0, or -errno.
#pragma once

#include <string>

namespace qm::platform {

// The working copy: a file no other program can reach by name, gone once
// closed. In memory on Linux (memfd_create); elsewhere unnamedFile().
int workingCopyFile();
// A file in a folder of its own in the temporary folder (`folder`, or
// temporaryFolder()), made readable by its owner only (mkdtemp), created
// there (never one already there, readable and writable by its owner only)
// and unlinked at once, the folder removed again: from then on it has no
// name, and before, only its owner could look into its folder.
int unnamedFile(const std::string& folder = "");
// $TMPDIR when it names a folder absolutely, otherwise /tmp.
std::string temporaryFolder();

// The save's lock: exclusive and advisory, refused at once (-EAGAIN) when
// another holds it. lockFile takes the best the system has: the open file
// description's lock (F_OFD_SETLK, Linux), else flock, else (or where the
// file system refuses flock) the process's lock (classic fcntl).
int lockFile(int fd);
// Who holds the lock that refused lockFile, from the system's look at the
// locks that stand in the way of one on the whole file (F_OFD_GETLK, else
// F_GETLK): a read lock (Reader), a write lock of the open file on the
// whole file, as a Quartermaster takes (Quartermaster), any other
// (Program). A lock the look cannot see (flock's) is taken to be a
// Quartermaster's.
enum class Holder { Quartermaster, Program, Reader };
Holder lockHolder(int fd);
// Each kind on its own, for the tests. flock's lock belongs to the open
// file, as the open file description's does; the classic one to the
// process, and it goes when any descriptor of the file in the process is
// closed.
int flockFile(int fd);
int classicLockFile(int fd);

// Everything written reaches the drive's own medium: F_FULLFSYNC where the
// system has it (macOS, where fsync leaves it in the drive's cache) and the
// file system takes it, else fsync.
int syncToDisk(int fd);

// How systems say that a file system cannot do what was asked, where the
// save-back then does what it can: no sync of a folder (FAT, some network
// file systems; EBADF where a folder opened for reading only, the only way
// one opens, is not synced; EACCES where the folder may be written and
// searched but not read, mode 1733, so not opened at all), no second name for a
// file (FAT: a copy serves). ENOTSUP is its own number on macOS and the BSDs.
bool folderSyncRefused(int error);
bool linkRefused(int error);

}  // namespace qm::platform
