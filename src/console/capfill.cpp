#include "console/capfill.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qm {

namespace {

// The widest %d a capability may ask for; terminals ask for 2 or 3.
constexpr size_t kWidestNumber = 64;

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

// The machine's arithmetic wraps round, as a C int's does on every terminal
// the program runs on, rather than overflowing: a capability of any values
// fills in, if with a number no terminal wants.
int wrapped(int64_t v) {
  return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// The result of a binary operator of the stack machine, x op y; division
// by zero gives 0.
int binary(char op, int x, int y) {
  const int64_t a = x, b = y;
  switch (op) {
    case '+':
      return wrapped(a + b);
    case '-':
      return wrapped(a - b);
    case '*':
      return wrapped(a * b);
    case '/':
      return y != 0 ? wrapped(a / b) : 0;
    case 'm':
      return y != 0 ? wrapped(a % b) : 0;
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
    // %d with a width: %2d, %02d, %3d; one wider than kWidestNumber is no
    // terminal's.
    std::string width;
    while ((op >= '0' && op <= '9') && i_ < cap_.size()) {
      width += op;
      op = cap_[i_++];
    }
    if (!width.empty() && op != 'd') return false;
    if (widthOf(width) > kWidestNumber) return false;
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

  // The width a %d's digits give, or kWidestNumber + 1 for any wider.
  static size_t widthOf(const std::string& width) {
    size_t w = 0;
    for (char d : width) {
      w = w * 10 + static_cast<size_t>(d - '0');
      if (w > kWidestNumber) return kWidestNumber + 1;
    }
    return w;
  }

  void printNumber(const std::string& width) {
    std::string digits = std::to_string(pop());
    const size_t w = widthOf(width);
    const char pad = !width.empty() && width[0] == '0' ? '0' : ' ';
    // As printf pads: zeros go after a minus sign, spaces before it.
    const size_t at = pad == '0' && digits[0] == '-' ? 1 : 0;
    if (digits.size() < w) digits.insert(at, w - digits.size(), pad);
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

  // %{number}, wrapping round as the arithmetic does.
  bool pushConstant() {
    int v = 0;
    bool negative = false;
    if (i_ < cap_.size() && cap_[i_] == '-') {
      negative = true;
      ++i_;
    }
    while (i_ < cap_.size() && cap_[i_] >= '0' && cap_[i_] <= '9')
      v = wrapped(int64_t{v} * 10 + (cap_[i_++] - '0'));
    if (i_ >= cap_.size() || cap_[i_] != '}') return false;
    ++i_;
    stack_.push_back(negative ? wrapped(-int64_t{v}) : v);
    return true;
  }

  // %i, and the conditional's %? %t %e %;.
  bool control(char op) {
    bool atElse = false;
    switch (op) {
      case 'i':
        params_[0] = wrapped(int64_t{params_[0]} + 1);
        params_[1] = wrapped(int64_t{params_[1]} + 1);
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
