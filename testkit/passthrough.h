// A file system that hands every call to the real one. A test's fake
// derives from it and overrides only the calls it changes, so a new call
// of the seam needs no change in every fake.
#pragma once

#include <string>
#include <vector>

#include "save/stream.h"

namespace qm::test {

// Holds no state but a reference to the system's files, and gives back arguments and results
// unaltered, failures included. Descriptors are therefore the real system's: a fake whose open()
// or temporary() invents one must also override the calls that take it. Calls the real system
// makes on itself do not come back to a fake's overrides.
class PassThroughFiles : public FileSystem {
 public:
  int open(const std::string& path, Mode mode) override {
    return real.open(path, mode);
  }
  int temporary() override { return real.temporary(); }
  long pread(int fd, void* b, size_t n, long at) override {
    return real.pread(fd, b, n, at);
  }
  // A fake can shorten a write by handing on a smaller n: with n / 2, a request for 8 bytes
  // reaches the real file as 4.
  long pwrite(int fd, const void* b, size_t n, long at) override {
    return real.pwrite(fd, b, n, at);
  }
  long size(int fd) override { return real.size(fd); }
  int sync(int fd) override { return real.sync(fd); }
  int lock(int fd) override { return real.lock(fd); }
  LockHolder lockHolder(int fd) override { return real.lockHolder(fd); }
  int close(int fd) override { return real.close(fd); }
  int remove(const std::string& p) override { return real.remove(p); }
  int syncFolder(const std::string& f) override { return real.syncFolder(f); }
  // The caller's own vector goes through, so an override can alter the names after the real call.
  int list(const std::string& f, std::vector<std::string>& names) override {
    return real.list(f, names);
  }
  bool named(int fd, const std::string& p) override {
    return real.named(fd, p);
  }
  int status(int fd, Status& st) override { return real.status(fd, st); }
  int lookAt(const std::string& p, bool follow, Status& st) override {
    return real.lookAt(p, follow, st);
  }
  int setOwner(int fd, unsigned owner, unsigned group) override {
    return real.setOwner(fd, owner, group);
  }
  int setMode(int fd, unsigned mode) override { return real.setMode(fd, mode); }
  // Each way of giving a file a name is forwarded separately: overriding rename() leaves
  // exchange(), renameNoReplace() and link() real.
  int rename(const std::string& from, const std::string& to) override {
    return real.rename(from, to);
  }
  int exchange(const std::string& a, const std::string& b) override {
    return real.exchange(a, b);
  }
  int renameNoReplace(const std::string& from, const std::string& to) override {
    return real.renameNoReplace(from, to);
  }
  int link(const std::string& existing, const std::string& name) override {
    return real.link(existing, name);
  }
  int resolve(const std::string& p, std::string& target) override {
    return real.resolve(p, target);
  }
  unsigned user() override { return real.user(); }
  int mayList(const std::string& folder) override {
    return real.mayList(folder);
  }

 protected:
  // Protected, so that an override can still make the real call; not owned.
  FileSystem& real = systemFiles();
};

}  // namespace qm::test
