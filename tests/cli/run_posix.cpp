// The real binary run on POSIX systems (on Windows, run_windows.cpp).
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "run.h"

// Runs the program in a child process and gives back its exit status with the two output streams,
// kept apart; it also runs shell lines and records folder states for before-and-after comparison.
// The parent builds the strings, pipes or pseudo-terminal first, and the child then only connects
// descriptors, enters its folder, drops its rights and calls execve. A setup failure in the parent
// throws, while one in the child shows only as exit status 125, 126 or 127. Runs share nothing but
// the copy of the binary made for nobody.
extern char** environ;

namespace qm::test {

namespace {

constexpr uid_t kNobody = 65534;

// A copy of the binary that the user nobody can run: in a folder of its
// own under the temporary folder, both open to everyone, removed when the
// test program ends.
class ReachableCopy {
 public:
  ReachableCopy() {
    std::string templ =
        std::filesystem::temp_directory_path().string() + "/qm-binary-XXXXXX";
    // mkdtemp writes the final name over the X's in place, so folder_ can be taken from templ only
    // afterwards.
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp");
    folder_ = templ;
    path_ = folder_ + "/quartermaster";
    namespace fs = std::filesystem;
    fs::copy_file(binaryPath(), path_);
    // mkdtemp makes the folder with mode 0700, which nobody could not search; this widens it to
    // 0755.
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read |
                                 fs::perms::group_exec |
                                 fs::perms::others_read |
                                 fs::perms::others_exec);
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec);
  }
  ~ReachableCopy() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the test program.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  ReachableCopy(const ReachableCopy&) = delete;
  ReachableCopy& operator=(const ReachableCopy&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string folder_, path_;
};

const std::string& reachableBinary() {
  // Made at the first call, so runs that never ask for nobody copy nothing.
  static const ReachableCopy copy;
  return copy.path();
}

}  // namespace

bool canBecomeNobody() {
  if (geteuid() != 0) return false;
  // Tried in a child because root cannot be regained after setuid: the test program itself has to
  // stay root.
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // The groups go first and the user last, since after setuid the process may no longer change
    // its groups.
    const bool became = setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 &&
                        setuid(kNobody) == 0 && geteuid() == kNobody;
    // _exit skips static destructors; with exit() the child would delete the ReachableCopy folder
    // its parent still uses.
    _exit(became ? 0 : 1);
  }
  int st = 0;
  if (waitpid(pid, &st, 0) != pid) return false;
  return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

Ran runBinary(const std::vector<std::string>& args, const How& how) {
  // Everything the child needs is made before the fork.
  std::vector<std::string> argvText = {how.asNobody          ? reachableBinary()
                                       : how.program.empty() ? binaryPath()
                                                             : how.program};
  argvText.insert(argvText.end(), args.begin(), args.end());
  // These pointers lead into the strings of argvText, so that vector must be complete by now:
  // growing it later could leave them dangling. The same holds for envp and envText.
  std::vector<char*> argv;
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // The "=" is part of the match, so TERMINFO= and the like stay.
    if (how.detached && entry.rfind("TERM=", 0) == 0) continue;
    envText.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out[2], err[2];
  if (pipe(err) != 0) throw std::runtime_error("pipe");
  if (how.pty) {
    // out[0] is the controlling side and out[1] the terminal the child sees. O_NOCTTY keeps either
    // from becoming the test program's own controlling terminal. Standard error stays a pipe.
    out[0] = posix_openpt(O_RDWR | O_NOCTTY);
    if (out[0] < 0 || grantpt(out[0]) != 0 || unlockpt(out[0]) != 0)
      throw std::runtime_error("posix_openpt");
    out[1] = open(ptsname(out[0]), O_RDWR | O_NOCTTY);
    if (out[1] < 0) throw std::runtime_error("open pty");
  } else if (!how.out.empty()) {
    // The file takes the output; the pipe's read end only sees its end.
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    // Without O_CREAT or O_TRUNC the file must exist already, and writing starts over its old
    // bytes.
    const int file = open(how.out.c_str(), O_WRONLY | O_CLOEXEC);
    if (file < 0) throw std::runtime_error("open " + how.out);
    close(out[1]);
    out[1] = file;
  } else if (pipe(out) != 0) {
    throw std::runtime_error("pipe");
  }
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    // A new session has no controlling terminal, so the program cannot reach one through /dev/tty.
    if (how.detached) setsid();
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    // Done before the rights are dropped, so the folder is entered with the caller's. A relative
    // program path is looked up from here.
    if (!how.cwd.empty() && chdir(how.cwd.c_str()) != 0) _exit(126);
    if (how.asNobody) {
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 ||
          setuid(kNobody) != 0)
        _exit(125);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // While the parent held a write end, the reads below would never see the end of the stream.
  close(out[1]);
  close(err[1]);
  Ran r;
  // Both streams are polled together: reading one to its end first could leave the child blocked
  // on the other's full pipe.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&r.out, &r.err};
  int reading = 2;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (reading > 0 && std::chrono::steady_clock::now() < deadline) {
    // The 200 ms limit lets the deadline be checked even when the child writes nothing.
    if (poll(fds, 2, 200) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // Any event counts, not just POLLIN: a closed stream may report only POLLHUP, and the read
      // then finds its end.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<size_t>(n));
      } else {
        // End of file (a pseudo-terminal says EIO once the child is gone).
        close(fds[i].fd);
        fds[i].fd = -1;
        --reading;
      }
    }
  }
  for (pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  int st = 0;
  // A stream still open means the deadline passed or poll failed; without the kill, waitpid could
  // wait forever.
  if (reading > 0) kill(pid, SIGKILL);
  waitpid(pid, &st, 0);
  if (reading > 0) return r;  // status stays -1
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

namespace {

EntryState stateOf(const std::string& path) {
  struct stat st;
  // lstat describes a link itself, not what it leads to.
  if (lstat(path.c_str(), &st) != 0) throw std::runtime_error("lstat " + path);
  EntryState e;
  e.mode = st.st_mode;
  e.size = st.st_size;
  e.mtime = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  // A chmod moves this time too, and it cannot be set back as mtime can.
  e.ctime = int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
  // Other kinds are not opened, as reading a FIFO could block. For an unreadable file the bytes
  // stay empty.
  if (S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0)
    e.bytes = build::readFile(path);
  return e;
}

}  // namespace

FolderState snapshot(const std::string& folder) {
  FolderState s;
  s.self = stateOf(folder);
  // One level deep: a subfolder counts by its own state, not its contents.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    s.entries[entry.path().filename().string()] =
        stateOf(entry.path().string());
  return s;
}

Ran shell(const std::string& folder, const std::string& command) {
  // The shell function lets the command call the program by its bare name.
  const std::string script = "cd '" + folder + "' && quartermaster() { '" +
                             binaryPath() + "' \"$@\"; } && " + command +
                             " 2>&1; echo \"status $?\"";
  Ran r;
  FILE* pipe = popen(script.c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    r.out.append(buffer, n);
  pclose(pipe);
  // The last match is the echo's, even if the command printed "status " itself. For "ok\nstatus
  // 2\n" it is at 3, the number is read from 10, and "ok\n" remains.
  const size_t last = r.out.rfind("status ");
  if (last == std::string::npos) return r;
  r.status = std::atoi(r.out.c_str() + last + 7);
  r.out.erase(last);
  return r;
}

}  // namespace qm::test
