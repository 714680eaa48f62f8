// Where the program is and where its user guide is, on POSIX systems
// (the Windows build's are in self_windows.cpp).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli.h"

#if QM_HAVE_NS_EXECUTABLE_PATH
#include <mach-o/dyld.h>
#endif

#ifndef QM_DOCDIR
#define QM_DOCDIR "share/doc/quartermaster"
#endif
#ifndef QM_FULL_DOCDIR
#define QM_FULL_DOCDIR "/usr/local/share/doc/quartermaster"
#endif

namespace qm::cli {

std::string argumentHint(const std::string& /*arg*/) { return {}; }

long writeText(int fd, const char* bytes, size_t n, bool /*last*/) {
  return static_cast<long>(::write(fd, bytes, n));
}

std::vector<std::string> programArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::string findProgram(const std::string& name, const char* path) {
  auto resolved = [](const std::string& file) {
    char real[PATH_MAX];
    return realpath(file.c_str(), real) != nullptr ? std::string(real)
                                                   : std::string();
  };
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return resolved(name);
  // As the shell looked for it: each folder of PATH in turn, an empty one
  // the current folder; without PATH, the system's default.
  std::string folders;
  if (path != nullptr) {
    folders = path;
  } else {
    folders.resize(confstr(_CS_PATH, nullptr, 0));
    if (!folders.empty())
      folders.resize(confstr(_CS_PATH, folders.data(), folders.size()) - 1);
  }
  for (size_t start = 0;;) {
    const size_t end = folders.find(':', start);
    const std::string folder = folders.substr(start, end - start);
    const std::string file = (folder.empty() ? "." : folder) + "/" + name;
    struct stat st;
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(file.c_str(), X_OK) == 0)
      return resolved(file);
    if (end == std::string::npos) return {};
    start = end + 1;
  }
}

std::string programFile(const std::string& argv0) {
#if QM_HAVE_PROC_SELF_EXE
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) return std::string(self, static_cast<size_t>(n));
#endif
#if QM_HAVE_NS_EXECUTABLE_PATH
  char named[PATH_MAX];
  uint32_t size = sizeof named;
  char resolved[PATH_MAX];
  if (_NSGetExecutablePath(named, &size) == 0 &&
      realpath(named, resolved) != nullptr)
    return resolved;
#endif
  return findProgram(argv0, std::getenv("PATH"));
}

std::string guideBeside(const std::string& program) {
  // Installed, the program is in PREFIX/bin and the guide in PREFIX/DOCDIR,
  // whichever PREFIX it was installed (or packaged) under.
  const size_t slash = program.rfind('/');
  if (slash != std::string::npos && slash >= 4 &&
      program.compare(slash - 4, 4, "/bin") == 0)
    return program.substr(0, slash - 3) + QM_DOCDIR "/korvane.txt";
  // Not installed (a build folder): where make install puts it.
  return QM_FULL_DOCDIR "/korvane.txt";
}

std::string guidePath(const std::string& argv0) {
  return guideBeside(programFile(argv0));
}

std::string furtherHelp(const std::string& argv0) {
  return "The user guide: " + guidePath(argv0) +
         "\nThe manual: man quartermaster\n";
}

}  // namespace qm::cli
