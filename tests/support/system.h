// What the tests need of the system they run on, in one file per system
// (system_posix.cpp, system_windows.cpp).
#pragma once

namespace qm::test {

// Sets a variable of this process's environment; nullptr removes it.
void setEnvironment(const char* name, const char* value);

// Whether a file has permission bits the program sets (POSIX), rather than
// only a read-only attribute (Windows, whose new files have the save's
// mode already).
bool systemHasFileModes();

// File modes do not bind root. Run as root, the tests that need them take
// an ordinary user's identity for as long as this lives (the real user
// stays root, so it can be given back); ok() is false when that cannot be
// done and the test is to be skipped. Windows has no such identities: the
// tests that need one skip.
class AsOrdinaryUser {
 public:
  AsOrdinaryUser();
  ~AsOrdinaryUser();
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = true;
  bool switched_ = false;
};

}  // namespace qm::test
