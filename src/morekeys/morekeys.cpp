// The added keys on the roster (morekeys.h): what each does, and the
// prompts, messages and marks they draw.
#include "morekeys/morekeys.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <span>

#include "driver/editor.h"
#include "morekeys/changes.h"
#include "save/facts.h"
#include "save/values.h"
#include "screen/columns.h"
#include "screen/screens.h"

namespace qm {

namespace {

using more::drawRow;
using more::Edit;
using more::KeptCells;
using more::PenKept;

// The keys, in the order they are tested, and what each does.
struct AddedKey {
  // Compared whole with what bioskey gave: the key's scan code in the high byte, its character in
  // the low one.
  uint16_t code;
  void (MoreKeys::*action)(Editor&);
};

// The screen of keys: the editor's own, then the added ones.
constexpr const char* kHelpLines[] = {
    " The editor's keys",
    "   Up, Down, Left, Right   move the marker over the units and values",
    "   PgUp, PgDn, Home, End   a page back or on; the first or last unit",
    "   Enter                   change the value: digits, Backspace, Enter",
    "   P                       the prestige panel: Up, Down, Enter; P back",
    "   Q                       quit: y or n",
    "",
    " The keys --more-keys adds",
    "   /                       find a unit: a text its name holds, or x,y",
    "   n, N                    the next or the previous unit found",
    "   g or :                  go to a unit by its number",
    "   u, Ctrl-R               take back the last edit; make it again",
    "   c                       the values changed since the save was opened",
    "   Esc                     leave a value, a prompt or the panel as it was",
    "   ?                       these keys",
    "",
    " A * marks each value that differs from the save.",
};

// The screens over the roster take rows 3 to 24; their last row says how
// to leave them.
constexpr int kPaneTop = 3;
constexpr int kPaneBottom = 24;
// 24 - 3 - 1 = 20, one fewer than the 21 rows showPane fills above its last row, so a list kept to
// this length leaves a blank row before the closing words.
constexpr int kPaneLines = kPaneBottom - kPaneTop - 1;

// The key legend's last row has its right-hand cells free, after the bar
// in column 57.
constexpr int kHintColumn = 58;

// What the working copy holds now: the save as opened until a value was
// written.
const std::vector<uint8_t>& workingBytes(const Editor& e) {
  return e.Keeper.known(e.OriginalSave);
}

// Units are numbered from 1, so the span starts at Unit + 1 and its element i is unit i + 1. A
// negative count is taken as 0, as it would turn into a huge length in size_t.
std::span<const uint16_t> records(const Editor& e) {
  return {e.Unit + 1,
          static_cast<size_t>(std::max<int16_t>(e.NumberOfUnits, 0))};
}

// The character a key types into a prompt, or 0.
char typed(uint16_t code, bool digitsOnly) {
  const int digit = key::digitOf(code);
  if (digit >= 0) return static_cast<char>('0' + digit);
  if (digitsOnly) return 0;
  const auto c = static_cast<unsigned char>(code & 0xFF);
  // The low byte alone is not enough: the character counts only when fromAscii gives back this
  // very code, scan code included.
  if (c >= 0x20 && c < 0x7F && key::fromAscii(c) == code)
    return static_cast<char>(c);
  return 0;
}

// Zero has one digit, as it is drawn with one; 120 goes to 12 and then 1, which gives 3.
int digitCount(unsigned value) {
  int n = 1;
  for (; value >= 10; value /= 10) ++n;
  return n;
}

// A prompt on the prompt row: its label, then the field (in the edit
// window's colours) with the text typed, then a note on it.
struct Prompt {
  std::string label;  // " Find: "
  size_t width;       // the field's cells, the most it takes
  bool digitsOnly;
  std::function<std::string(const std::string&)> note;
  // On Enter: whether the text closes the prompt (otherwise it stays).
  std::function<bool(const std::string&)> accept;
};

// Draws the whole row anew for each key: drawRow first blanks what a longer note left behind, and
// the padding to p.width wipes a character Backspace took. The note gets the cells left after the
// field and two blanks, so it cannot run past the last column. PenKept puts the cursor back where
// it stood on the roster.
void drawPrompt(Console& con, const Prompt& p, const std::string& text) {
  const PenKept pen(con);
  drawRow(con, kPromptRow, p.label, colour::LightGreen, colour::Black);
  con.gotoxy(static_cast<int>(p.label.size()) + 1, kPromptRow);
  con.textcolor(Editor::EditWindowText);
  con.textbackground(Editor::EditWindow);
  con.cprintf("%-*s", static_cast<int>(p.width), text.c_str());
  con.textcolor(colour::LightGreen);
  con.textbackground(colour::Black);
  const std::string note = p.note ? p.note(text) : "";
  con.cprintf("  %.*s",
              kColumns - static_cast<int>(p.label.size() + p.width) - 2,
              note.c_str());
}

// Reads a line at the prompt; the row is put back as it was when it closes.
// Escape, or Enter on nothing typed, gives none.
std::optional<std::string> readLine(Editor& e, const Prompt& p) {
  // Taken before the first drawPrompt, while the row is still clean: rosterKey has already removed
  // any message, so neither message nor prompt is kept as the row's own content.
  const KeptCells row(e.con, kPromptRow, kPromptRow);
  std::string text;
  std::optional<std::string> result;
  for (;;) {
    drawPrompt(e.con, p, text);
    waitForKey(e.con);
    const auto code = static_cast<uint16_t>(e.con.bioskey(0));
    if (MoreKeys::cancels(code)) break;
    if (code == key::Enter) {
      if (text.empty()) break;
      if (p.accept(text)) {
        result = text;
        break;
      }
      // Refused text stays in the field and is drawn again, open to correction.
      continue;
    }
    if (code == key::Backspace && !text.empty()) text.pop_back();
    const char c = typed(code, p.digitsOnly);
    // A character past the field's width is dropped, which also bounds the text that accept and
    // the caller get.
    if (c != 0 && text.size() < p.width) text += c;
  }
  row.restore(e.con);
  return result;
}

// A screen over rows 3 to 24 until a key is pressed; the roster comes back
// as it was.
void showPane(Editor& e, const std::vector<std::string>& lines) {
  // The cells must be copied before the loop draws over them. Rows without a line are drawn blank
  // so that the roster does not show through, and lines past the 21st are not drawn.
  const KeptCells under(e.con, kPaneTop, kPaneBottom);
  for (int y = kPaneTop; y < kPaneBottom; ++y) {
    const auto i = static_cast<size_t>(y - kPaneTop);
    drawRow(e.con, y, i < lines.size() ? lines[i] : "", colour::Yellow,
            colour::Blue);
  }
  drawRow(e.con, kPaneBottom, " Press any key to go back.", colour::White,
          colour::Blue);
  waitForKey(e.con);
  // Takes the key that closes the screen out of the keyboard's queue, so the roster does not act
  // on it as well.
  e.con.bioskey(0);
  under.restore(e.con);
}

// A changed value as the list of changes shows it.
std::string changeLine(const Editor& e, const more::ChangedValue& c) {
  char line[96];
  // No field means a side's prestige, which has no unit: c.unit is not to be used as an index
  // here.
  if (c.field == nullptr) {
    std::snprintf(line, sizeof line, "   %-40s %5u -> %u",
                  c.side == Side::Allied ? "Allied prestige" : "Axis prestige",
                  c.before, c.after);
    return line;
  }
  // The name comes from the working copy and is cut at its first zero, since the record's array
  // need not end in one.
  const UnitRecord r = readRecord(workingBytes(e), e.Unit[c.unit]);
  const std::string name(r.name.begin(),
                         r.name.begin() + static_cast<long>(r.nameLength()));
  std::snprintf(line, sizeof line, "   unit %3d %-20s %-8s %5u -> %u", c.unit,
                name.c_str(), c.field->key, c.before, c.after);
  return line;
}

}  // namespace

bool MoreKeys::rosterKey(Editor& e, uint16_t code) {
  static constexpr AddedKey kAddedKeys[] = {
      {morekey::Find, &MoreKeys::find},
      {morekey::FindNext, &MoreKeys::findNext},
      {morekey::FindPrevious, &MoreKeys::findPrevious},
      {morekey::GoTo, &MoreKeys::goTo},
      {morekey::GoToColon, &MoreKeys::goTo},
      {morekey::Undo, &MoreKeys::undo},
      {morekey::Redo, &MoreKeys::redo},
      {morekey::Changes, &MoreKeys::changesList},
      {morekey::Help, &MoreKeys::help},
  };
  // Comes before the table is searched, so any key clears the message, and before the action,
  // which may put up a message of its own or keep the row under a prompt.
  unsay(e);
  for (const AddedKey& k : kAddedKeys)
    if (k.code == code) {
      (this->*k.action)(e);
      return true;
    }
  return false;
}

// Element i is unit i + 1, the numbering that nextMatch and matchNumber use. The list is built
// afresh from the working copy for each find, so an x or y edited a moment ago is found at its new
// value.
std::vector<more::UnitSeen> MoreKeys::unitsSeen(const Editor& e) const {
  static const RecordField& xField = *findField("x");
  static const RecordField& yField = *findField("y");
  std::vector<more::UnitSeen> units;
  for (const uint16_t record : records(e)) {
    const UnitRecord r = readRecord(workingBytes(e), record);
    units.push_back(
        {std::string(r.name.begin(),
                     r.name.begin() + static_cast<long>(r.nameLength())),
         r.value(xField), r.value(yField)});
  }
  return units;
}

void MoreKeys::moveTo(Editor& e, int unit) {
  const more::Place now{e.listposition, e.CursorListPosition, e.CursorX,
                        e.CursorY};
  const more::Place p = more::placeOn(e.NumberOfUnits, Editor::UnitsPerPage,
                                      Editor::RosterTop, now, unit);
  e.listposition = p.top;
  e.CursorListPosition = p.unit;
  // CursorX is left alone, so the cursor stays in the column of the value it was on.
  e.CursorY = p.y;
}

// The units are read once, as nothing is written while the prompt is open, but the matches are
// counted again for each key typed. Enter takes a text that matches nothing too, and findAgain
// then says so. Escape returns before lastFind_ is set, so n and N go on with the earlier text.
void MoreKeys::find(Editor& e) {
  const std::vector<more::UnitSeen> units = unitsSeen(e);
  const Prompt prompt{" Find: ", static_cast<size_t>(kNameCells), false,
                      [&](const std::string& text) -> std::string {
                        if (text.empty()) return "a text a name holds, or x,y";
                        const int n = more::matchCount(units, text);
                        if (n == 0) return "no unit matches";
                        return std::to_string(n) +
                               (n == 1 ? " unit matches" : " units match");
                      },
                      [](const std::string&) { return true; }};
  const std::optional<std::string> text = readLine(e, prompt);
  if (!text) return;
  lastFind_ = *text;
  findAgain(e, true);
}

void MoreKeys::findAgain(Editor& e, bool forward) {
  if (lastFind_.empty()) {
    say(e, "Nothing to find again: / finds a unit.", true);
    return;
  }
  const std::vector<more::UnitSeen> units = unitsSeen(e);
  // The search starts from the cursor's unit, which comes last. With matches at units 2, 5 and 9
  // and the cursor on 5, forward gives 9 and backward 2; from 9, forward wraps round to 2.
  const int unit =
      more::nextMatch(units, e.CursorListPosition, lastFind_, forward);
  if (unit == 0) {
    say(e, "No unit matches \"" + lastFind_ + "\".", true);
    return;
  }
  moveTo(e, unit);
  say(e, "\"" + lastFind_ + "\": unit " + std::to_string(unit) + ", " +
             std::to_string(more::matchNumber(units, unit, lastFind_)) +
             " of " + std::to_string(more::matchCount(units, lastFind_)));
}

// The field is as wide as the unit count: with 53 units it takes two digits, so 99 is the largest
// number that can reach accept, and 54 to 99 are refused there. With no units every number is
// refused, and only Escape or Enter on an empty field leaves the prompt.
void MoreKeys::goTo(Editor& e) {
  const int units = e.NumberOfUnits;
  const Prompt prompt{
      " Go to unit (1 to " + std::to_string(units) + "): ",
      static_cast<size_t>(digitCount(static_cast<unsigned>(units))), true,
      nullptr, [&](const std::string& text) {
        // readLine passes on only digits and at least one of them, so stoi has a number to read;
        // "07" is taken as 7.
        const int n = std::stoi(text);
        if (n >= 1 && n <= units) return true;
        e.chirp();  // the digits stay for correcting
        return false;
      }};
  const std::optional<std::string> text = readLine(e, prompt);
  if (text) moveTo(e, std::stoi(*text));
}

void MoreKeys::undo(Editor& e) {
  const Edit* edit = history_.toUndo();
  if (edit == nullptr) {
    say(e, "Nothing to undo: every value is as the save was opened.", true);
    return;
  }
  // A copy, because toUndo points into the history's vector, where recording an edit could move or
  // drop the element.
  const Edit taken = *edit;
  // The history steps back only after the bytes went in. A refused write leaves the edit as the
  // next one to undo.
  if (!put(e, taken, true)) return;
  history_.undone();
  // valueWords must come after put, since it reads the value from mirror_, which written has
  // brought up to date by then.
  say(e, "Undone: " + valueWords(e, taken) + " again.");
}

void MoreKeys::redo(Editor& e) {
  const Edit* edit = history_.toRedo();
  if (edit == nullptr) {
    say(e, "Nothing to redo.", true);
    return;
  }
  const Edit made = *edit;
  // As in undo, with the bytes after the edit; on refusal the edit can still be made again.
  if (!put(e, made, false)) return;
  history_.redone();
  say(e, "Redone: " + valueWords(e, made) + " again.");
}

// Replays an edit by filling in the fields WriteEntry works from, so an undo takes the same path
// as a typed value. An edit of one byte has 0 in bytes[1], and WriteLength tells that only one
// counts.
bool MoreKeys::put(Editor& e, const Edit& edit, bool before) {
  const auto& bytes = before ? edit.before : edit.after;
  e.WriteOffset = edit.offset;
  e.WriteLength = edit.length;
  e.NewValueLow = bytes[0];
  e.NewValueHigh = bytes[1];
  // Keeps written from recording the replay as a new edit, which would cut off the edits still to
  // be made again.
  replaying_ = true;
  // Cleared first, because only written sets it: if it is still false after WriteEntry, the write
  // was refused.
  wrote_ = false;
  e.WriteEntry();
  replaying_ = false;
  if (!wrote_) return false;
  if (edit.field < 0) {
    // Refreshes the editor's own prestige numbers from the bytes just written. The roster's cursor
    // stays where it is, as no unit changed.
    e.ReadPrestige();
  } else {
    // Brings back the page and cursor of the moment of the edit, so the value that changed is on
    // view.
    e.listposition = edit.place.top;
    e.CursorListPosition = edit.place.unit;
    e.CursorX = edit.place.x;
    e.CursorY = edit.place.y;
  }
  return true;
}

std::string MoreKeys::valueWords(const Editor& e, const Edit& edit) const {
  if (edit.field < 0) {
    const bool allied = edit.offset == e.PrestigeOffset + prestige::Allied;
    // The low byte comes first: bytes 44 and 1 make 1 * 256 + 44 = 300.
    return std::string(allied ? "Allied" : "Axis") + " prestige is " +
           std::to_string(mirror_[edit.offset + 1u] * 256u +
                          mirror_[edit.offset]);
  }
  const RecordField& f = *kValueColumns[static_cast<size_t>(edit.field)].field;
  return "unit " + std::to_string(edit.place.unit) + " " + f.key + " is " +
         std::to_string(readValue(f, mirror_, e.Unit[edit.place.unit]));
}

void MoreKeys::help(Editor& e) {
  // The list has 17 lines and showPane draws at most 21, so four more fit before the last ones are
  // lost.
  showPane(e, {std::begin(kHelpLines), std::end(kHelpLines)});
}

void MoreKeys::changesList(Editor& e) {
  const std::vector<more::ChangedValue> changed = more::changedValues(
      e.OriginalSave, workingBytes(e), records(e), e.PrestigeOffset);
  std::vector<std::string> lines;
  const size_t n = changed.size();
  lines.push_back(n == 0 ? " No value differs from the save."
                         : " " + std::to_string(n) +
                               (n == 1 ? " value differs" : " values differ") +
                               " from the save (before -> now):");
  lines.emplace_back();
  // The heading and the blank line leave 20 - 2 = 18 rows. Eighteen changes are all listed; with
  // 20, the last row (i = 17) says "and 3 more" after 17 changes.
  const size_t room = static_cast<size_t>(kPaneLines) - lines.size();
  for (size_t i = 0; i < n && i < room; ++i) {
    if (i + 1 == room && n > room) {
      lines.push_back("   ... and " + std::to_string(n - i) + " more");
      break;
    }
    lines.push_back(changeLine(e, changed[i]));
  }
  showPane(e, lines);
}

// Runs after the bytes are in the working copy, so the values before the write can come only from
// mirror_, which still holds the copy as it was. That is why mirror_ is replaced last, and on a
// replay too. When the sizes differ, as before the first page is drawn, there is nothing to
// compare with and no edit is recorded.
void MoreKeys::written(Editor& e) {
  wrote_ = true;
  const std::vector<uint8_t>& now = workingBytes(e);
  if (!replaying_ && mirror_.size() == now.size()) {
    Edit edit;
    edit.offset = static_cast<uint16_t>(e.WriteOffset);
    edit.length = e.WriteLength;
    // Edit holds two bytes each way, so WriteLength must not be above 2.
    for (size_t i = 0; i < static_cast<size_t>(edit.length); ++i) {
      edit.before[i] = mirror_[edit.offset + i];
      edit.after[i] = now[edit.offset + i];
    }
    // The four bytes are two for each side. The offset decides, because EditAttribute names a
    // roster column and says nothing about prestige.
    const bool prestige =
        edit.offset >= e.PrestigeOffset && edit.offset < e.PrestigeOffset + 4;
    edit.field = prestige ? -1 : e.EditAttribute;
    edit.place = {e.listposition, e.CursorListPosition, e.CursorX, e.CursorY};
    // Entering the value that was already there makes no edit, so no undo is spent on it and the
    // edits waiting for Redo are kept.
    if (edit.before != edit.after) history_.record(edit);
  }
  mirror_ = now;
  // Compares the whole copy with the save, so undoing or typing everything back clears the flag
  // again.
  e.changes = mirror_ == e.OriginalSave ? 0 : 1;
}

void MoreKeys::pageDrawn(Editor& e) {
  const std::vector<uint8_t>& now = workingBytes(e);
  // The first page drawn fills mirror_, which the first write needs for its bytes before. Later
  // pages find the sizes equal and leave it to written.
  if (mirror_.size() != now.size()) mirror_ = now;
  const PenKept pen(e.con);
  // The key legend's free corner names the screen of keys.
  e.con.gotoxy(kHintColumn, kLegendRow + 3);
  e.con.textcolor(colour::Yellow);
  e.con.textbackground(colour::Blue);
  e.con.cprintf("  ?: more keys");
  // The marks in the loop need the roster's black background, and the loop itself sets only the
  // text colour.
  e.con.textbackground(colour::Black);
  for (int row = 0; row < Editor::UnitsPerPage; ++row) {
    const int unit = e.listposition + row;
    // The last page can have fewer units than rows.
    if (unit > e.NumberOfUnits) break;
    const uint16_t record = e.Unit[unit];
    for (const ValueColumn& column : kValueColumns) {
      const RecordField& f = *column.field;
      // The save is the measure, not the history: a value typed back to what it was loses its
      // mark.
      if (!more::bytesDiffer(e.OriginalSave, now, size_t{record} + f.offset,
                             f.width()))
        continue;
      // The digits end in the column before column.x, so the mark's place depends on how many
      // there are. With column.x at 40, a two-digit value stands in 38 and 39 and its mark in 37.
      const int shown = digitCount(readValue(f, now, record));
      e.con.gotoxy(column.x - 1 - shown, Editor::RosterTop + row);
      e.con.textcolor(colour::Yellow);
      e.con.putglyph(kChangedMark);
    }
  }
}

void MoreKeys::prestigeDrawn(Editor& e) {
  const PenKept pen(e.con);
  const std::vector<uint8_t>& now = workingBytes(e);
  for (const int16_t row : {kAlliedRow, kAxisRow}) {
    const bool allied = row == kAlliedRow;
    const size_t at =
        size_t{e.PrestigeOffset} + (allied ? prestige::Allied : prestige::Axis);
    if (!more::bytesDiffer(e.OriginalSave, now, at, 2)) continue;
    // Counts the digits of the editor's own prestige numbers, so these must agree with the working
    // copy, which put sees to through ReadPrestige.
    const int shown = digitCount(allied ? e.PrestigeAllied : e.PrestigeAxis);
    e.con.gotoxy(kPrestigeMarkerColumn - 1 - shown, row);
    e.con.textcolor(colour::Yellow);
    e.con.textbackground(colour::Black);
    e.con.putglyph(kChangedMark);
  }
}

const char* MoreKeys::saveQuestion(const Editor& e) {
  const size_t n = more::changedValues(e.OriginalSave, workingBytes(e),
                                       records(e), e.PrestigeOffset)
                       .size();
  if (n == 0) return "   Save changes? (y/n)   ";
  const std::string words = "Save " + std::to_string(n) +
                            (n == 1 ? " change" : " changes") + "? (y/n)";
  // Centres the words in 25 cells, the length of the plain question. "Save 3 changes? (y/n)" has
  // 21 characters and gets two blanks on each side. Words longer than 25 would make the unsigned
  // subtraction wrap; counts of up to five digits fit.
  const size_t left = (25 - words.size()) / 2;
  question_ = std::string(left, ' ') + words;
  question_.resize(25, ' ');
  // Points into question_, so it holds only until the next call and as long as this MoreKeys
  // lives.
  return question_.c_str();
}

void MoreKeys::say(Editor& e, const std::string& words, bool refused) {
  // An earlier message must go first, or the row kept below would include it and unsay would bring
  // it back.
  unsay(e);
  if (refused) e.chirp();
  underMessage_.emplace(e.con, kPromptRow, kPromptRow);
  drawRow(e.con, kPromptRow, " " + words, colour::Yellow, colour::Black);
}

void MoreKeys::unsay(Editor& e) {
  if (!underMessage_) return;
  underMessage_->restore(e.con);
  // Emptied so that a second unsay does not draw an old row over newer content.
  underMessage_.reset();
}

}  // namespace qm
