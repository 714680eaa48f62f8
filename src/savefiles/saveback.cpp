// Writing the working copy back over the save, in place: the same file, the
// same length. The save is checked before (has another program changed it
// since it was opened?) and after (does it now hold the working copy?). When
// anything fails, the original bytes are put back and checked, and the user
// is told exactly what state the save is in.
#include <string>
#include <vector>

#include "driver/editor.h"

namespace qm {

namespace {

constexpr int kRestoreAttempts = 3;

// Reads the whole save and compares it with `expected`.
bool holds(Stream& save, const std::vector<uint8_t>& expected) {
  if (save.length() != static_cast<long>(expected.size())) return false;
  save.seek(0);
  std::vector<uint8_t> now(expected.size());
  if (!now.empty()) save.get(now.data(), now.size());
  return now == expected;
}

// The rows of a message on the key legend's five rows. Each line (they all
// start with a space, the margin) is wrapped at its spaces to fit the width,
// a system's reason for a failure being of any length; when that makes too
// many rows, the blank ones go first, then rows before the last one (which
// says what to press).
constexpr int kMessageRows = 5;

std::vector<std::string> messageRows(const std::vector<std::string>& lines) {
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    std::string row;
    size_t at = 0;
    while (at < line.size() && line[at] == ' ') ++at;
    if (at == line.size()) {
      rows.push_back("");
      continue;
    }
    while (at < line.size()) {
      size_t end = line.find(' ', at);
      if (end == std::string::npos) end = line.size();
      std::string word = line.substr(at, end - at);
      at = end + 1;
      if (word.empty()) continue;
      if (!row.empty() && row.size() + 1 + word.size() > size_t{kColumns}) {
        rows.push_back(row);
        row.clear();
      }
      while (word.size() + 1 > size_t{kColumns}) {  // longer than a row
        rows.push_back(" " + word.substr(0, kColumns - 1));
        word.erase(0, kColumns - 1);
      }
      row += " " + word;
    }
    if (!row.empty()) rows.push_back(row);
  }
  for (size_t i = rows.size(); i-- > 0 && rows.size() > kMessageRows;)
    if (rows[i].empty()) rows.erase(rows.begin() + static_cast<long>(i));
  while (rows.size() > kMessageRows) rows.erase(rows.end() - 2);
  return rows;
}

void writeAll(Stream& save, const std::vector<uint8_t>& bytes) {
  save.seek(0);
  for (uint8_t b : bytes) save.put(b);
  save.sync();
}

}  // namespace

void Editor::SaveBack() {
  SaveFailed = 1;
  const std::string name = gamefile->name();

  // Shows what happened on the key legend's rows, waits for a key and puts
  // the legend back.
  auto tell = [&](const std::vector<std::string>& lines) {
    const std::vector<std::string> rows = messageRows(lines);
    con.textcolor(15);
    con.textbackground(4);
    for (int row = 0; row < kMessageRows; ++row) {
      con.gotoxy(1, 20 + row);
      std::string text = row < static_cast<int>(rows.size()) ? rows[row] : "";
      text.resize(kColumns, ' ');
      for (unsigned char c : text) con.putglyph(c);
    }
    con.printf("\a");
    WaitForKey();
    con.bioskey(0);
    Footer();
  };
  auto why = [](const StreamError& e) {
    return e.reason() + " (" + opName(e.op) + ")";
  };
  const std::string kept =
      " Your changes are still in the editor: save again, or quit without "
      "saving.";
  const std::string key = " Press any key to go back to the roster.";

  std::vector<uint8_t> edited(FileLength);
  try {
    tempfile->seek(0);
    for (position = 0; position < FileLength; ++position) {
      byte = tempfile->get();
      edited[position] = byte;
    }
  } catch (const StreamError& e) {
    tell(
        {" Nothing was saved: the working copy cannot be read: " + why(e) + ".",
         " " + name + " has not been changed.", kept, "", key});
    return;
  }

  try {
    // A save deleted, or replaced by another file renamed over it, would
    // take the edits with it unseen: it counts as changed.
    if (!gamefile->stillNamed() || !holds(*gamefile, OriginalSave)) {
      tell({" Nothing was saved: " + name +
                " has been changed by another program since",
            " it was opened (is the game running?). It has not been "
            "overwritten.",
            kept, "", key});
      return;
    }
  } catch (const StreamError& e) {
    tell({" Nothing was saved: " + name + " cannot be read back: " + why(e) +
              ".",
          " It has not been changed.", kept, "", key});
    return;
  }

  std::string problem;
  try {
    writeAll(*gamefile, edited);
    if (holds(*gamefile, edited)) {
      SaveFailed = 0;
      return;
    }
    problem = "it did not read back as written";
  } catch (const StreamError& e) {
    problem = why(e);
  }

  // A failure that passes (a moment's input/output error) must not leave
  // the save half written: putting the original back is tried again.
  bool restored = false;
  for (int attempt = 0; attempt < kRestoreAttempts && !restored; ++attempt) {
    try {
      writeAll(*gamefile, OriginalSave);
      restored = holds(*gamefile, OriginalSave);
    } catch (const StreamError&) {
      restored = false;
    }
  }
  if (restored)
    tell({" Saving failed: " + problem + ".",
          " " + name + " has been put back exactly as it was.", kept, "", key});
  else
    tell({" Saving failed: " + problem + ",",
          " and putting back the original bytes failed too: " + name +
              " may be damaged.",
          " Keep a copy of it before you play it.", kept, key});
}

}  // namespace qm
