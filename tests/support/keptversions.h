// How many versions of a save the program keeps (QM_KEEP_VERSIONS), set for
// as long as the object lives, for tests that run it in this process.
#pragma once

#include "system.h"

namespace qm::test {

struct KeptVersions {
  explicit KeptVersions(const char* n) {
    setEnvironment("QM_KEEP_VERSIONS", n);
  }
  ~KeptVersions() { setEnvironment("QM_KEEP_VERSIONS", nullptr); }
  KeptVersions(const KeptVersions&) = delete;
  KeptVersions& operator=(const KeptVersions&) = delete;
};

}  // namespace qm::test
