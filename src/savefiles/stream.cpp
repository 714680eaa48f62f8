/*
 * Opens files of one folder as buffered streams and turns failures into StreamError. Files opens a
 * descriptor, wraps it in a FILE and hands that to a Stream, which owns it and closes it. Each
 * stream operation first asks the fault hook, through counters kept per stream, and only then
 * touches the FILE. A Stream keeps a reference to its Files for the hook and the folder path, so
 * the Files must outlive it.
 */
#include "savefiles/stream.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace qm {

const char* opName(FileOp op) {
  switch (op) {
    case FileOp::Open:
      return "open";
    case FileOp::Temporary:
      return "create";
    case FileOp::Seek:
      return "seek";
    case FileOp::Tell:
      return "tell";
    case FileOp::Read:
      return "read";
    case FileOp::Write:
      return "write";
    case FileOp::Flush:
      return "flush";
    case FileOp::Sync:
      return "sync";
    case FileOp::Close:
      return "close";
  }
  return "use";
}

std::string StreamError::reason() const {
  if (error == 0) return "unexpected end of file";
  return std::strerror(error);
}

Fault Files::ask(FileOp op, const std::string& name, int count) {
  // The hook is optional: with none set, nothing is made to fail.
  return fault ? fault(op, name, count) : Fault::None;
}

std::string Files::path(const std::string& name) const {
  return folder_ + "/" + name;
}

std::string Files::findName(const std::string& name) const {
  struct stat st;
  // lstat, so a symbolic link counts as found even when it leads nowhere.
  if (lstat(path(name).c_str(), &st) == 0) return name;
  std::vector<std::string> found;
  if (DIR* d = opendir(folder_.c_str())) {
    while (dirent* e = readdir(d))
      if (strcasecmp(e->d_name, name.c_str()) == 0) found.push_back(e->d_name);
    closedir(d);
  }
  if (found.empty()) return "";
  // readdir gives no fixed order; sorting makes the choice repeatable, "GAME.SV1" before
  // "Game.sv1".
  std::sort(found.begin(), found.end());
  return found.front();
}

EntryKind Files::kind(const std::string& name) const {
  struct stat st;
  if (name.empty() || lstat(path(name).c_str(), &st) != 0)
    return EntryKind::Missing;
  // The name exists but cannot be followed, such as a dangling link: Other, not Missing.
  if (stat(path(name).c_str(), &st) != 0) return EntryKind::Other;
  return S_ISREG(st.st_mode) ? EntryKind::Regular : EntryKind::Other;
}

