/* The curses peer of the bytes per key: draws the frames the editor showed,
   one after another, with ncurses, a key between each. The frames come from
   the file QM_FRAMES names, each a line "F rows cols x y shown" and then
   one line a cell, row by row: "codepoint fg bg attributes" (colours -1 for
   the terminal's default, attributes 1 bold, 2 reverse, 4 underline). */
#define _XOPEN_SOURCE_EXTENDED 1
#include <curses.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

static short pairFg[256], pairBg[256];
static int pairs = 1;

/* The colour pair of fg on bg, made when first asked for. */
static short pairOf(int fg, int bg) {
  int i;
  if (fg < 0 && bg < 0) return 0;
  for (i = 1; i < pairs; ++i)
    if (pairFg[i] == fg && pairBg[i] == bg) return (short)i;
  if (pairs >= 256 || pairs >= COLOR_PAIRS) return 0;
  pairFg[pairs] = (short)fg;
  pairBg[pairs] = (short)bg;
  init_pair((short)pairs, (short)fg, (short)bg);
  return (short)pairs++;
}

int main(void) {
  const char* path = getenv("QM_FRAMES");
  FILE* in = path != NULL ? fopen(path, "r") : NULL;
  int rows, cols, x, y, shown;
  if (in == NULL) return 2;
  setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  nonl();
  idlok(stdscr, TRUE);
  if (has_colors()) {
    start_color();
    use_default_colors();
  }
  while (fscanf(in, " F %d %d %d %d %d", &rows, &cols, &x, &y, &shown) == 5) {
    int r, c;
    for (r = 0; r < rows; ++r)
      for (c = 0; c < cols; ++c) {
        unsigned cp;
        int fg, bg, attrs;
        attr_t a = A_NORMAL;
        wchar_t text[2];
        cchar_t cell;
        if (fscanf(in, " %x %d %d %d", &cp, &fg, &bg, &attrs) != 4) return 2;
        if (attrs & 1) a |= A_BOLD;
        if (attrs & 2) a |= A_REVERSE;
        if (attrs & 4) a |= A_UNDERLINE;
        text[0] = (wchar_t)cp;
        text[1] = 0;
        setcchar(&cell, text, a, has_colors() ? pairOf(fg, bg) : 0, NULL);
        mvadd_wch(r, c, &cell);
      }
    leaveok(stdscr, shown ? FALSE : TRUE);
    curs_set(shown ? 1 : 0);
    if (shown) move(y, x);
    refresh();
    getch();
  }
  endwin();
  return 0;
}
