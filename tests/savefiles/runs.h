// Runs of the save files' tests: the screens a run showed, the working copy,
// an ordinary user's identity, and a whole save-back run.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "checks.h"
#include "harness.h"
#include "system.h"

namespace qm::test {

// The names in a folder, sorted.
inline std::vector<std::string> listNames(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The whole screen as text, one line per row.
inline std::string screenText(const Console& con) {
  std::string all;
  for (int y = 1; y <= kRows; ++y) all += con.text(y) + "\n";
  return all;
}

// The screen each time the program waited for a key, in order.
struct ScreenLog {
  std::vector<std::string> screens;
  void attach(Session& s) {
    s.backend.onWait = [this](const Console& con) {
      screens.push_back(screenText(con));
    };
  }
  bool anyContains(const std::string& fragment) const {
    for (const std::string& screen : screens)
      if (screen.find(fragment) != std::string::npos) return true;
    return false;
  }
};

// The whole working copy, read through its stream.
inline std::vector<uint8_t> workingCopy(Editor& editor) {
  const long length = editor.tempfile->length();
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  editor.tempfile->seek(0);
  if (length > 0) editor.tempfile->get(bytes.data(), bytes.size());
  return bytes;
}

// Takes an ordinary user's identity into `user` for one case of a table;
// false (the case to be skipped, and said so) where that cannot be done.
inline bool asOrdinaryUser(std::optional<AsOrdinaryUser>& user,
                           const char* what) {
  user.emplace();
  if (user->ok()) return true;
  std::printf("skipped \"%s\": file modes do not bind root\n", what);
  return false;
}

// Slot 1 holds a save of twelve units. The run opens it; while the roster
// waits for the Q, the working copy is edited through its stream at places
// spread over the whole save (first unit's ammunition, a byte the editor
// does not interpret, the last byte) and the change is marked, as an editor
// would; then Q, y, y. `atMenu` runs when the slot menu first waits,
// `atSaveQuestion` while the save question waits.
struct SaveBackRun {
  Session s;
  std::vector<uint8_t> before;
  std::vector<uint8_t> edited;
  std::vector<int> editedAt;
  ScreenLog log;
  std::function<void()> atMenu;
  std::function<void()> atSaveQuestion;
  bool questionSeen = false;

  explicit SaveBackRun(FileSystem& fs = systemFiles()) : s(fs) {
    build::SaveSpec recipe;
    recipe.units = build::sampleUnits(12, recipe.layout);
    s.putSlot(1, recipe);
    before = s.folder.get("game.sv0");
    edited = before;
    editedAt = {build::recordOffset(0, 0) + field::Ammo, 100,
                static_cast<int>(before.size()) - 1};
    edited[editedAt[0]] = 3;
    for (size_t i = 1; i < editedAt.size(); ++i)
      edited[editedAt[i]] = static_cast<uint8_t>(~before[editedAt[i]]);
    s.backend.onWait = [this](const Console& con) {
      log.screens.push_back(screenText(con));
      if (s.backend.waits == 1 && atMenu) atMenu();
      if (!s.backend.queue.empty() && s.backend.queue.front() == key::Q &&
          s.editor.changes == 0) {
        s.editor.changes = 1;
        for (int at : editedAt) {
          s.editor.tempfile->seek(at);
          s.editor.tempfile->put(edited[at]);
        }
      }
      if (!questionSeen && cellsAre(s, 26, 17, "   Save changes? (y/n)   ",
                                    colour::Yellow, colour::Red)) {
        questionSeen = true;
        if (atSaveQuestion) atSaveQuestion();
      }
    };
    s.backend.keys({key::Digit[1], key::Q, key::y, key::y});
  }
  // The text of the message rows (20 to 24) at the wait after the answer.
  std::string message() const {
    for (const std::string& screen : log.screens) {
      std::string rows = screen.substr(19 * 81, 5 * 81);
      if (rows.find("saved") != std::string::npos ||
          rows.find("Saving") != std::string::npos)
        return rows;
    }
    return "";
  }
  // How many waits for a key were for an answer to "Save changes? (y/n)":
  // the question on the dialog row, the key legend below (no message).
  int saveQuestions() const {
    int asked = 0;
    for (const std::string& screen : log.screens)
      if (screen.substr(16 * 81, 81).find("Save changes? (y/n)") !=
              std::string::npos &&
          screen.compare(19 * 81, 17, " exp = experience") == 0)
        ++asked;
    return asked;
  }
  // Some screen of the run, at a wait or at its end, shows `text`, which
  // may run on from one row to the next.
  bool shown(const std::string& text) const {
    std::vector<std::string> screens = log.screens;
    screens.push_back(screenText(s.console));
    for (const std::string& screen : screens)
      if (flowed(screen).find(text) != std::string::npos) return true;
    return false;
  }
  // The rows of a screen, each without its surrounding blanks, joined by
  // single spaces.
  static std::string flowed(const std::string& screen) {
    std::string all;
    size_t at = 0;
    while (at < screen.size()) {
      size_t end = screen.find('\n', at);
      if (end == std::string::npos) end = screen.size();
      const std::string row = screen.substr(at, end - at);
      at = end + 1;
      const size_t first = row.find_first_not_of(' ');
      if (first == std::string::npos) continue;
      const size_t last = row.find_last_not_of(' ');
      if (!all.empty()) all += ' ';
      all += row.substr(first, last - first + 1);
    }
    return all;
  }
};

}  // namespace qm::test
