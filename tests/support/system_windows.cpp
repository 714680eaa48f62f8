// The tests' system calls on Windows.
#include <cstdlib>

#include "system.h"

namespace qm::test {

// Windows' C library sets the environment its own way; an empty value
// removes the variable.
void setEnvironment(const char* name, const char* value) {
  _putenv_s(name, value != nullptr ? value : "");
}

bool systemHasFileModes() { return false; }

AsOrdinaryUser::AsOrdinaryUser() : ok_(false) {}

AsOrdinaryUser::~AsOrdinaryUser() = default;

}  // namespace qm::test
