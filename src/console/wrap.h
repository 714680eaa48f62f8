// Laying text out on a few rows of the screen.
#pragma once

#include <string>
#include <vector>

namespace qm {

// Lays `lines` out on at most `rows` rows of `width` cells. Every line starts
// a new row; it is wrapped at its spaces, each of its rows starting with the
// line's own margin (its leading spaces), and a word longer than a row is
// cut. A line of blanks is an empty row. When that makes too many rows, the
// empty rows go first, then the rows before the last one (which says what to
// press).
std::vector<std::string> wrapText(const std::vector<std::string>& lines,
                                  int width, int rows);

}  // namespace qm
