/*
 * Prices cursor moves, erasing and scrolling in bytes, by expanding a terminal's terminfo strings
 * and measuring them; nothing is written to the terminal. The constructor copies the strings once,
 * an absent one as an empty string, and the methods take the minimum over the ways those strings
 * allow. A way that is absent costs INT_MAX / 4, so it loses to every real one. The entry itself
 * stays in the curses global cur_term, from the constructor to the destructor.
 */
#include "least.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <climits>

namespace qm::bench {

namespace {

// A capability without its padding ($<..>), which costs no bytes here.
std::string get(const char* name) {
  const char* s = tigetstr(name);
  // tigetstr returns null for an absent capability and -1 for a name that is no string capability;
  // both become "".
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

std::string unpadded(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // "$<5>" is dropped whole: i lands on the '>' and the loop steps past it. A "$<" that is never
    // closed stays as text.
    if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
      const size_t close = s.find('>', i);
      if (close != std::string::npos) {
        i = close;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

}  // namespace

Least::Least(const std::string& term) {
  int error = 0;
  // With an error pointer given, setupterm returns on failure instead of ending the process.
  if (setupterm(term.c_str(), 1, &error) != OK) return;
  ok_ = true;
  // Strings that take parameters stay raw until tiparm has expanded them; the others lose their
  // padding here, because their size is used directly as a cost.
  cup_ = get("cup");
  hpa_ = get("hpa");
  vpa_ = get("vpa");
  cuf_ = get("cuf");
  cuf1_ = unpadded(get("cuf1"));
  cub_ = get("cub");
  cub1_ = unpadded(get("cub1"));
  cuu_ = get("cuu");
  cuu1_ = unpadded(get("cuu1"));
  cud_ = get("cud");
  cud1_ = unpadded(get("cud1"));
  cr_ = unpadded(get("cr"));
  home_ = unpadded(get("home"));
  setaf_ = get("setaf");
  setab_ = get("setab");
  bold_ = unpadded(get("bold"));
  rev_ = unpadded(get("rev"));
  smul_ = unpadded(get("smul"));
  civis_ = unpadded(get("civis"));
  cnorm_ = unpadded(get("cnorm"));
  ech_ = get("ech");
  el_ = unpadded(get("el"));
  csr_ = get("csr");
  ind_ = unpadded(get("ind"));
  ri_ = unpadded(get("ri"));
  il1_ = unpadded(get("il1"));
  dl1_ = unpadded(get("dl1"));
  bce_ = tigetflag("bce") > 0;
}

Least::~Least() {
  if (ok_ && cur_term != nullptr) del_curterm(cur_term);
}

int Least::filled(const std::string& cap, int a, int b) const {
  // A quarter of INT_MAX leaves room to add up several absent capabilities, as scrollBytes does,
  // without overflow.
  if (cap.empty()) return INT_MAX / 4;
  const char* s = tiparm(cap.c_str(), a, b);
  if (s == nullptr) return INT_MAX / 4;
  return static_cast<int>(unpadded(s).size());
}

int Least::along(int x0, int x1,
                 const std::function<int(int)>& cellBytes) const {
  if (x0 == x1) return 0;
  const int n = x1 - x0;
  int best = filled(hpa_, x1);
  if (n > 0) {
    best = std::min(best, filled(cuf_, n));
    if (n == 1 && !cuf1_.empty()) best = std::min(best, 1 * whole(cuf1_));
    int gap = 0;
    // Rewriting cells x0 to x1 - 1 leaves the cursor on x1: from 3 to 5 it costs cells 3 and 4.
    for (int x = x0; x < x1; ++x) gap += cellBytes(x);
    best = std::min(best, gap);
  } else {
    best = std::min(best, filled(cub_, -n));
    if (!cub1_.empty()) best = std::min(best, -n * whole(cub1_));
  }
  // The call from column 0 cannot come back here, so the recursion is one level deep.
  if (!cr_.empty() && x0 != 0)
    best = std::min(best, whole(cr_) + along(0, x1, cellBytes));
  return best;
}

int Least::down(int y0, int y1) const {
  if (y0 == y1) return 0;
  const int n = y1 - y0;
  int best = filled(vpa_, y1);
  if (n > 0) {
    best = std::min(best, filled(cud_, n));
    if (!cud1_.empty()) best = std::min(best, n * whole(cud1_));
  } else {
    best = std::min(best, filled(cuu_, -n));
    if (!cuu1_.empty()) best = std::min(best, -n * whole(cuu1_));
  }
  return best;
}

int Least::motion(int x0, int y0, int x1, int y1,
                  const std::function<int(int)>& cellBytes) const {
  if (x0 == x1 && y0 == y1) return 0;
  // cup takes the row before the column.
  int best = filled(cup_, y1, x1);
  if (x1 == 0 && y1 == 0 && !home_.empty()) best = std::min(best, whole(home_));
  // From an unknown position only the absolute moves can be priced.
  if (x0 < 0) return best;
  // Row and column are priced apart and added: with cr and cud1 of one byte each, (10, 4) to (0,
  // 5) costs 2.
  best = std::min(best, down(y0, y1) + along(x0, x1, cellBytes));
  return best;
}

int Least::erase(int n, bool toEnd) const {
  int best = filled(ech_, n);
  if (toEnd && !el_.empty()) best = std::min(best, whole(el_));
  return best;
}

int Least::scrollBytes(int top, int bottom, bool up, int rows, int& x,
                       int& y) const {
  const auto none = [](int) { return 0; };
  int best = INT_MAX / 4, bestX = x, bestY = y;
  if (!csr_.empty() && !ind_.empty() && !ri_.empty()) {
    // Four steps: set the region, go to the margin where index (bottom) or reverse index (top)
    // scrolls, scroll, and set the region back to the full screen.
    best = filled(csr_, top, bottom) + filled(cup_, up ? bottom : top, 0) +
           whole(up ? ind_ : ri_) + filled(csr_, 0, rows - 1);
    bestX = bestY = -1;
  }
  if (!il1_.empty() && !dl1_.empty()) {
    // Deleting a line at one end and inserting one at the other moves just the rows between; those
    // below shift by one and back.
    const int from = up ? top : bottom, to = up ? bottom : top;
    const int bytes = motion(x, y, 0, from, none) + whole(dl1_) +
                      motion(0, from, 0, to, none) + whole(il1_);
    if (bytes < best) {
      best = bytes;
      bestX = 0;
      bestY = to;
    }
  }
  x = bestX;
  y = bestY;
  return best;
}

std::string Least::params(const std::string& sgr) {
  if (sgr.size() < 3 || sgr[0] != '\x1b' || sgr[1] != '[' || sgr.back() != 'm')
    return {};
  // The three characters left out are ESC, '[' and 'm'; a string with anything but digits and ';'
  // between them gives "".
  const std::string p = sgr.substr(2, sgr.size() - 3);
  for (char c : p)
    if (!((c >= '0' && c <= '9') || c == ';')) return {};
  return p;
}

std::string Least::foreground(int index) const {
  const char* s = setaf_.empty() ? nullptr : tiparm(setaf_.c_str(), index);
  return s ? params(unpadded(s)) : std::string();
}

std::string Least::background(int index) const {
  const char* s = setab_.empty() ? nullptr : tiparm(setab_.c_str(), index);
  return s ? params(unpadded(s)) : std::string();
}

}  // namespace qm::bench
