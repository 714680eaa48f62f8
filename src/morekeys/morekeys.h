// The keys a player asks for with --more-keys (or QM_MORE_KEYS): find a unit
// by name or place, go to a unit by its number, take edits back and make
// them again, leave a value, a prompt or the prestige panel with Escape, see
// what differs from the save, and a screen of every key. Without them the
// editor is left exactly as it is: the Editor holds a MoreKeys only when
// they were asked for (Editor::More), and calls it from its key loops and
// its screens in these few places, each of which does nothing without it:
//
//   GetUserInput     rosterKey, for every key read on the roster first
//   GetEntryInput    cancels: Escape leaves the field, nothing written
//   PrestigeDisplay  cancels: Escape closes the panel, as P does
//   WriteEntry       written, after each value written into the working copy
//   Display          pageDrawn: the page's values that differ are marked
//   PrestigeSummary  prestigeDrawn: likewise for each side's prestige
//   Quit             saveQuestion, in place of "Save changes? (y/n)"
//
// None of these keys is one the editor gives a meaning anywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "morekeys/finder.h"
#include "morekeys/history.h"
#include "morekeys/panes.h"

namespace qm {

class Editor;

// The added keys on the roster, by their BIOS codes (a US keyboard's).
namespace morekey {
constexpr uint16_t Find = 0x352F;          // /
constexpr uint16_t FindNext = key::n;      // n
constexpr uint16_t FindPrevious = key::N;  // N
constexpr uint16_t GoTo = 0x2267;          // g
constexpr uint16_t GoToColon = 0x273A;     // :
constexpr uint16_t Undo = 0x1675;          // u
constexpr uint16_t Redo = key::CtrlR;      // Ctrl-R
constexpr uint16_t Changes = 0x2E63;       // c
constexpr uint16_t Help = 0x353F;          // ?
}  // namespace morekey

// Where the prompts and the messages stand: the blank row between the game
// label line and the key legend.
inline constexpr int kPromptRow = 19;
// The mark of a value that differs from the save, drawn just left of its
// digits.
inline constexpr uint8_t kChangedMark = '*';

class MoreKeys {
 public:
  // A key read on the roster. Any key first takes away the message the last
  // of these keys left on the prompt row; true when the key is one of these
  // and was carried out (the roster is drawn again), false for every other.
  bool rosterKey(Editor& e, uint16_t code);
  // Escape, which leaves an entry field without writing and closes the
  // prestige panel.
  static bool cancels(uint16_t code) { return code == key::Escape; }
  // A value was written into the working copy (WriteEntry, with WriteOffset,
  // WriteLength): kept as an edit to take back, and `changes` set to whether
  // the working copy differs from the save.
  void written(Editor& e);
  // The roster page, or the prestige summary, was drawn: each value shown
  // that differs from the save gets its mark.
  void pageDrawn(Editor& e);
  void prestigeDrawn(Editor& e);
  // Row 17's text of the save question, naming how many values differ.
  const char* saveQuestion(const Editor& e);

  // For the tests: the edits there are to take back and to make again.
  const more::EditHistory& history() const { return history_; }

 private:
  void find(Editor& e);
  void findNext(Editor& e) { findAgain(e, true); }
  void findPrevious(Editor& e) { findAgain(e, false); }
  void findAgain(Editor& e, bool forward);
  void goTo(Editor& e);
  void undo(Editor& e);
  void redo(Editor& e);
  void help(Editor& e);
  void changesList(Editor& e);

  // The edit's bytes (before or after) into the working copy through
  // WriteEntry; false when it was refused.
  bool put(Editor& e, const more::Edit& edit, bool before);
  // What an edit changed, as its message names it: "unit 4 strength is 6".
  std::string valueWords(const Editor& e, const more::Edit& edit) const;
  // The cursor on unit `unit`, in its column.
  void moveTo(Editor& e, int unit);
  std::vector<more::UnitSeen> unitsSeen(const Editor& e) const;

  // A message on the prompt row until the next key; `refused` sounds the
  // error beep first.
  void say(Editor& e, const std::string& words, bool refused = false);
  void unsay(Editor& e);

  more::EditHistory history_;
  std::vector<uint8_t> mirror_;  // the working copy before the next write
  bool replaying_ = false;       // an undo or a redo is writing
  bool wrote_ = false;           // the last write went into the working copy
  std::string lastFind_;
  std::optional<more::KeptCells> underMessage_;  // the row a message covers
  std::string question_;
};

}  // namespace qm
