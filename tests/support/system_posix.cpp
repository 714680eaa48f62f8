// The tests' system calls on POSIX systems.
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>

#include "system.h"

namespace qm::test {

// Changes here hold for the whole process: its environment, and the effective user and group an
// AsOrdinaryUser swaps while it lives.
void setEnvironment(const char* name, const char* value) {
  if (value != nullptr)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

bool systemHasFileModes() { return true; }

AsOrdinaryUser::AsOrdinaryUser() {
  if (geteuid() != 0) return;
  constexpr uid_t kNobody = 65534;
  // The group goes first: once the effective user is no longer root, this setegid would be
  // refused.
  if (setegid(kNobody) == 0) {
    if (seteuid(kNobody) == 0) {
      switched_ = true;
      return;
    }
    [[maybe_unused]] int back = setegid(0);
  }
  ok_ = false;
}

AsOrdinaryUser::~AsOrdinaryUser() {
  if (!switched_) return;
  // The user comes back first, so the group is restored with root's rights.
  [[maybe_unused]] int u = seteuid(0);
  [[maybe_unused]] int g = setegid(0);
}

}  // namespace qm::test
