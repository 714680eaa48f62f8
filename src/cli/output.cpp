// Standard output written through write(2), so that a failure keeps its
// reason; and where the user guide is installed.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cli.h"

#ifndef QM_DOCDIR
#define QM_DOCDIR "share/doc/quartermaster"
#endif
#ifndef QM_FULL_DOCDIR
#define QM_FULL_DOCDIR "/usr/local/share/doc/quartermaster"
#endif

namespace qm::cli {

DescriptorBuffer::DescriptorBuffer(int fd) : fd_(fd) {
  setp(buffer_, buffer_ + sizeof buffer_);
}

// Its own sync: a class derived from it is gone by now.
DescriptorBuffer::~DescriptorBuffer() { DescriptorBuffer::sync(); }

bool DescriptorBuffer::drain() {
  const char* from = pbase();
  const char* const to = pptr();
  while (from < to && error_ == 0) {
    // (At most the buffer's 4096 bytes: unsigned, as Windows' write takes.)
    const auto n = ::write(fd_, from, static_cast<unsigned>(to - from));
    if (n > 0)
      from += n;
    else if (n < 0 && errno != EINTR)
      error_ = errno;
  }
  setp(buffer_, buffer_ + sizeof buffer_);
  return error_ == 0;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof()))
    return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int DescriptorBuffer::sync() { return drain() ? 0 : -1; }

// The Windows build's are in self_windows.cpp.
#ifndef _WIN32
std::vector<std::string> programArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::string guidePath() {
  // Installed, the program is in PREFIX/bin and the guide in PREFIX/DOCDIR,
  // whichever PREFIX it was installed (or packaged) under.
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string path(self, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash >= 4 &&
        path.compare(slash - 4, 4, "/bin") == 0)
      return path.substr(0, slash - 3) + QM_DOCDIR "/korvane.txt";
  }
  // Not installed (a build folder): where make install puts it.
  return QM_FULL_DOCDIR "/korvane.txt";
}
#endif

}  // namespace qm::cli
