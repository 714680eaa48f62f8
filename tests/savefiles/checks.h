// Checks on the screen and the game folder of a run, shared by the save-file
// and layout tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace qm::test {

// The cells from column x of row y hold `text`, in colour fg on bg.
inline ::testing::AssertionResult cellsAre(const Session& s, int x, int y,
                                           const std::string& text, int fg,
                                           int bg) {
  for (size_t i = 0; i < text.size(); ++i) {
    const int col = x + static_cast<int>(i);
    const Cell& c = s.at(col, y);
    if (c.ch != static_cast<uint8_t>(text[i]) || c.fg != fg || c.bg != bg)
      return ::testing::AssertionFailure()
             << "row " << y << " column " << col << ": byte " << int{c.ch}
             << " in " << int{c.fg} << " on " << int{c.bg} << ", expected "
             << int{static_cast<uint8_t>(text[i])} << " in " << fg << " on "
             << bg << " (row reads \"" << s.row(y) << "\")";
  }
  return ::testing::AssertionSuccess();
}

// Columns from..to of row y are blank, whatever their colours.
inline ::testing::AssertionResult blank(const Session& s, int y, int from = 1,
                                        int to = kColumns) {
  const std::string text = s.row(y, from, to);
  if (text.find_first_not_of(' ') == std::string::npos)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "row " << y << " columns " << from << "-" << to << " read \""
         << text << "\"";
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

// The screen of a save whose layout is not known (or that holds no unit):
// the title, then three light red lines on rows 8 to 10 from column 15, the
// bell, the normal cursor on column 1 of row 20 and exit status 1.
inline void expectFormatRefused(const Session& s) {
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.backend.bells, 1);
  const char* const lines[] = {
      "The selected file has a format that was not found in",
      "the internal database.  To keep your data safe, this",
      "file cannot be edited."};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(blank(s, 8 + i, 1, 14));
    EXPECT_TRUE(
        cellsAre(s, 15, 8 + i, lines[i], colour::LightRed, colour::Black));
  }
  for (int y = 3; y <= kRows; ++y) {
    if (y < 8 || y > 10) {
      EXPECT_TRUE(blank(s, y));
    }
  }
  EXPECT_TRUE(s.console.cursorShown());
  EXPECT_EQ(s.console.wherex(), 1);
  EXPECT_EQ(s.console.wherey(), 20);
  EXPECT_EQ(s.console.standardOutput(), "");
}

}  // namespace qm::test