StreamPtr Files::open(const std::string& name, const char* mode) {
  if (ask(FileOp::Open, name, opens_[name]++) != Fault::None)
    throw StreamError{FileOp::Open, name, EIO};
  // "rb" opens read-only, "r+b" for both. Without O_CREAT, a missing file is an error and is never
  // created.
  bool update = std::strchr(mode, '+') != nullptr;
  // O_NONBLOCK so that a FIFO in a slot's place never blocks the open.
  int fd = ::open(path(name).c_str(),
                  (update ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw StreamError{FileOp::Open, name, errno};
  struct stat st;
  // The check is made on the open descriptor, so the file cannot be swapped between check and use.
  int statError = fstat(fd, &st) != 0 ? errno : 0;
  if (statError == 0 && !S_ISREG(st.st_mode)) statError = EINVAL;
  if (statError != 0) {
    ::close(fd);
    throw StreamError{FileOp::Open, name, statError};
  }
  // Only the open needed O_NONBLOCK; it is cleared before stdio takes over the descriptor.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = fdopen(fd, mode);
  if (!f) {
    // Saved first, since close may overwrite errno.
    int e = errno;
    ::close(fd);
    throw StreamError{FileOp::Open, name, e};
  }
  return StreamPtr(new Stream(*this, f, name));
}

StreamPtr Files::temporary() {
  const char* name = "the working copy";
  if (ask(FileOp::Temporary, name, opens_[name]++) != Fault::None)
    throw StreamError{FileOp::Temporary, name, EIO};
  // In memory, so that a full disk can never refuse a write into it; on a
  // system without memfd_create, an unnamed file in the temporary folder.
  std::FILE* f = nullptr;
  int fd = memfd_create("quartermaster working copy", MFD_CLOEXEC);
  if (fd >= 0) {
    f = fdopen(fd, "w+b");
    if (!f) {
      int e = errno;
      ::close(fd);
      throw StreamError{FileOp::Temporary, name, e};
    }
  } else {
    f = std::tmpfile();
    if (!f) throw StreamError{FileOp::Temporary, name, errno};
  }
  return StreamPtr(new Stream(*this, f, name));
}

Stream::~Stream() {
  if (f_) std::fclose(f_);
}

Fault Stream::ask(FileOp op) {
  // Indexed by the FileOp's value: counts_ needs an entry for each enumerator, so a new one means
  // a larger array.
  int& n = counts_[static_cast<int>(op)];
  return files_.ask(op, name_, n++);
}

void Stream::fail(FileOp op, int error) { throw StreamError{op, name_, error}; }

void Stream::seek(long offset, int whence) {
  if (ask(FileOp::Seek) != Fault::None) fail(FileOp::Seek, EIO);
  // A seek first writes out what is still buffered; when that fails, it is
  // the write that failed, and it is reported as one.
  if (std::fflush(f_) != 0) fail(FileOp::Write, errno);
  if (std::fseek(f_, offset, whence) != 0) fail(FileOp::Seek, errno);
}

long Stream::tell() {
  if (ask(FileOp::Tell) != Fault::None) fail(FileOp::Tell, EIO);
  long p = std::ftell(f_);
  if (p < 0) fail(FileOp::Tell, errno);
  return p;
}

uint8_t Stream::get() {
  uint8_t b;
  get(&b, 1);
  return b;
}

void Stream::get(void* buffer, size_t n) {
  Fault f = ask(FileOp::Read);
  if (f == Fault::Fail) fail(FileOp::Read, EIO);
  if (f == Fault::Short) fail(FileOp::Read, 0);
  // Cleared so that a stale errno is not blamed on this read. A short read without a stream error
  // is the end of the file, reported as error 0, which reason() words as such.
  errno = 0;
  if (std::fread(buffer, 1, n, f_) != n)
    fail(FileOp::Read, std::ferror(f_) ? (errno ? errno : EIO) : 0);
}

void Stream::put(uint8_t b) { put(&b, 1); }

void Stream::put(const void* buffer, size_t n) {
  Fault f = ask(FileOp::Write);
  if (f == Fault::Fail) fail(FileOp::Write, EIO);
  if (f == Fault::Short) {
    // Half of it reaches the file, then the disk is full.
    if (n > 1) std::fwrite(buffer, 1, n / 2, f_);
    fail(FileOp::Write, ENOSPC);
  }
  errno = 0;
  if (std::fwrite(buffer, 1, n, f_) != n)
    fail(FileOp::Write, errno ? errno : EIO);
}

void Stream::flush() {
  if (ask(FileOp::Flush) != Fault::None) fail(FileOp::Flush, EIO);
  if (std::fflush(f_) != 0) fail(FileOp::Flush, errno);
}

void Stream::sync() {
  if (ask(FileOp::Sync) != Fault::None) fail(FileOp::Sync, EIO);
  // fsync sees only what the kernel has, so stdio's buffer must go first.
  if (std::fflush(f_) != 0) fail(FileOp::Sync, errno);
  if (fsync(fileno(f_)) != 0) fail(FileOp::Sync, errno);
}

void Stream::close() {
  std::FILE* f = f_;
  // Cleared before anything can throw, so the destructor never closes the FILE twice. An injected
  // fault still closes it, and is thrown afterwards.
  f_ = nullptr;
  bool failed = ask(FileOp::Close) != Fault::None;
  int rc = std::fclose(f);
  if (failed) fail(FileOp::Close, EIO);
  if (rc != 0) fail(FileOp::Close, errno);
}

bool Stream::stillNamed() const {
  struct stat held, named;
  if (!f_ || fstat(fileno(f_), &held) != 0) return false;
  if (stat(files_.path(name_).c_str(), &named) != 0) return false;
  // Device and inode together identify a file; a new file renamed over the name has another inode.
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Leaves the position at the end: seek back before reading.
long Stream::length() {
  seek(0, SEEK_END);
  return tell();
}

}  // namespace qm
