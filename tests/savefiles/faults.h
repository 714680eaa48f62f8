// The fault injector of the save files' fault tests
// (faults_test.cpp, faults_posix_test.cpp).
#pragma once

#include <climits>
#include <csignal>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runs.h"

namespace qm::test {

const uint16_t kAnyKey = 0x3920;  // the space bar
const char* const kSave = "game.sv0";
const char* const kCopy = "the working copy";
const char* const kBackup = "game.sv0.qm-backup.1";
// The new files, by the start of their names' pattern.
const char* const kNew = ".game.sv0.qm-new.";
const char* const kBackupNew = ".game.sv0.qm-backup.qm-new.";
const char* const kAnyFile = nullptr;

// The byte an operation must cover (a read or a write) or go to (a seek):
// a byte of the save counted from 0, or one of these.
constexpr long kAnyByte = LONG_MIN;
constexpr long kLast = -1;  // the save's last byte
constexpr long kEnd = -2;   // just past it: a seek to the end

struct Injected {
  FileOp op;
  const char* file;  // kAnyFile: any
  Phase phase;
  long byte = kAnyByte;
  Fault::Kind fault = Fault::Kind::Fail;
  int error = 0;  // a failure's errno; 0: EIO
};

// An operation's file is the fault's: the same name, or for a new file's
// pattern (starting with '.'), a name that holds it.
inline bool fileMatches(const char* pattern, const std::string& file) {
  if (!pattern) return true;
  if (pattern[0] == '.') return file.find(pattern) != std::string::npos;
  return file == pattern;
}

enum class Outcome { AsItWas, Edited };

// Each fault is made once, at the first operation that matches it; a
// full disk cuts a write at the fault's byte. `atPick` runs as a picked
// operation is asked for.
struct Injector {
  std::vector<Injected> faults;
  long length = 0;
  std::function<void()> atPick;
  std::vector<bool> fired = std::vector<bool>(faults.size());

  Fault operator()(const Operation& o) {
    for (size_t i = 0; i < faults.size(); ++i) {
      const Injected& f = faults[i];
      if (fired[i] || f.op != o.op || f.phase != o.phase) continue;
      if (!fileMatches(f.file, o.file)) continue;
      const long byte = f.byte == kLast  ? length - 1
                        : f.byte == kEnd ? length
                                         : f.byte;
      if (f.byte != kAnyByte) {
        const bool rw = o.op == FileOp::Read || o.op == FileOp::Write;
        if (rw ? !o.covers(byte) : o.offset != byte) continue;
      }
      fired[i] = true;
      if (atPick) atPick();
      if (f.fault == Fault::Kind::Short && o.op == FileOp::Write &&
          f.byte != kAnyByte)
        return Fault::shortAt(o, byte);
      return Fault{f.fault, -1, f.error};
    }
    return Fault::None;
  }
};

}  // namespace qm::test
