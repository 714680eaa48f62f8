// The fewest bytes a change of the screen can be sent in on one terminal
// type, from its terminfo entry: a true lower bound for the bytes per key.
// Kept apart from bench.cpp because <term.h> defines a macro for every
// terminfo capability.
#pragma once

#include <functional>
#include <string>

namespace qm::bench {

class Least {
 public:
  // Loads the terminfo entry of `term`; ok() says whether there was one.
  explicit Least(const std::string& term);
  ~Least();
  Least(const Least&) = delete;
  Least& operator=(const Least&) = delete;
  bool ok() const { return ok_; }

  // The fewest bytes that move the cursor from (x0, y0) to (x1, y1), 0-based
  // (from anywhere when x0 is -1):
  // the cheapest of every motion the terminal has (absolute, along the row or
  // the column, a carriage return, one step, or rewriting the cells in
  // between, of which cellBytes(x) gives the bytes on row y1).
  int motion(int x0, int y0, int x1, int y1,
             const std::function<int(int)>& cellBytes) const;

  // The parameters that select a colour (a palette index) or an attribute
  // within one SGR sequence, "93" for ESC [ 93 m; "" when the terminal's
  // string is not an SGR sequence (see whole()).
  std::string foreground(int index) const;
  std::string background(int index) const;
  std::string bold() const { return params(bold_); }
  std::string reverse() const { return params(rev_); }
  std::string underline() const { return params(smul_); }
  // The fewest bytes that erase n cells without moving the cursor (ech, or
  // el when they run to the end of the row), or a number too large to be
  // the least.
  int erase(int n, bool toEnd) const;
  // Whether erasing makes a blank of the pen's colours: where the terminal
  // erases with them (bce), or in its default ones.
  bool erasesIn(bool defaultColours) const {
    return (bce_ || defaultColours) && (!ech_.empty() || !el_.empty());
  }
  // The fewest bytes that move rows top..bottom (0-based) of a screen of
  // `rows` rows one row up (or down) with the terminal's scrolling, from
  // the cursor at (x, y): a scrolling region with index or reverse index,
  // or a line deleted and one inserted. Sets (x, y) to where the cursor is
  // after it (x -1: anywhere). A number too large to be the least when the
  // terminal cannot.
  int scrollBytes(int top, int bottom, bool up, int rows, int& x, int& y) const;
  // Whether erasing and scrolling fill with the pen's colours (bce).
  bool erasesInPen() const { return bce_; }
  bool scrolls() const {
    return (!csr_.empty() && !ind_.empty() && !ri_.empty()) ||
           (!il1_.empty() && !dl1_.empty());
  }
  int cursorShow() const { return static_cast<int>(cnorm_.size()); }
  int cursorHide() const { return static_cast<int>(civis_.size()); }

 private:
  static std::string params(const std::string& sgr);
  static int whole(const std::string& s) { return static_cast<int>(s.size()); }
  int along(int x0, int x1, const std::function<int(int)>& cellBytes) const;
  int down(int y0, int y1) const;
  int filled(const std::string& cap, int a, int b = 0) const;

  bool ok_ = false;
  std::string cup_, hpa_, vpa_, cuf_, cuf1_, cub_, cub1_, cuu_, cuu1_, cud_,
      cud1_, cr_, home_, setaf_, setab_, bold_, rev_, smul_, civis_, cnorm_,
      ech_, el_, csr_, ind_, ri_, il1_, dl1_;
  bool bce_ = false;
};

}  // namespace qm::bench
