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

// Reads the whole save and compares it with `expected`.
bool holds(Stream& save, const std::vector<uint8_t>& expected) {
  if (save.length() != static_cast<long>(expected.size())) return false;
  save.seek(0);
  std::vector<uint8_t> now(expected.size());
  if (!now.empty()) save.get(now.data(), now.size());
  return now == expected;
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
    con.textcolor(15);
    con.textbackground(4);
    for (int row = 0; row < 5; ++row) {
      con.gotoxy(1, 20 + row);
      std::string text = row < static_cast<int>(lines.size()) ? lines[row] : "";
      text.resize(kColumns, ' ');
      for (unsigned char c : text) con.putglyph(c);
    }
    con.printf("\a");
    while (!con.bioskey(1)) {
    }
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

  bool restored = false;
  try {
    writeAll(*gamefile, OriginalSave);
    restored = holds(*gamefile, OriginalSave);
  } catch (const StreamError&) {
    restored = false;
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
