#include "console/capfill.h"

#include <cstddef>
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

}  // namespace

std::string fillParameters(const std::string& cap, int a, int b) {
  int params[9] = {a, b, 0, 0, 0, 0, 0, 0, 0};
  std::vector<int> stack;
  const auto pop = [&stack] {
    if (stack.empty()) return 0;
    const int v = stack.back();
    stack.pop_back();
    return v;
  };
  std::string out;
  size_t i = 0;
  while (i < cap.size()) {
    const char c = cap[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i >= cap.size()) return {};
    char op = cap[i++];
    // %d with a width: %2d, %02d, %3d.
    std::string width;
    while ((op >= '0' && op <= '9') && i < cap.size()) {
      width += op;
      op = cap[i++];
    }
    if (!width.empty() && op != 'd') return {};
    switch (op) {
      case '%':
        out += '%';
        break;
      case 'd': {
        std::string digits = std::to_string(pop());
        size_t w = 0;
        for (char d : width) w = w * 10 + static_cast<size_t>(d - '0');
        const char pad = !width.empty() && width[0] == '0' ? '0' : ' ';
        if (digits.size() < w) digits.insert(0, w - digits.size(), pad);
        out += digits;
        break;
      }
      case 'c':
        out += static_cast<char>(pop());
        break;
      case 's':
        out += std::to_string(pop());
        break;
      case 'i':
        ++params[0];
        ++params[1];
        break;
      case 'p': {
        if (i >= cap.size() || cap[i] < '1' || cap[i] > '9') return {};
        stack.push_back(params[cap[i++] - '1']);
        break;
      }
      case '{': {
        int v = 0;
        bool negative = false;
        if (i < cap.size() && cap[i] == '-') {
          negative = true;
          ++i;
        }
        while (i < cap.size() && cap[i] >= '0' && cap[i] <= '9')
          v = v * 10 + (cap[i++] - '0');
        if (i >= cap.size() || cap[i] != '}') return {};
        ++i;
        stack.push_back(negative ? -v : v);
        break;
      }
      case '\'':
        if (i + 1 >= cap.size() || cap[i + 1] != '\'') return {};
        stack.push_back(static_cast<unsigned char>(cap[i]));
        i += 2;
        break;
      case '+':
      case '-':
      case '*':
      case '/':
      case 'm':
      case '&':
      case '|':
      case '^':
      case '=':
      case '<':
      case '>':
      case 'A':
      case 'O': {
        const int y = pop(), x = pop();
        int v = 0;
        switch (op) {
          case '+':
            v = x + y;
            break;
          case '-':
            v = x - y;
            break;
          case '*':
            v = x * y;
            break;
          case '/':
            v = y != 0 ? x / y : 0;
            break;
          case 'm':
            v = y != 0 ? x % y : 0;
            break;
          case '&':
            v = x & y;
            break;
          case '|':
            v = x | y;
            break;
          case '^':
            v = x ^ y;
            break;
          case '=':
            v = x == y;
            break;
          case '<':
            v = x < y;
            break;
          case '>':
            v = x > y;
            break;
          case 'A':
            v = x != 0 && y != 0;
            break;
          default:
            v = x != 0 || y != 0;
            break;
        }
        stack.push_back(v);
        break;
      }
      case '!':
        stack.push_back(pop() == 0);
        break;
      case '~':
        stack.push_back(~pop());
        break;
      case '?':
        break;
      case 't': {
        if (pop() != 0) break;
        bool atElse = false;
        i = skipBranch(cap, i, true, atElse);
        break;
      }
      case 'e': {
        // The then-branch ran: the else-branch is skipped, with any
        // %e of an else-if chain after it.
        bool atElse = false;
        i = skipBranch(cap, i, false, atElse);
        break;
      }
      case ';':
        break;
      default:
        return {};
    }
  }
  return out;
}

}  // namespace qm
