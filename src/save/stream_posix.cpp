// The POSIX file system under the streams (the Windows one is
// stream_windows.cpp).
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "save/platform.h"
#include "save/stream.h"

namespace qm {

namespace {

// Holds no state, so one object serves every Files. Each override hands a failed call's errno back
// negated, as the base class asks, and reads it before another call can change it.
class PosixFiles final : public FileSystem {
 public:
  int open(const std::string& path, Mode mode) override {
    // Whatever a name was found to be, the open is checked on the file it
    // opened (fstat, below): a FIFO or device switched in between never
    // blocks the open (O_NONBLOCK), never becomes the controlling terminal
    // (O_NOCTTY), and is never read.
    int flags = O_CLOEXEC | O_NOCTTY;
    // O_NOFOLLOW in the two Own modes looks only at the last part of the path: a link there fails
    // with ELOOP, while folders on the way may still be links.
    if (mode == Mode::Read) flags |= O_RDONLY | O_NONBLOCK;
    if (mode == Mode::Update) flags |= O_RDWR | O_NONBLOCK;
    if (mode == Mode::UpdateOwn) flags |= O_RDWR | O_NONBLOCK | O_NOFOLLOW;
    if (mode == Mode::ReadOwn) flags |= O_RDONLY | O_NONBLOCK | O_NOFOLLOW;
    // O_CREAT with O_EXCL makes the check for the name and the making of the file one step, so no
    // other program can slip a file in between. The 0600 below matters only in this mode, and the
    // umask can only narrow it.
    if (mode == Mode::CreateNew)
      flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) return -errno;
    struct stat st;
    int error = fstat(fd, &st) != 0 ? errno : 0;
    // A folder can be opened with O_RDONLY, so a successful open alone does not prove a regular
    // file.
    if (error == 0 && !S_ISREG(st.st_mode)) error = EINVAL;
    // O_NONBLOCK was wanted for the open alone. It is taken off only once the file is known to be
    // regular.
    if (error == 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
      error = errno;
    if (error != 0) {
      ::close(fd);
      return -error;
    }
    return fd;
  }
  int temporary() override { return platform::workingCopyFile(); }
  // Does not use or move the descriptor's own offset. The count may be smaller than n, and 0 means
  // the end of the file; Stream::get loops over both.
  long pread(int fd, void* buffer, size_t n, long at) override {
    const ssize_t got = ::pread(fd, buffer, n, at);
    return got < 0 ? -errno : got;
  }
  long pwrite(int fd, const void* buffer, size_t n, long at) override {
    const ssize_t put = ::pwrite(fd, buffer, n, at);
    return put < 0 ? -errno : put;
  }
  long size(int fd) override {
    struct stat st;
    return fstat(fd, &st) != 0 ? -errno : st.st_size;
  }
  // The order matters: pages not yet written cannot be dropped, so the sync comes first.
  // posix_fadvise returns its error number directly and does not set errno, so the result itself
  // is negated.
  int sync(int fd) override {
    if (const int rc = platform::syncToDisk(fd); rc < 0) return rc;
#if QM_HAVE_POSIX_FADVISE
    // Once the pages are on the disk they are clean, and dropping them
    // makes the next read fetch the bytes from the disk itself. (Without
    // posix_fadvise, as on macOS, the read-back may read them.)
    return -posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
#else
    return 0;
#endif
  }
  int lock(int fd) override { return platform::lockFile(fd); }
  LockHolder lockHolder(int fd) override {
    switch (platform::lockHolder(fd)) {
      case platform::Holder::Reader:
        return LockHolder::Reader;
      case platform::Holder::Program:
        return LockHolder::Program;
      // Whatever else the platform answers is counted as a Quartermaster, like the base class's
      // default.
      default:
        return LockHolder::Quartermaster;
    }
  }
  int close(int fd) override { return ::close(fd) != 0 ? -errno : 0; }
  int remove(const std::string& path) override {
    // Takes away the name only: a stream that has the file open can still read and write it until
    // it is closed.
    return ::unlink(path.c_str()) != 0 ? -errno : 0;
  }
  int syncFolder(const std::string& folder) override {
    // A folder's entries are synced through a descriptor of the folder itself, and syncing a file
    // does not promise that its name is on the disk. O_DIRECTORY makes anything but a folder fail.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -errno;
    const int rc = platform::syncToDisk(fd);
    ::close(fd);
    return rc;
  }
  // Appends to names without clearing it, and names read before a failure stay there. The order is
  // whatever the folder gives; Files::list sorts afterwards.
  int list(const std::string& folder,
           std::vector<std::string>& names) override {
    DIR* d = opendir(folder.c_str());
    if (!d) return -errno;
    // readdir returns null both at the end and on failure, and only errno tells the two apart.
    errno = 0;
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    const int error = errno;
    closedir(d);
    return -error;
  }
  bool named(int fd, const std::string& path) override {
    struct stat held, now;
    // A name that is gone, or a link that leads nowhere, makes stat fail and so counts as not
    // naming the file.
    if (fstat(fd, &held) != 0 || ::stat(path.c_str(), &now) != 0) return false;
    // Both numbers are needed, since an inode number is unique only within one file system.
    return held.st_dev == now.st_dev && held.st_ino == now.st_ino;
  }
  int status(int fd, Status& st) override {
    struct stat s;
    if (fstat(fd, &s) != 0) return -errno;
    st = from(s);
    return 0;
  }
  int lookAt(const std::string& path, bool followLinks, Status& st) override {
    struct stat s;
    const int r =
        followLinks ? ::stat(path.c_str(), &s) : ::lstat(path.c_str(), &s);
    if (r != 0) return -errno;
    st = from(s);
    return 0;
  }
  int setOwner(int fd, unsigned owner, unsigned group) override {
    // Works on the open file, so a name changed meanwhile cannot lead it to another one. Changing
    // the owner can clear the set-user-ID and set-group-ID bits, so a mode that has them must be
    // set afterwards.
    return fchown(fd, owner, group) != 0 ? -errno : 0;
  }
  int setMode(int fd, unsigned mode) override {
    return fchmod(fd, static_cast<mode_t>(mode)) != 0 ? -errno : 0;
  }
  int rename(const std::string& from, const std::string& to) override {
    // An existing `to` is replaced. Both names must be on one file system, or it fails with EXDEV;
    // if both already name the same file, it succeeds and leaves both.
    return ::rename(from.c_str(), to.c_str()) != 0 ? -errno : 0;
  }
#ifdef QM_HAVE_RENAME_EXCHANGE
  // Both names must exist. Where neither macro is defined the class has no override, and the base
  // class's -ENOSYS stands.
  int exchange(const std::string& a, const std::string& b) override {
    return renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(),
                     RENAME_EXCHANGE) != 0
               ? -errno
               : 0;
  }
#elif defined(QM_HAVE_RENAMEX_SWAP)
  int exchange(const std::string& a, const std::string& b) override {
    return renamex_np(a.c_str(), b.c_str(), RENAME_SWAP) != 0 ? -errno : 0;
  }
#endif
#ifdef QM_HAVE_RENAME_EXCHANGE
  int renameNoReplace(const std::string& from, const std::string& to) override {
    return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(),
                     RENAME_NOREPLACE) != 0
               ? -errno
               : 0;
  }
#elif defined(QM_HAVE_RENAMEX_SWAP)
  int renameNoReplace(const std::string& from, const std::string& to) override {
    return renamex_np(from.c_str(), to.c_str(), RENAME_EXCL) != 0 ? -errno : 0;
  }
#endif
  int link(const std::string& existing, const std::string& name) override {
    // linkat without AT_SYMLINK_FOLLOW: a name that is a link is never
    // followed (the save-back hands it the file a link leads to).
    return linkat(AT_FDCWD, existing.c_str(), AT_FDCWD, name.c_str(), 0) != 0
               ? -errno
               : 0;
  }
  int resolve(const std::string& path, std::string& target) override {
    char resolved[PATH_MAX];
    // Every part of the path must exist, or realpath fails and target is left untouched.
    if (!realpath(path.c_str(), resolved)) return -errno;
    target = resolved;
    return 0;
  }
  unsigned user() override { return geteuid(); }

