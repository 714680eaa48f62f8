#include "console/wrap.h"

#include <algorithm>

namespace qm {

namespace {

// Adds one line's rows to `out`, wrapped at its spaces within `w` cells.
void wrapLine(const std::string& line, size_t w,
              std::vector<std::string>& out) {
  size_t at = line.find_first_not_of(' ');
  if (at == std::string::npos) {
    out.push_back("");
    return;
  }
  const std::string margin(std::min(at, w - 1), ' ');
  const size_t room = w - margin.size();
  std::string row;
  while (at < line.size()) {
    size_t end = line.find(' ', at);
    if (end == std::string::npos) end = line.size();
    std::string word = line.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    if (!row.empty() && row.size() + 1 + word.size() > w) {
      out.push_back(row);
      row.clear();
    }
    while (row.empty() && word.size() > room) {  // longer than a row
      out.push_back(margin + word.substr(0, room));
      word.erase(0, room);
    }
    if (word.empty()) continue;
    row += row.empty() ? margin + word : " " + word;
  }
  if (!row.empty()) out.push_back(row);
}

// Leaves at most `rows` rows: the empty ones go first, then the ones before
// the last; none at all when even the last does not fit.
void dropRowsOver(int rows, std::vector<std::string>& out) {
  const size_t most = rows > 0 ? static_cast<size_t>(rows) : 0;
  for (size_t i = out.size(); i-- > 0 && out.size() > most;)
    if (out[i].empty()) out.erase(out.begin() + static_cast<long>(i));
  while (out.size() > most && out.size() >= 2) out.erase(out.end() - 2);
  if (out.size() > most) out.clear();
}

}  // namespace

std::vector<std::string> wrapText(const std::vector<std::string>& lines,
                                  int width, int rows) {
  const size_t w = width > 0 ? static_cast<size_t>(width) : 1;
  std::vector<std::string> out;
  for (const std::string& line : lines) wrapLine(line, w, out);
  dropRowsOver(rows, out);
  return out;
}

}  // namespace qm
