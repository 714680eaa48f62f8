// wcwidth for the Windows build, which has none: the screen writer asks it
// whether a glyph takes one column. The console draws each of code page
// 437's glyphs in one column; control characters have no width.
// (cmake/windows.cmake hands it to writer.cpp before its own headers.)
#pragma once

#include <cwchar>

inline int wcwidth(wchar_t c) {
  if (c == 0) return 0;
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return -1;
  return 1;
}
