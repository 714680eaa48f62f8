// Helpers for driving the value editors through whole runs of the program.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "checks.h"
#include "screen/columns.h"

namespace qm::test {

// Key codes for a short script: characters as typed, '<' for Backspace and
// '\n' for Enter.
inline std::vector<uint16_t> script(const std::string& text) {
  std::vector<uint16_t> codes;
  for (unsigned char c : text)
    codes.push_back(c == '<'    ? key::Backspace
                    : c == '\n' ? key::Enter
                                : key::fromAscii(c));
  return codes;
}

// Puts the save in slot 1 and queues its choice; returns the save's bytes.
inline std::vector<uint8_t> openSave(Session& s, const build::SaveSpec& game) {
  s.putSlot(1, game);
  s.backend.type("1");
  return s.folder.get("game.sv0");
}

// Queues the quit (with the save question's yes when a value was written),
// runs the program to its end and checks what every edit run shares: the
// exit status, every key used, the chirps and the changes flag. (Values the
// save holds already are written as nothing, and end the same way.)
inline void quitAndRun(Session& s, bool written, int chirps) {
  if (written)
    s.backend.keys({key::Q, key::y, key::y});
  else  // without a change the quit asks no save question
    s.backend.keys({key::Q, key::y});
  s.run();
  ASSERT_EQ(s.status, 1);
  EXPECT_TRUE(s.backend.queue.empty());
  EXPECT_EQ(s.backend.chirps(), chirps);
  EXPECT_EQ(s.editor.changes, written ? 1 : 0);
}

// Queues the keys that move the roster cursor to unit `unit` (on the first
// page) and value column `column` (0 experience to 7 y).
inline void moveTo(Session& s, int unit, int column) {
  for (int i = 1; i < unit; ++i) s.backend.keys({key::Down});
  for (int i = 0; i < column; ++i) s.backend.keys({key::Right});
}

// The screens of a run at the moments a test names. `mark(name)` names the
// moment once every key queued so far has been read and acted on: the
// screen is the one the program shows when it next waits for a key. Keys
// queued before or after a mark do not move it.
class Moments {
 public:
  explicit Moments(Session& s) : s_(s) {
    s.backend.onWait = [this](const Console& c) {
      auto it = names_.find(s_.backend.taken);
      if (it == names_.end()) return;
      for (const std::string& name : it->second)
        if (!shots_.count(name)) shots_[name].emplace(c);
    };
  }
  void mark(const std::string& name) {
    names_[s_.backend.taken + static_cast<int>(s_.backend.queue.size())]
        .push_back(name);
  }
  const Console& operator[](const std::string& name) const {
    auto it = shots_.find(name);
    if (it == shots_.end())
      throw std::runtime_error("the program never waited for a key at \"" +
                               name + "\"");
    return *it->second;
  }

 private:
  Session& s_;
  std::map<int, std::vector<std::string>> names_;  // by keys read
  std::map<std::string, std::optional<Console>> shots_;
};

// The save is as before, with the same length, except at the offsets in
// `changed`, which hold their new values.
inline void expectOnly(const std::vector<uint8_t>& before,
                       const std::vector<uint8_t>& after,
                       const std::map<int, uint8_t>& changed) {
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    auto it = changed.find(static_cast<int>(i));
    const uint8_t want = it == changed.end() ? before[i] : it->second;
    if (after[i] != want) {
      ADD_FAILURE() << "byte " << i << " is " << int(after[i]) << ", expected "
                    << int(want);
      return;
    }
  }
}

// A value as the roster prints it, right-aligned in seven cells.
inline std::string field7(int v) {
  char text[16];
  std::snprintf(text, sizeof text, "%7d", v);
  return text;
}

}  // namespace qm::test
