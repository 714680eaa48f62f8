// The Windows terminal profile's parameter machine (console/capfill.h) on
// any capability string and any two parameters, under the sanitizers: no
// overflow, no allocation past the string's own size. For a string without
// conditions (%? %t %e %;), the machine's answer is checked against an
// evaluator of this file's own: terminfo's stack machine with an int's
// arithmetic wrapping round, %d written by the C library's printf, and any
// operation it does not know (or a %d wider than 64) filling the whole
// string in as "".
#include <cstring>
#include <string>
#include <vector>

#include "console/capfill.h"
#include "targets.h"

namespace qm::fuzz {

namespace {

int wrap(long long v) {
  return static_cast<int>(
      static_cast<unsigned>(static_cast<unsigned long long>(v)));
}

class Evaluator {
 public:
  Evaluator(const std::string& cap, int a, int b) : s_(cap), p_{a, b} {}

  // The filled string, or false where it cannot be filled.
  bool run(std::string& out) {
    while (i_ < s_.size()) {
      const char c = s_[i_++];
      if (c != '%') {
        out += c;
      } else if (!step(out)) {
        return false;
      }
    }
    return true;
  }

 private:
  int pop() {
    if (stack_.empty()) return 0;
    const int v = stack_.back();
    stack_.pop_back();
    return v;
  }
  bool more() const { return i_ < s_.size(); }

  bool step(std::string& out) {
    if (!more()) return false;
    char op = s_[i_++];
    if (op >= '0' && op <= '9') return number(op, out);
    switch (op) {
      case '%':
        out += '%';
        return true;
      case 'd':
        out += std::to_string(pop());
        return true;
      case 'c':
        out += static_cast<char>(pop());
        return true;
      case 's':
        out += std::to_string(pop());
        return true;
      case 'p':
        if (!more() || s_[i_] < '1' || s_[i_] > '9') return false;
        stack_.push_back(p_[s_[i_++] - '1']);
        return true;
      case '{':
        return constant();
      case '\'':
        if (i_ + 1 >= s_.size() || s_[i_ + 1] != '\'') return false;
        stack_.push_back(static_cast<unsigned char>(s_[i_]));
        i_ += 2;
        return true;
      case '!':
        stack_.push_back(pop() == 0 ? 1 : 0);
        return true;
      case '~':
        stack_.push_back(~pop());
        return true;
      case 'i':
        p_[0] = wrap(1LL + p_[0]);
        p_[1] = wrap(1LL + p_[1]);
        return true;
      default:
        return arithmetic(op);
    }
  }

  // %[0]width d, by printf.
  bool number(char first, std::string& out) {
    std::string width(1, first);
    while (more() && s_[i_] >= '0' && s_[i_] <= '9') width += s_[i_++];
    if (!more() || s_[i_] != 'd') return false;
    ++i_;
    size_t w = 0;
    for (const char d : width) {
      w = w * 10 + static_cast<size_t>(d - '0');
      if (w > 64) return false;
    }
    char text[96];
    std::snprintf(text, sizeof text, first == '0' ? "%0*d" : "%*d",
                  static_cast<int>(w), pop());
    out += text;
    return true;
  }

  bool constant() {
    const bool negative = more() && s_[i_] == '-';
    if (negative) ++i_;
    unsigned v = 0;  // wraps, as the int does
    while (more() && s_[i_] >= '0' && s_[i_] <= '9')
      v = v * 10u + static_cast<unsigned>(s_[i_++] - '0');
    if (!more() || s_[i_] != '}') return false;
    ++i_;
    stack_.push_back(wrap(negative ? -static_cast<long long>(v)
                                   : static_cast<long long>(v)));
    return true;
  }

  bool arithmetic(char op) {
    if (std::strchr("+-*/m&|^=<>AO", op) == nullptr || op == '\0') return false;
    const long long y = pop(), x = pop();
    long long r = 0;
    switch (op) {
      case '+':
        r = x + y;
        break;
      case '-':
        r = x - y;
        break;
      case '*':
        r = x * y;
        break;
      case '/':
        r = y == 0 ? 0 : x / y;
        break;
      case 'm':
        r = y == 0 ? 0 : x % y;
        break;
      case '&':
        r = x & y;
        break;
      case '|':
        r = x | y;
        break;
      case '^':
        r = x ^ y;
        break;
      case '=':
        r = x == y;
        break;
      case '<':
        r = x < y;
        break;
      case '>':
        r = x > y;
        break;
      case 'A':
        r = x != 0 && y != 0;
        break;
      default:
        r = x != 0 || y != 0;
        break;  // 'O'
    }
    stack_.push_back(wrap(r));
    return true;
  }

  const std::string& s_;
  int p_[9] = {};
  std::vector<int> stack_;
  size_t i_ = 0;
};

int parameter(const uint8_t* b) {
  return static_cast<int>(
      static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
      static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

}  // namespace

std::string checkParameters(const uint8_t* data, size_t size) {
  if (size < 8) return "";
  const int a = parameter(data), b = parameter(data + 4);
  const std::string cap(reinterpret_cast<const char*>(data + 8), size - 8);
  const std::string filled = fillParameters(cap, a, b);
  if (filled.size() > 64 * cap.size())
    return "a string of " + std::to_string(cap.size()) +
           " bytes filled in as " + std::to_string(filled.size());
  for (const char* condition : {"%?", "%t", "%e", "%;"})
    if (cap.find(condition) != std::string::npos) return "";
  std::string expected;
  if (!Evaluator(cap, a, b).run(expected)) expected.clear();
  if (filled != expected)
    return "'" + cap + "' with " + std::to_string(a) + ", " +
           std::to_string(b) + " fills in as '" + filled + "', not '" +
           expected + "'";
  return "";
}

}  // namespace qm::fuzz

#ifdef QM_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qm::fuzz::verdict(qm::fuzz::checkParameters(data, size));
}
#endif
