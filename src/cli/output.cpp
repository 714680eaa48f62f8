// Standard output written through write(2), so that a failure keeps its
// reason.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace qm::cli {

DescriptorBuffer::DescriptorBuffer(int fd) : fd_(fd) {
  setp(buffer_, buffer_ + sizeof buffer_);
}

// Its own sync: a class derived from it is gone by now.
DescriptorBuffer::~DescriptorBuffer() { DescriptorBuffer::sync(); }

// What is left of a character cut short stays at the buffer's start.
bool DescriptorBuffer::drain(bool last) {
  const char* from = pbase();
  const char* const to = pptr();
  while (from < to && error_ == 0) {
    const long n = writeText(fd_, from, static_cast<size_t>(to - from), last);
    if (n > 0)
      from += n;
    else if (n == 0)
      break;
    else if (errno != EINTR)
      error_ = errno;
  }
  const auto left = error_ == 0 ? to - from : 0;
  std::memmove(buffer_, from, static_cast<size_t>(left));
  setp(buffer_, buffer_ + sizeof buffer_);
  pbump(static_cast<int>(left));
  return error_ == 0;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
  if (!drain(false)) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof()))
    return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int DescriptorBuffer::sync() { return drain(true) ? 0 : -1; }

}  // namespace qm::cli
