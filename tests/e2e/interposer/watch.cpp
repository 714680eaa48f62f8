// Loaded into the real program (LD_PRELOAD) by the end-to-end tests: every
// call that changes a file in one folder (a file made, written, synced, its
// owner or mode changed, a name linked, renamed or deleted, the folder
// synced) is logged, one line each, and the program can be killed with
// SIGKILL just before or just after the nth of them.
//
//   QM_WATCH_FOLDER  the folder watched (absolute)
//   QM_WATCH_LOG     the log, appended to: "<call> <name>[ <name>]" with the
//                    names relative to the folder ("." for the folder)
//   QM_WATCH_KILL    n: kill at the nth call logged (from 1)
//   QM_WATCH_AFTER   set: kill after that call, not before it
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <type_traits>

namespace {

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

long counted = 0;

// The name relative to the watched folder, or "" when outside it.
std::string inFolder(std::string path) {
  const char* folder = getenv("QM_WATCH_FOLDER");
  if (!folder || path.empty()) return "";
  if (path[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return "";
    path = std::string(cwd) + "/" + path;
  }
  for (size_t at; (at = path.find("/./")) != std::string::npos;)
    path.erase(at, 2);
  if (path.size() >= 2 && path.compare(path.size() - 2, 2, "/.") == 0)
    path.resize(path.size() - 2);
  const std::string f = folder;
  if (path == f) return ".";
  if (path.compare(0, f.size() + 1, f + "/") == 0)
    return path.substr(f.size() + 1);
  return "";
}

std::string ofFd(int fd) {
  char link[64], target[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return "";
  target[n] = 0;
  return inFolder(target);
}

// Logs the call when it concerns the folder; returns whether it does, and
// kills the program first when this is the call to die before.
bool before(const char* call, const std::string& a, const std::string& b = "") {
  if (a.empty()) return false;
  ++counted;
  if (const char* log = getenv("QM_WATCH_LOG")) {
    const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      std::string line = std::string(call) + " " + a;
      if (!b.empty()) line += " " + b;
      line += "\n";
      if (write(fd, line.data(), line.size()) < 0) {
      }
      close(fd);
    }
  }
  const char* kill = getenv("QM_WATCH_KILL");
  if (kill && atol(kill) == counted && !getenv("QM_WATCH_AFTER"))
    raise(SIGKILL);
  return true;
}

void after(bool logged) {
  const char* kill = getenv("QM_WATCH_KILL");
  if (logged && kill && atol(kill) == counted && getenv("QM_WATCH_AFTER"))
    raise(SIGKILL);
}

// The real call, made once before() has logged it (or not), then after().
template <typename R, typename... A>
R watched(R (*next)(A...), bool logged, std::type_identity_t<A>... args) {
  const R rc = next(args...);
  after(logged);
  return rc;
}

int openWith(const char* name, const char* path, int flags, mode_t mode) {
  using Open = int (*)(const char*, int, ...);
  static Open next = real<Open>(name);
  if (!(flags & O_CREAT)) return next(path, flags, mode);
  const bool logged = before("create", inFolder(path));
  const int rc = next(path, flags, mode);
  after(logged);
  return rc;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & O_CREAT) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  return openWith("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & O_CREAT) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  return openWith("open64", path, flags, mode);
}

ssize_t pwrite(int fd, const void* buffer, size_t n, off_t at) {
  static auto next =
      real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  return watched(next, before("pwrite", ofFd(fd)), fd, buffer, n, at);
}

ssize_t pwrite64(int fd, const void* buffer, size_t n, off_t at) {
  static auto next =
      real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
  return watched(next, before("pwrite", ofFd(fd)), fd, buffer, n, at);
}

int fsync(int fd) {
  static auto next = real<int (*)(int)>("fsync");
  return watched(next, before("fsync", ofFd(fd)), fd);
}

int fdatasync(int fd) {
  static auto next = real<int (*)(int)>("fdatasync");
  return watched(next, before("fdatasync", ofFd(fd)), fd);
}

int fchown(int fd, uid_t owner, gid_t group) {
  static auto next = real<int (*)(int, uid_t, gid_t)>("fchown");
  return watched(next, before("fchown", ofFd(fd)), fd, owner, group);
}

int fchmod(int fd, mode_t mode) {
  static auto next = real<int (*)(int, mode_t)>("fchmod");
  return watched(next, before("fchmod", ofFd(fd)), fd, mode);
}

int rename(const char* from, const char* to) {
  static auto next = real<int (*)(const char*, const char*)>("rename");
  return watched(next, before("rename", inFolder(from), inFolder(to)), from,
                 to);
}

// The save-back's exchanging rename (renameat2 with RENAME_EXCHANGE), and
// any other renameat2.
int renameat2(int fromFd, const char* from, int toFd, const char* to,
              unsigned flags) {
  static auto next =
      real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  return watched(next,
                 before((flags & RENAME_EXCHANGE) != 0 ? "exchange" : "rename",
                        inFolder(from), inFolder(to)),
                 fromFd, from, toFd, to, flags);
}

int linkat(int fromFd, const char* from, int toFd, const char* to, int flags) {
  static auto next =
      real<int (*)(int, const char*, int, const char*, int)>("linkat");
  return watched(next, before("link", inFolder(from), inFolder(to)), fromFd,
                 from, toFd, to, flags);
}

int unlink(const char* path) {
  static auto next = real<int (*)(const char*)>("unlink");
  return watched(next, before("unlink", inFolder(path)), path);
}

int ftruncate(int fd, off_t length) {
  static auto next = real<int (*)(int, off_t)>("ftruncate");
  return watched(next, before("ftruncate", ofFd(fd)), fd, length);
}

}  // extern "C"
