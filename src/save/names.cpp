/*
 * Makes and recognises names by string work alone, touching no file. newFileName and leftBase
 * write and read the same pattern through kNewInfix and kSuffixLength, so changing either constant
 * leaves files named the old way unrecognised.
 */
#include "save/names.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <random>

#include "save/slotname.h"

namespace qm {

namespace {
constexpr const char* kNewInfix = ".qm-new.";
constexpr size_t kSuffixLength = 6;
constexpr const char* kJournalSuffix = ".qm-journal";

bool endsWith(const std::string& name, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
}
}  // namespace

std::string backupName(const std::string& save) { return save + kBackupSuffix; }

std::string newFileName(const std::string& base) {
  static const char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  // Both bounds are inclusive and sizeof counts the closing zero: 63 - 2 = 61, the index of '9'.
  std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
  std::string name = "." + base + kNewInfix;
  for (size_t i = 0; i < kSuffixLength; ++i) name += kLetters[pick(random)];
  return name;
}

bool isSlotName(const std::string& name) {
  for (int n = 1; n <= kSlots; ++n)
    if (strcasecmp(name.c_str(), slotFileName(n).c_str()) == 0) return true;
  return false;
}

namespace {
// The base of a name of the new files' pattern (".BASE.qm-new.XXXXXX",
// without a ".qm-backup" after it), or false.
bool leftBase(const std::string& name, std::string& base) {
  const size_t infix = std::strlen(kNewInfix);
  // Keeps the unsigned subtraction below from wrapping; `at` is then at least 1.
  if (name.size() < 1 + infix + kSuffixLength || name[0] != '.') return false;
  // Counted from the end, so a base may itself contain the infix: .game.sv3.qm-new.Xa81kd has 23
  // characters, at = 23 - 6 - 8 = 9, and the base is the 8 from index 1.
  const size_t at = name.size() - kSuffixLength - infix;
  if (name.compare(at, infix, kNewInfix) != 0) return false;
  for (size_t i = name.size() - kSuffixLength; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  base = name.substr(1, at - 1);
  if (endsWith(base, kBackupSuffix))
    base.resize(base.size() - std::strlen(kBackupSuffix));
  return true;
}
}  // namespace

bool isLeftNewFile(const std::string& name) {
  std::string base;
  return leftBase(name, base) && isSlotName(base);
}

bool isLeftNewFileOf(const std::string& name, const std::string& save) {
  std::string base;
  // Case counts here, unlike in isSlotName.
  return leftBase(name, base) && base == save;
}

std::string leftNewFileSave(const std::string& name) {
  std::string base;
  return leftBase(name, base) ? base : "";
}

bool isOldJournal(const std::string& name) {
  // The bare suffix, with nothing before it, is refused.
  return name.size() > std::strlen(kJournalSuffix) &&
         endsWith(name, kJournalSuffix);
}

}  // namespace qm
