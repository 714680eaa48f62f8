/*
 * Turns a terminfo entry into byte counts: the constructor loads the entry, costs() asks for each
 * way to move, scroll, shift or erase and keeps the cheapest, and the colour getters reduce a
 * capability to its SGR parameters. The lookups go through curses' process-wide cur_term, not
 * through the object, so even the static helpers depend on the entry loaded last. Strings lose
 * their delays before they are measured or parsed.
 */
#include "least.h"

#include <curses.h>
#include <term.h>

#include <algorithm>

namespace qm::bench {

namespace {

std::string unpadded(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
      const size_t close = s.find('>', i);
      if (close != std::string::npos) {
        // The loop's ++i then steps past the '>'. A "$<" that is never closed is kept as ordinary
        // text.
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
  // With an error pointer given, setupterm returns on an unknown terminal instead of ending the
  // program.
  if (setupterm(term.c_str(), 1, &error) != OK) return;
  ok_ = true;
  // tigetflag gives -1 for a name that is no boolean, so only a positive value counts as set.
  bce_ = tigetflag("bce") > 0;
}

Least::~Least() {
  if (ok_ && cur_term != nullptr) del_curterm(cur_term);
}

std::string Least::get(const char* name) {
  const char* s = tigetstr(name);
  // tigetstr returns null for an absent capability and -1 for a name that is no string capability;
  // both become "".
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return unpadded(s);
}

int Least::filled(const char* name, int a, int b) {
  const char* cap = tigetstr(name);
  if (cap == nullptr || cap == reinterpret_cast<const char*>(-1)) return kNever;
  const char* s = tiparm(cap, a, b);
  if (s == nullptr) return kNever;
  // Measured at once, since the next tiparm call may reuse the buffer s points into.
  return static_cast<int>(unpadded(s).size());
}

int Least::whole(const char* name) {
  const std::string s = get(name);
  return s.empty() ? kNever : static_cast<int>(s.size());
}

Costs Least::costs(int rows, int cols) const {
  Costs c;
  c.rows = rows;
  c.cols = cols;
  // Row by row from 0: on 80 columns, row 2, column 5 is entry 2 * 80 + 5 = 165.
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) c.cup.push_back(filled("cup", y, x));
  for (int x = 0; x < cols; ++x) c.hpa.push_back(filled("hpa", x));
  for (int y = 0; y < rows; ++y) c.vpa.push_back(filled("vpa", y));
  // A line feed moves down a row on every terminal (keeping the column,
  // or going back to the first, as the driver has it).
  c.lineFeed = std::min({1, whole("cud1"), whole("ind")});
  c.up1 = std::min(whole("cuu1"), whole("ri"));
  const int right1 = whole("cuf1"), left1 = whole("cub1");
  const int big = std::max(rows, cols) + 1;
  for (int n = 0; n < big; ++n) {
    // Entry n is a move by n: one parameterised string or n single steps, whichever is shorter.
    // Entry 0 is never above 0, as the product is 0.
    c.cuf.push_back(std::min(filled("cuf", n), n * right1));
    c.cub.push_back(std::min(filled("cub", n), n * left1));
    c.cuu.push_back(std::min(filled("cuu", n), n * c.up1));
    c.cud.push_back(std::min(filled("cud", n), n * c.lineFeed));
  }
  c.home = whole("home");
  c.cr = std::min(1, whole("cr"));
  c.nel = whole("nel");
  c.tabs = whole("ht");
  c.backTab = whole("cbt");
  c.am = tigetflag("am") > 0;
  // rep prints its character and repeats it: n more after the one printed.
  if (whole("rep") < kNever)
    for (int n = 0; n <= cols; ++n)
      c.rep.push_back(filled("rep", 'x', n + 1) - 1);
  if (whole("sc") < kNever && whole("rc") < kNever) {
    c.teleport = whole("rc");
    // Going back to a position already saved takes rc alone; a new position needs sc first.
    c.teleportAgain = whole("sc") + whole("rc");
  }
  // One scroll: a line feed at a region's bottom, a reverse index at its
  // top, lines deleted or inserted, the screen scrolled by a count.
  c.scrollAgain = std::min(whole("dl1"), whole("il1"));
  if (whole("csr") < kNever) {
    int region = kNever;
    // A region spans at least two rows, so bottom starts below top; the cheapest pair stands for
    // all.
    for (int top = 0; top < rows; ++top)
      for (int bottom = top + 1; bottom < rows; ++bottom)
        region = std::min(region, filled("csr", top, bottom));
    c.scrollAgain =
        std::min(c.scrollAgain, region + std::min(c.lineFeed, c.up1));
  }
  c.shift = std::min({whole("ich1"), whole("dch1"), whole("smir")});
  c.erase = std::min(whole("el"), whole("el1"));
  for (int n = 1; n <= big; ++n) {
    c.scrollAgain = std::min({c.scrollAgain, filled("dl", n), filled("il", n)});
    c.shift = std::min({c.shift, filled("ich", n), filled("dch", n)});
    c.erase = std::min(c.erase, filled("ech", n));
  }
  c.scroll = std::min(
      {c.scrollAgain, c.lineFeed, c.up1, filled("indn", 1), filled("rin", 1)});
  c.eraseBelow = whole("ed");
  for (int n = 0; n <= rows; ++n)
    c.scrollBy.push_back(
        std::min({n * std::min(c.lineFeed, c.up1), n * whole("dl1"),
                  n * whole("il1"), filled("indn", n), filled("rin", n),
                  filled("dl", n), filled("il", n)}));
  c.clear = whole("clear");
  c.show = std::min(whole("cnorm"), kNever);
  c.hide = std::min(whole("civis"), kNever);
  // A terminal that cannot show or hide its cursor is sent nothing for it, so the cost is 0, not
  // kNever.
  if (c.show >= kNever) c.show = 0;
  if (c.hide >= kNever) c.hide = 0;
  return c;
}

std::string Least::params(const std::string& sgr) {
  if (sgr.size() < 3 || sgr[0] != '\x1b' || sgr[1] != '[' || sgr.back() != 'm')
    return {};
  // Drops ESC [ and the final m: for ESC [ 93 m, 5 bytes long, it takes 2 characters from position
  // 2. Two sequences in a row fail the digit check below.
  const std::string p = sgr.substr(2, sgr.size() - 3);
  for (char ch : p)
    if (!((ch >= '0' && ch <= '9') || ch == ';')) return {};
  return p;
}

std::string Least::foreground(int index) const {
  const char* cap = tigetstr("setaf");
  if (cap == nullptr || cap == reinterpret_cast<const char*>(-1)) return {};
  const char* s = tiparm(cap, index);
  return s ? params(unpadded(s)) : std::string();
}

std::string Least::background(int index) const {
  const char* cap = tigetstr("setab");
  if (cap == nullptr || cap == reinterpret_cast<const char*>(-1)) return {};
  const char* s = tiparm(cap, index);
  return s ? params(unpadded(s)) : std::string();
}

}  // namespace qm::bench
