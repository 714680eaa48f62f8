// The POSIX calls of the platform seam: the working copy's file, the
// lock, the sync (the Windows ones are in stream_windows.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "save/platform.h"

#if QM_HAVE_MEMFD_CREATE
#include <sys/mman.h>
#endif
#if QM_HAVE_FLOCK
#include <sys/file.h>
#endif

namespace qm::platform {

std::string temporaryFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && tmpdir[0] == '/') {
    struct stat st;
    if (::stat(tmpdir, &st) == 0 && S_ISDIR(st.st_mode)) return tmpdir;
  }
  return "/tmp";
}

int unnamedFile(const std::string& folder) {
  std::string pattern =
      (folder.empty() ? temporaryFolder() : folder) + "/quartermaster.XXXXXX";
  std::vector<char> own(pattern.begin(), pattern.end());
  own.push_back('\0');
  if (mkdtemp(own.data()) == nullptr) return -errno;
  const std::string name = std::string(own.data()) + "/working copy";
  int fd = ::open(name.c_str(),
                  O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  int error = fd < 0 ? errno : 0;
  if (fd >= 0 && ::unlink(name.c_str()) != 0) {
    // Never a working copy that keeps a name.
    error = errno;
    ::close(fd);
    fd = -1;
  }
  ::rmdir(own.data());
  return fd < 0 ? -error : fd;
}

int workingCopyFile() {
#if QM_HAVE_MEMFD_CREATE
  // In memory, so that a full disk can never refuse a write into it.
  const int memory = memfd_create("quartermaster working copy", MFD_CLOEXEC);
  if (memory >= 0) return memory;
    // A kernel without it (ENOSYS), or one that forbids it: on the disk.
#endif
  return unnamedFile();
}

int flockFile(int fd) {
#if QM_HAVE_FLOCK
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  return errno == EWOULDBLOCK ? -EAGAIN : -errno;
#else
  (void)fd;
  return -ENOSYS;
#endif
}

int classicLockFile(int fd) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (fcntl(fd, F_SETLK, &whole) == 0) return 0;
  return errno == EACCES || errno == EAGAIN ? -EAGAIN : -errno;
}

namespace {

// The file system (not the lock) refuses this kind of lock: another kind
// may still serve. (ENOTSUP and EOPNOTSUPP are one number on Linux only.)
bool kindRefused(int error) {
  return error == EINVAL || error == EOPNOTSUPP || error == ENOTSUP ||
         error == ENOLCK || error == ENOSYS;
}

}  // namespace

Holder lockHolder(int fd) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
#if QM_HAVE_OFD_LOCKS
  // An open file's lock says l_pid -1; a process's lock, its process.
  const bool ofd = fcntl(fd, F_OFD_GETLK, &probe) == 0;
  if (!ofd) {
    probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (fcntl(fd, F_GETLK, &probe) != 0) return Holder::Quartermaster;
  }
#else
  const bool ofd = false;
  if (fcntl(fd, F_GETLK, &probe) != 0) return Holder::Quartermaster;
#endif
  if (probe.l_type == F_RDLCK) return Holder::Reader;
  if (probe.l_type != F_WRLCK) return Holder::Quartermaster;
  const bool whole = probe.l_start == 0 && probe.l_len == 0;
  // Where open files' locks are Quartermaster's, a process's lock is
  // another program's.
  if (!whole || (ofd && probe.l_pid != -1)) return Holder::Program;
  return Holder::Quartermaster;
}

int lockFile(int fd) {
#if QM_HAVE_OFD_LOCKS
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_SETLK, &whole) == 0) return 0;
  if (errno == EACCES || errno == EAGAIN) return -EAGAIN;
  // A kernel older than 3.15 has no such locks.
  if (errno != EINVAL) return -errno;
#endif
  const int rc = flockFile(fd);
  if (rc == 0 || !kindRefused(-rc)) return rc;
  return classicLockFile(fd);
}

int syncToDisk(int fd) {
#if QM_HAVE_FULLFSYNC
  if (fcntl(fd, F_FULLFSYNC) == 0) return 0;
  // A file system that does not take it (some network ones) is synced as
  // it can be.
  if (!kindRefused(errno)) return -errno;
#endif
  return fsync(fd) != 0 ? -errno : 0;
}

}  // namespace qm::platform
