// The yardstick for the editor's start-up: the same bare ncurses program as
// bare_ncurses.c, written in C++ and linked as the editor is (the shared
// libstdc++ and libgcc of the system), so that both load the same C++
// runtime. It builds its rows with std::string, which the runtime provides.
#include <curses.h>

#include <clocale>
#include <string>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  for (int y = 0; y < 25; ++y) {
    const std::string row =
        std::string(y + 1 < 10 ? "Row  " : "Row ") + std::to_string(y + 1) +
        " of the one screen this program draws before it waits for a key.";
    mvaddstr(y, 0, row.c_str());
  }
  refresh();
  getch();
  endwin();
  return 0;
}
