// The parameters of terminal strings filled in without terminfo, as the
// Windows console's profile needs them: the same bytes as tparm, checked
// against xterm's strings and, where the system has terminfo, against tparm
// itself for every terminal type there.
#include "console/capfill.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "console/consoleprofile.h"
#include "console/terminfo.h"

namespace qm {
namespace {

TEST(FillParameters, TheStringsOfCursorMotionAndColours) {
  const std::string setaf =
      "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  struct Case {
    std::string cap;
    int a, b;
    std::string filled;
  } cases[] = {
      {"\x1b[%i%p1%d;%p2%dH", 0, 0, "\x1b[1;1H"},
      {"\x1b[%i%p1%d;%p2%dH", 24, 79, "\x1b[25;80H"},
      {"\x1b[%p1%dX", 12, 0, "\x1b[12X"},
      {"\x1b[%i%p1%dG", 9, 0, "\x1b[10G"},
      {setaf, 3, 0, "\x1b[33m"},
      {setaf, 11, 0, "\x1b[93m"},
      {setaf, 200, 0, "\x1b[38;5;200m"},
      // Widths, characters, arithmetic, logic and a plain percent.
      {"%p1%03d|%p2%2d|%%", 7, 5, "007| 5|%"},
      {"%p1%c%'A'%p2%+%c", 'x', 2, "xC"},
      {"%p1%{3}%*%p2%-%d %p1%p2%m%d %p1%p2%/%d", 7, 2, "19 1 3"},
      {"%?%p1%p2%>%tbig%;%?%p1%!%tzero%e%p1%~%d%;", 0, 0, "zero"},
      {"%?%p1%p2%>%tbig%;%?%p1%!%tzero%e%p1%~%d%;", 3, 0, "big-4"},
      {"%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%eother%;", 2, 0, "two"},
      {"%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%eother%;", 1, 0, "one"},
      {"%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%eother%;", 5, 0, "other"},
      {"%p1%p2%&%d %p1%p2%|%d %p1%p2%^%d %p1%p2%A%d %p1%p2%O%d", 6, 3,
       "2 7 5 1 1"},
      // What cannot be filled in fills in as nothing.
      {"%z", 0, 0, ""},
      {"%p0", 0, 0, ""},
      {"abc%", 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cap);
    EXPECT_EQ(fillParameters(c.cap, c.a, c.b), c.filled);
  }
}

// Arithmetic past an int's range wraps round instead of overflowing (each
// of these overflowed under the undefined-behaviour sanitizer), and a width
// no terminal asks for is refused rather than allocated.
TEST(FillParameters, ArithmeticWrapsAndWidthsAreBounded) {
  constexpr int kMost = 2147483647;
  struct Case {
    std::string cap;
    int a, b;
    std::string filled;
  } cases[] = {
      {"%p1%p2%+%d", kMost, 1, "-2147483648"},
      {"%p1%p2%-%d", -kMost - 1, 1, "2147483647"},
      {"%p1%p2%*%d", 65536, 65536, "0"},
      {"%p1%p2%/%d", -kMost - 1, -1, "-2147483648"},
      {"%p1%p2%m%d", -kMost - 1, -1, "0"},
      {"%{99999999999}%d", 0, 0, "1215752191"},
      {"%{-2147483648}%d", 0, 0, "-2147483648"},
      {"%i%p1%d;%p2%d", kMost, kMost, "-2147483648;-2147483648"},
      {"%p1%64d", 7, 0, std::string(63, ' ') + "7"},
      // Padded as printf pads a negative number.
      {"%p1%03d|%p1%4d", -5, 0, "-05|  -5"},
      {"%p1%65d", 7, 0, ""},
      {"%p1%99999999999999999999d", 7, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cap);
    EXPECT_EQ(fillParameters(c.cap, c.a, c.b), c.filled);
  }
}

// Where fillCap is terminfo's tparm, the two agree on every parameterised
// string of every terminal type the machine has an entry for.
TEST(FillParameters, AgreesWithTparm) {
  int compared = 0;
  for (const char* term :
       {"xterm-256color", "xterm", "tmux-256color", "screen", "linux", "vt100",
        "vt220", "rxvt-unicode", "st", "ansi", "putty"}) {
    TermCaps caps;
    if (!loadTerminal(term, caps).empty()) continue;
    for (const std::string* cap :
         {&caps.cup, &caps.hpa, &caps.vpa, &caps.cuf, &caps.cub, &caps.cuu,
          &caps.cud, &caps.ech, &caps.setaf, &caps.setab, &caps.setf,
          &caps.setb}) {
      if (cap->empty()) continue;
      for (const auto& [a, b] : {std::pair{0, 0},
                                 {1, 0},
                                 {7, 3},
                                 {8, 79},
                                 {15, 24},
                                 {24, 0},
                                 {200, 100}}) {
        SCOPED_TRACE(std::string(term) + " " + *cap);
        EXPECT_EQ(fillParameters(*cap, a, b), fillCap(*cap, a, b));
        ++compared;
      }
    }
  }
  unloadTerminal();
  if (compared == 0) GTEST_SKIP() << "no terminfo entries here";
}

// The Windows console's profile holds what the screen writer needs: it
// places the cursor, clears, and draws in sixteen colours, its strings
// filled in as the Windows build fills them (fillParameters), on every
// system. (The screens it draws: e2e/windowsprofile_test.cpp.)
TEST(FillParameters, TheWindowsConsoleProfileMovesAndColours) {
  const TermCaps caps = windowsConsoleProfile();
  EXPECT_EQ(caps.name, "windows-console");
  EXPECT_EQ(fillParameters(caps.cup, 2, 5), "\x1b[3;6H");
  EXPECT_EQ(fillParameters(caps.hpa, 9), "\x1b[10G");
  EXPECT_EQ(fillParameters(caps.vpa, 0), "\x1b[1d");
  EXPECT_EQ(fillParameters(caps.csr, 4, 23), "\x1b[5;24r");
  // ANSI 0 to 7 as 30-37 and 40-47, 8 to 15 as 90-97 and 100-107.
  for (int c = 0; c < 16; ++c) {
    SCOPED_TRACE(c);
    const int base = c < 8 ? c : c - 8 + 60;
    EXPECT_EQ(fillParameters(caps.setaf, c),
              "\x1b[" + std::to_string(30 + base) + "m");
    EXPECT_EQ(fillParameters(caps.setab, c),
              "\x1b[" + std::to_string(40 + base) + "m");
  }
  EXPECT_EQ(caps.colors, 16);
  EXPECT_TRUE(caps.bce && caps.msgr && caps.am);
}

}  // namespace
}  // namespace qm
