// How many versions of a save the program keeps (QM_KEEP_VERSIONS), set for
// as long as the object lives, for tests that run it in this process.
#pragma once

#include <cstdlib>

namespace qm::test {

struct KeptVersions {
#ifdef _WIN32  // Windows' C library sets the environment its own way
  explicit KeptVersions(const char* n) { _putenv_s("QM_KEEP_VERSIONS", n); }
  ~KeptVersions() { _putenv_s("QM_KEEP_VERSIONS", ""); }
#else
  explicit KeptVersions(const char* n) { setenv("QM_KEEP_VERSIONS", n, 1); }
  ~KeptVersions() { unsetenv("QM_KEEP_VERSIONS"); }
#endif
  KeptVersions(const KeptVersions&) = delete;
  KeptVersions& operator=(const KeptVersions&) = delete;
};

}  // namespace qm::test
