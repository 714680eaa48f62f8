// The yardstick for the editor's start-up: a program that does no more than
// start ncurses, draw one screen of 25 rows of text and wait for a key.
#include <curses.h>

#include <clocale>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  for (int y = 0; y < 25; ++y)
    mvprintw(y, 0,
             "Row %2d of the one screen this program draws before it "
             "waits for a key.",
             y + 1);
  refresh();
  getch();
  endwin();
  return 0;
}