 private:
  static Status from(const struct stat& s) {
    Status st;
    // Link can only come from lstat, because stat and fstat describe the file a link leads to.
    // FIFOs, devices and sockets end up as Other.
    st.type = S_ISREG(s.st_mode)   ? Type::Regular
              : S_ISDIR(s.st_mode) ? Type::Folder
              : S_ISLNK(s.st_mode) ? Type::Link
                                   : Type::Other;
    // Drops the bits for the file's type: 0100644, a regular file, becomes 0644.
    st.mode = s.st_mode & 07777;
    st.owner = s.st_uid;
    st.group = s.st_gid;
    st.links = static_cast<unsigned long>(s.st_nlink);
    st.size = static_cast<long long>(s.st_size);
    st.device = static_cast<unsigned long>(s.st_dev);
    st.inode = static_cast<unsigned long>(s.st_ino);
    st.modified = static_cast<long long>(s.st_mtime);
    return st;
  }
};

}  // namespace

int FileSystem::mayList(const std::string& folder) {
  // Reading the folder gives its names, searching it gives access to the files behind them; both
  // are asked for at once, so lacking either one fails.
  return access(folder.c_str(), R_OK | X_OK) != 0 ? -errno : 0;
}

FileSystem& systemFiles() {
  // Made at the first call and kept until the program ends, so the reference that Files holds by
  // default stays valid.
  static PosixFiles posix;
  return posix;
}

bool absoluteName(const std::string& name) {
  // The empty name is tested first and counts as relative, so Files::path turns it into the folder
  // with a slash after it.
  return !name.empty() && name[0] == '/';
}

// The text is copied into a string at once, since a later strerror may overwrite it.
std::string systemErrorText(int error) { return std::strerror(error); }

}  // namespace qm
