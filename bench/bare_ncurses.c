/* The second yardstick for the editor's start-up: a C program that does no
   more than start ncurses, draw one screen of 25 rows of text and wait for a
   key. */
#include <curses.h>
#include <locale.h>

int main(void) {
  int y;
  setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  for (y = 0; y < 25; ++y)
    mvprintw(y, 0,
             "Row %2d of the one screen this program draws before it "
             "waits for a key.",
             y + 1);
  refresh();
  getch();
  endwin();
  return 0;
}
