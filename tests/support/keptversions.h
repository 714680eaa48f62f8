// How many versions of a save the program keeps (QM_KEEP_VERSIONS), set for
// as long as the object lives, for tests that run it in this process.
#pragma once

#include <cstdlib>

namespace qm::test {

struct KeptVersions {
  explicit KeptVersions(const char* n) { setenv("QM_KEEP_VERSIONS", n, 1); }
  ~KeptVersions() { unsetenv("QM_KEEP_VERSIONS"); }
  KeptVersions(const KeptVersions&) = delete;
  KeptVersions& operator=(const KeptVersions&) = delete;
};

}  // namespace qm::test
