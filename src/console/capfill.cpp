#include "console/capfill.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace qm {

namespace {

// Skips to the %e or %; that ends the branch starting at i, at the same
// depth of nesting; returns the index just after it, and which it was.
size_t skipBranch(const std::string& cap, size_t i, bool stopAtElse,
                  bool& atElse) {
  int depth = 0;
  while (i + 1 < cap.size()) {
    if (cap[i] != '%') {
      ++i;
      continue;
    }
    const char op = cap[i + 1];
    i += 2;
    if (op == '?') {
      ++depth;
    } else if (op == ';') {
      if (depth == 0) {
        atElse = false;
        return i;
      }
      --depth;
    } else if (op == 'e' && depth == 0 && stopAtElse) {
      atElse = true;
      return i;
    }
  }
  atElse = false;
  return cap.size();
}

// The result of a binary operator of the stack machine, x op y; division
// by zero gives 0.
int binary(char op, int x, int y) {
  switch (op) {
    case '+':
      return x + y;
    case '-':
      return x - y;
    case '*':
      return x * y;
    case '/':
      return y != 0 ? x / y : 0;
    case 'm':
      return y != 0 ? x % y : 0;
    case '&':
      return x & y;
    case '|':
      return x | y;
    case '^':
      return x ^ y;
    case '=':
      return x == y;
    case '<':
      return x < y;
    case '>':
      return x > y;
    case 'A':
      return x != 0 && y != 0;
    default:  // 'O'
      return x != 0 || y != 0;
  }
}

bool isBinary(char op) {
  return std::string_view("+-*/m&|^=<>AO").find(op) != std::string_view::npos;
}

// One capability string run as terminfo's stack machine: its text copied,
// each % operation done in turn.
class Filler {
 public:
  Filler(const std::string& cap, int a, int b) : cap_(cap), params_{a, b} {}

  // The filled string; "" where the capability cannot be filled.
  std::string run() {
    while (i_ < cap_.size()) {
      const char c = cap_[i_++];
      if (c != '%')
        out_ += c;
      else if (!operation())
        return {};
    }
    return out_;
  }

 private:
  int pop() {
    if (stack_.empty()) return 0;
    const int v = stack_.back();
    stack_.pop_back();
    return v;
  }

  // The operation after a %; false where it is not one.
  bool operation() {
    if (i_ >= cap_.size()) return false;
    char op = cap_[i_++];
    // %d with a width: %2d, %02d, %3d.
    std::string width;
    while ((op >= '0' && op <= '9') && i_ < cap_.size()) {
      width += op;
      op = cap_[i_++];
    }
    if (!width.empty() && op != 'd') return false;
    if (isBinary(op)) {
      const int y = pop(), x = pop();
      stack_.push_back(binary(op, x, y));
      return true;
    }
    return output(op, width) || push(op) || control(op);
  }

  // The operations that print the top of the stack, and %%.
  bool output(char op, const std::string& width) {
    switch (op) {
      case '%':
        out_ += '%';
        return true;
      case 'd':
        printNumber(width);
        return true;
      case 'c':
        out_ += static_cast<char>(pop());
        return true;
      case 's':
        out_ += std::to_string(pop());
        return true;
      default:
        return false;
    }
  }

  void printNumber(const std::string& width) {
    std::string digits = std::to_string(pop());
    size_t w = 0;
    for (char d : width) w = w * 10 + static_cast<size_t>(d - '0');
    const char pad = !width.empty() && width[0] == '0' ? '0' : ' ';
    if (digits.size() < w) digits.insert(0, w - digits.size(), pad);
    out_ += digits;
  }

  // The operations that push a value: a parameter, a constant, a
  // character, a unary operator's result. False for any other, and for one
  // of these written wrong.
  bool push(char op) {
    switch (op) {
      case 'p':
        if (i_ >= cap_.size() || cap_[i_] < '1' || cap_[i_] > '9') return false;
        stack_.push_back(params_[cap_[i_++] - '1']);
        return true;
      case '{':
        return pushConstant();
      case '\'':
        if (i_ + 1 >= cap_.size() || cap_[i_ + 1] != '\'') return false;
        stack_.push_back(static_cast<unsigned char>(cap_[i_]));
        i_ += 2;
        return true;
      case '!':
        stack_.push_back(pop() == 0);
        return true;
      case '~':
        stack_.push_back(~pop());
        return true;
      default:
        return false;
    }
  }

  // %{number}
  bool pushConstant() {
    int v = 0;
    bool negative = false;
    if (i_ < cap_.size() && cap_[i_] == '-') {
      negative = true;
      ++i_;
    }
    while (i_ < cap_.size() && cap_[i_] >= '0' && cap_[i_] <= '9')
      v = v * 10 + (cap_[i_++] - '0');
    if (i_ >= cap_.size() || cap_[i_] != '}') return false;
    ++i_;
    stack_.push_back(negative ? -v : v);
    return true;
  }

  // %i, and the conditional's %? %t %e %;.
  bool control(char op) {
    bool atElse = false;
    switch (op) {
      case 'i':
        ++params_[0];
        ++params_[1];
        return true;
      case '?':
      case ';':
        return true;
      case 't':
        if (pop() == 0) i_ = skipBranch(cap_, i_, true, atElse);
        return true;
      case 'e':
        // The then-branch ran: the else-branch is skipped, with any %e of
        // an else-if chain after it.
        i_ = skipBranch(cap_, i_, false, atElse);
        return true;
      default:
        return false;
    }
  }

  const std::string& cap_;
  int params_[9];
  std::vector<int> stack_;
  std::string out_;
  size_t i_ = 0;
};

}  // namespace

std::string fillParameters(const std::string& cap, int a, int b) {
  return Filler(cap, a, b).run();
}

}  // namespace qm
