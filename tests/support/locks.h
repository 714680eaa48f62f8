// The save's lock as a system with only the process's locks (classic fcntl)
// has it, and a look from another process at whether a save is held.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "passthrough.h"
#include "save/platform.h"

namespace qm::test {

// The real file system, but for its lock: the process's (classic fcntl),
// which goes when any descriptor of the file in the process is closed.
class ClassicLocks final : public PassThroughFiles {
 public:
  int lock(int fd) override { return platform::classicLockFile(fd); }
};

// Whether another process may take a classic lock on `path` now: false
// while this one holds it (either kind of fcntl lock keeps it out).
inline bool anotherProcessCanLock(const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    const int fd = ::open(path.c_str(), O_RDWR);
    _exit(fd >= 0 && platform::classicLockFile(fd) == 0 ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return true;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace qm::test
