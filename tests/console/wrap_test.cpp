// Laying text out on a few rows.
#include "console/wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

// Checks both limits of wrapText: how wide a row may be and how many rows may come back.
TEST(WrapText, LaysLinesOutOnRows) {
  using Rows = std::vector<std::string>;
  struct Case {
    const char* what;
    Rows lines;
    // The width includes the margin, a line's leading space, which is repeated on continuation
    // rows. At width 6 a long word therefore gets five letters a row: "abcde", "fghij", "k".
    int width, rows;
    Rows expected;
  };
  // When rows run short, empty ones are dropped before any text: five rows into three lose the two
  // blanks. Four full rows into two keep the first and the last.
  const std::vector<Case> cases = {
      {"short lines stand as they are",
       {" one", " two"},
       10,
       5,
       {" one", " two"}},
      {"wrapped at a space, the margin kept",
       {" aaa bbb ccc"},
       8,
       5,
       {" aaa bbb", " ccc"}},
      {"a row exactly full", {" abcdefg"}, 8, 5, {" abcdefg"}},
      {"runs of spaces between words are one", {" a   b"}, 10, 5, {" a b"}},
      {"a word longer than a row is cut",
       {" abcdefghijk"},
       6,
       5,
       {" abcde", " fghij", " k"}},
      {"a line of blanks is an empty row",
       {" a", "   ", " b"},
       10,
       5,
       {" a", "", " b"}},
      {"no margin", {"aaa bbb"}, 4, 5, {"aaa", "bbb"}},
      {"too many rows: the empty ones go first",
       {" a", "", " b", "", " c"},
       10,
       3,
       {" a", " b", " c"}},
      {"then the rows before the last one",
       {" a", " b", " c", " press"},
       10,
       2,
       {" a", " press"}},
      {"no rows at all", {" a"}, 10, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Rows got = wrapText(c.lines, c.width, c.rows);
    EXPECT_EQ(got, c.expected);
    // Checked apart from the expected rows, so a failure also tells whether a row would run past
    // the width.
    for (const std::string& row : got)
      EXPECT_LE(row.size(), static_cast<size_t>(c.width)) << row;
  }
}

}  // namespace
}  // namespace qm
