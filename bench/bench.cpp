// The speed figures of the editor, printed as a table with their goals:
//   (a) bytes sent to the terminal per key, against a lower bound no
//       program can beat on that terminal (bound.h) and against ncurses
//       drawing the same frames (curses_replay.c);
//   (b) processing time per key over a long scripted key sequence;
//   (c) time from start to the first complete frame of the slot menu,
//       against a bare ncurses program in C++ that draws one screen, and
//       the same program in C;
//   (d) CPU time used while the roster sits idle.
// (a), (c) and (d) run the real program in a pseudo-terminal read back by
// libvterm (the end-to-end tests' qm::e2e::Terminal); (b) runs the editor on
// the scripted back end under Google Benchmark.
//
// Arguments: any of "keys", "bytes", "startup", "idle" picks those parts
// (all of them without any); "--dump" prints what each key of (a) sent.
// Google Benchmark's own --benchmark_* flags apply to (b).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bound.h"
#include "console/terminfo.h"
#include "console/writer.h"
#include "harness.h"
#include "least.h"
#include "pty.h"

#if !defined(QM_BARE_CXX_BINARY) || !defined(QM_BARE_C_BINARY) || \
    !defined(QM_CURSES_REPLAY)
#error \
    "QM_BARE_CXX_BINARY, QM_BARE_C_BINARY and QM_CURSES_REPLAY must name the bare programs"
#endif

namespace qm::bench {
namespace {

using e2e::Terminal;
using test::GameFolder;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kUnits = 399;
constexpr milliseconds kQuiet{150};

std::string format(const char* fmt, double a, double b = 0, double c = 0) {
  char buf[512];
  std::snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}

// ---- The table ------------------------------------------------------------

struct Row {
  std::string figure, measured, goal, result;
};
std::vector<Row> gRows;
std::vector<std::string> gNotes;

void addRow(std::string figure, std::string measured, std::string goal,
            std::string result) {
  gRows.push_back({std::move(figure), std::move(measured), std::move(goal),
                   std::move(result)});
}

void printTable() {
  size_t w[3] = {6, 8, 4};
  for (const Row& r : gRows) {
    w[0] = std::max(w[0], r.figure.size());
    w[1] = std::max(w[1], r.measured.size());
    w[2] = std::max(w[2], r.goal.size());
  }
  auto line = [&](const std::string& a, const std::string& b,
                  const std::string& c, const std::string& d) {
    std::printf("%-*s  %-*s  %-*s  %s\n", static_cast<int>(w[0]), a.c_str(),
                static_cast<int>(w[1]), b.c_str(), static_cast<int>(w[2]),
                c.c_str(), d.c_str());
  };
  std::printf("\nSpeed figures\n\n");
  line("Figure", "Measured", "Goal", "Result");
  line(std::string(w[0], '-'), std::string(w[1], '-'), std::string(w[2], '-'),
       "------");
  for (const Row& r : gRows) line(r.figure, r.measured, r.goal, r.result);
  if (!gNotes.empty()) std::printf("\n");
  for (const std::string& n : gNotes) std::printf("%s\n", n.c_str());
  std::fflush(stdout);
}

// ---- Saves ------------------------------------------------------------------

build::SaveSpec fullSave() {
  build::SaveSpec recipe;
  recipe.label1 = "Poland";
  recipe.label2 = "Campaign";
  recipe.units = build::sampleUnits(kUnits, recipe.layout);
  return recipe;
}

// The game folder of the terminal runs: the 399-unit save in slot 1, a
// small one in slot 3.
void fillFolder(const GameFolder& folder) {
  folder.put("game.sv0", build::buildSave(fullSave()));
  build::SaveSpec small;
  small.label1 = "Norway";
  small.units = build::sampleUnits(12, small.layout);
  folder.put("game.sv2", build::buildSave(small));
}

Terminal::Options programIn(const GameFolder& folder) {
  Terminal::Options o;
  o.folder = folder.path;
  return o;
}

// ---- The program in a terminal ----------------------------------------------

// Reads output until none has come for `quiet`; false when the program was
// still writing at the deadline.
bool waitQuiet(Terminal& t, milliseconds quiet,
               milliseconds deadline = Terminal::kDeadline) {
  const auto end = Clock::now() + deadline;
  while (Clock::now() < end) {
    const size_t before = t.output().size();
    if (!t.waitUntil([&] { return t.output().size() != before; }, quiet))
      return true;
  }
  return false;
}

// Ends the program with a signal and reaps it.
void stop(Terminal& t, int sig) {
  t.kill(sig);
  t.waitExit();
}

// The screen as the emulator holds it at one moment.
struct Snapshot {
  int rows = 0, cols = 0;
  std::vector<VTermScreenCell> cells;              // row by row
  const VTermScreenCell& at(int x, int y) const {  // 1-based
    return cells[static_cast<size_t>((y - 1) * cols + (x - 1))];
  }
};

Snapshot snapshot(const Terminal& t) {
  Snapshot s;
  s.rows = t.rows();
  s.cols = t.cols();
  for (int y = 1; y <= s.rows; ++y)
    for (int x = 1; x <= s.cols; ++x) s.cells.push_back(t.cell(x, y));
  return s;
}

// A cell never written holds no character; it looks like a blank.
uint32_t firstChar(const VTermScreenCell& c) {
  return c.chars[0] == 0 ? ' ' : c.chars[0];
}

// Do two cells look different (text, colours or attributes)?
bool cellsDiffer(const VTermScreenCell& a, const VTermScreenCell& b) {
  if (firstChar(a) != firstChar(b)) return true;
  for (int i = 1; i < VTERM_MAX_CHARS_PER_CELL; ++i) {
    if (a.chars[i] != b.chars[i]) return true;
    if (a.chars[i] == 0) break;
  }
  if (a.width != b.width) return true;
  if (a.attrs.bold != b.attrs.bold || a.attrs.underline != b.attrs.underline ||
      a.attrs.italic != b.attrs.italic || a.attrs.blink != b.attrs.blink ||
      a.attrs.reverse != b.attrs.reverse || a.attrs.strike != b.attrs.strike)
    return true;
  return !vterm_color_is_equal(&a.fg, &b.fg) ||
         !vterm_color_is_equal(&a.bg, &b.bg);
}

bool slotMenuShown(const Terminal& p) {
  return p.findRow("file number to edit (Q to quit):") != 0 &&
         p.rowText(16).find("0  -empty-") != std::string::npos;
}

// The roster's status line; the legend's words below it differ on a
// terminal without colours, and the wait for quiet lets them come.
bool rosterShown(const Terminal& p) {
  return p.rowText(17).find("Unit   1 of 399") == 0;
}

// Starts the program and opens slot 1; false when the roster never came.
bool openRoster(Terminal& p) {
  if (!p.waitUntil([&] { return slotMenuShown(p); })) return false;
  p.send("1");
  if (!p.waitUntil([&] { return rosterShown(p); })) return false;
  waitQuiet(p, milliseconds(300));
  return true;
}

// ---- (a) Bytes per key
// --------------------------------------------------------

// The terminal types the bytes are measured on.
// vt100 and vt220: without colours (vt100 without erasing characters,
// inserting or deleting); linux: the console, which erases in the pen's
// colours.
const char* const kByteTerms[] = {"xterm-256color", "tmux-256color", "vt100",
                                  "vt220", "linux"};

// What a key changed on the screen, and the fewest bytes any program could
// send for that change on the terminal (bound.h).
struct Change {
  int cells = 0;
  int least = 0;
};

// The attributes and colours text is written with.
struct Pen {
  VTermColor fg, bg;
  bool bold = false, reverse = false, underline = false;
};

Pen penOf(const VTermScreenCell& c) {
  return {c.fg, c.bg, static_cast<bool>(c.attrs.bold),
          static_cast<bool>(c.attrs.reverse), c.attrs.underline != 0};
}

bool sameColour(const VTermColor& a, const VTermColor& b) {
  return vterm_color_is_equal(&a, &b);
}

bool isDefault(const VTermColor& c) {
  return VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c);
}

bool samePen(const Pen& a, const Pen& b) {
  return a.bold == b.bold && a.reverse == b.reverse &&
         a.underline == b.underline && sameColour(a.fg, b.fg) &&
         sameColour(a.bg, b.bg);
}

// The fewest bytes of an SGR sequence that sets the pen to `to` from any
// other: ESC [, one parameter (the shortest of what `to` has: an attribute,
// a colour, or a default colour), m; the default pen by ESC [ m.
int sgrBytes(const Least& least, const Pen& to) {
  std::vector<std::string> params;
  if (to.bold) params.push_back(least.bold());
  if (to.reverse) params.push_back(least.reverse());
  if (to.underline) params.push_back(least.underline());
  auto colour = [&](const VTermColor& c, bool fg) {
    if (isDefault(c)) return std::string(fg ? "39" : "49");
    const int i = VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : 0;
    return fg ? least.foreground(i) : least.background(i);
  };
  const bool plain = params.empty() && isDefault(to.fg) && isDefault(to.bg);
  if (plain) return std::min(3, least.reset());
  params.push_back(colour(to.fg, true));
  params.push_back(colour(to.bg, false));
  size_t shortest = SIZE_MAX;
  for (const std::string& p : params)
    shortest = std::min(shortest, std::max<size_t>(p.size(), 1));
  return 3 + static_cast<int>(shortest);
}

int utf8Size(const VTermScreenCell& c) {
  std::string s;
  if (c.chars[0] == 0) return 1;  // drawn as a blank
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i)
    appendUtf8(s, static_cast<char32_t>(c.chars[i]));
  return static_cast<int>(s.size());
}

// The terminal's state around a key.
struct State {
  Snapshot screen;
  int x = 0, y = 0;  // the cursor, 0-based
  bool cursorShown = false;
  Pen pen;
};

State stateOf(const Terminal& t) {
  State s;
  s.screen = snapshot(t);
  s.x = t.cursorColumn() - 1;
  s.y = t.cursorRow() - 1;
  s.cursorShown = t.cursorVisible();
  s.pen = {t.penForeground(), t.penBackground(), t.penBold(), t.penReverse(),
           t.penUnderline()};
  return s;
}

// A blank: its foreground shows nowhere (no underline, no reverse).
bool blankCell(const VTermScreenCell& c) {
  return firstChar(c) == ' ' && c.chars[1] == 0 && !c.attrs.reverse &&
         !c.attrs.underline && !c.attrs.strike;
}

// The screens and pens of a key as the bound takes them: each cell's look
// as one number (a blank's foreground left out), each pen as an index
// into the SGR bytes that set it.
class Pictures {
 public:
  Pictures(const Least& least, bool bce) : least_(least), bce_(bce) {}

  Picture of(const State& s) {
    Picture p;
    for (const VTermScreenCell& c : s.screen.cells) p.cells.push_back(cell(c));
    p.x = s.x;
    p.y = s.y;
    p.cursorShown = s.cursorShown;
    p.pen = look(s.pen);
    return p;
  }
  const std::vector<int>& sgr() const { return sgr_; }

 private:
  BoundCell cell(const VTermScreenCell& c) {
    BoundCell b;
    const bool blank = blankCell(c);
    std::string key;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i)
      key += std::to_string(c.chars[i]) + ",";
    if (c.chars[0] == 0) key = "32,";
    key += "w" + std::to_string(c.width);
    key += c.attrs.bold ? "b" : "";
    key += c.attrs.underline ? "u" : "";
    key += c.attrs.italic ? "i" : "";
    key += c.attrs.blink ? "k" : "";
    key += c.attrs.reverse ? "r" : "";
    key += c.attrs.strike ? "s" : "";
    if (!blank) key += "f" + colour(c.fg);
    key += "g" + colour(c.bg);
    b.value = intern(key);
    b.bytes = utf8Size(c);
    // A blank is printed with any pen of its background.
    b.look = blank ? -1 : look(penOf(c));
    b.erasable =
        blank && !c.attrs.bold && !c.attrs.blink && (bce_ || isDefault(c.bg));
    return b;
  }
  static std::string colour(const VTermColor& c) {
    if (isDefault(c)) return "d";
    if (VTERM_COLOR_IS_INDEXED(&c)) return std::to_string(c.indexed.idx);
    return std::to_string(c.rgb.red) + "." + std::to_string(c.rgb.green) + "." +
           std::to_string(c.rgb.blue);
  }
  uint64_t intern(const std::string& key) {
    const auto [it, added] = values_.emplace(key, values_.size());
    return it->second;
  }
  int look(const Pen& p) {
    for (size_t i = 0; i < pens_.size(); ++i)
      if (samePen(pens_[i], p)) return static_cast<int>(i);
    pens_.push_back(p);
    sgr_.push_back(sgrBytes(least_, p));
    return static_cast<int>(pens_.size() - 1);
  }

  const Least& least_;
  bool bce_;
  std::map<std::string, uint64_t> values_;
  std::vector<Pen> pens_;
  std::vector<int> sgr_;
};

Change leastChange(const Least& least, const State& before,
                   const State& after) {
  Change ch;
  for (size_t i = 0; i < after.screen.cells.size(); ++i)
    if (cellsDiffer(before.screen.cells[i], after.screen.cells[i])) ++ch.cells;
  Pictures pictures(least, least.bce());
  const Picture b = pictures.of(before), a = pictures.of(after);
  const Costs costs = least.costs(before.screen.rows, before.screen.cols);
  ch.least = lowerBound(costs, b, a, pictures.sgr());
  return ch;
}

bool screensDiffer(const Snapshot& a, const Snapshot& b) {
  for (size_t i = 0; i < a.cells.size(); ++i)
    if (cellsDiffer(a.cells[i], b.cells[i])) return true;
  return false;
}

std::string printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1b)
      out += "\\e";
    else if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else
      out += static_cast<char>(c);
  }
  return out;
}

struct KeyCost {
  size_t bytes = 0;
  int cells = 0, least = 0;
  size_t frame = 0;   // the screen after the key, in the run's frames
  size_t curses = 0;  // the curses peer's bytes for the same change
};

bool gDump = false;
// Keys whose output was below the fewest bytes: the bound is wrong.
std::vector<std::string> gBelow;

// Sends one key, reads until the screen has changed and the program has been
// quiet for a while, and measures what was sent against the least that
// change needs; the screen after it is kept in `frames`.
KeyCost measureKey(Terminal& p, const Least& least, const std::string& key,
                   const std::string& name, std::vector<State>& frames) {
  const State before = stateOf(p);
  const size_t start = p.output().size();
  p.send(key);
  if (!p.waitUntil([&] { return screensDiffer(before.screen, snapshot(p)); },
                   milliseconds(3000)))
    gNotes.push_back("warning: " + name + " changed nothing on the screen");
  waitQuiet(p, kQuiet);
  frames.push_back(stateOf(p));
  const Change ch = leastChange(least, before, frames.back());
  KeyCost k{p.output().size() - start, ch.cells, ch.least, frames.size() - 1,
            0};
  const std::string sent = printable(p.output().substr(start));
  if (k.bytes < static_cast<size_t>(k.least))
    gBelow.push_back(name + ": " + std::to_string(k.bytes) + " bytes, least " +
                     std::to_string(k.least) + ": " + sent);
  if (gDump)
    std::printf("%-8s %4zu bytes, %3d cells, least %4d: %s\n", name.c_str(),
                k.bytes, k.cells, k.least, sent.c_str());
  return k;
}

// The frames as curses_replay reads them. A blank without underline or
// reverse shows no foreground nor bold, and the editor leaves them in any
// pen: such a blank is given to curses in the foreground and bold it had
// in the frame before where its background stays, else in those of the
// cell before it, so that curses need change neither for it.
void writeFrames(const std::string& path, const std::vector<State>& frames) {
  std::ofstream out(path);
  auto colour = [](const VTermColor& c) {
    if (isDefault(c) || !VTERM_COLOR_IS_INDEXED(&c)) return -1;
    return static_cast<int>(c.indexed.idx);
  };
  struct Given {
    int fg = -1, bg = -2;
    bool bold = false, plainBlank = false;
  };
  std::vector<Given> before;
  for (const State& f : frames) {
    out << "F " << f.screen.rows << ' ' << f.screen.cols << ' ' << f.x << ' '
        << f.y << ' ' << (f.cursorShown ? 1 : 0) << '\n';
    std::vector<Given> given(f.screen.cells.size());
    for (size_t i = 0; i < f.screen.cells.size(); ++i) {
      const VTermScreenCell& c = f.screen.cells[i];
      Given& g = given[i];
      g = {colour(c.fg), colour(c.bg), static_cast<bool>(c.attrs.bold),
           firstChar(c) == ' ' && !c.attrs.reverse && c.attrs.underline == 0};
      if (g.plainBlank) {
        const bool stays =
            i < before.size() && before[i].plainBlank && before[i].bg == g.bg;
        const bool rowStart = i % static_cast<size_t>(f.screen.cols) == 0;
        const Given from = stays      ? before[i]
                           : rowStart ? Given{}
                                      : given[i - 1];
        g.fg = from.fg;
        g.bold = from.bold;
      }
      const int attrs = (g.bold ? 1 : 0) | (c.attrs.reverse ? 2 : 0) |
                        (c.attrs.underline != 0 ? 4 : 0);
      char line[64];
      std::snprintf(line, sizeof line, "%x %d %d %d\n", firstChar(c), g.fg,
                    g.bg, attrs);
      out << line;
    }
    before = std::move(given);
  }
}

// The curses peer's bytes for each frame after the first: ncurses drawing
// the same frames in the same terminal, a key between each.
std::vector<size_t> cursesBytes(const std::string& term,
                                const std::vector<State>& frames) {
  GameFolder folder;
  writeFrames(folder.file("frames"), frames);
  Terminal::Options o;
  o.program = QM_CURSES_REPLAY;
  o.folder = folder.path;
  o.term = term;
  o.env.push_back("QM_FRAMES=" + folder.file("frames"));
  Terminal t(o);
  std::vector<size_t> bytes(frames.size(), 0);
  waitQuiet(t, milliseconds(300));
  for (size_t i = 1; i < frames.size(); ++i) {
    const size_t start = t.output().size();
    t.send("x");
    t.waitUntil([&] { return t.output().size() != start; }, milliseconds(1000));
    waitQuiet(t, milliseconds(60));
    bytes[i] = t.output().size() - start;
  }
  stop(t, SIGKILL);
  return bytes;
}

// The goal: within 1.3 times the bound where a key sends 100 bytes or more
// (below that, shown only), and never more than curses.
void addBytesRow(const std::string& figure, const std::vector<KeyCost>& samples,
                 double keysEach) {
  KeyCost sum;
  for (const KeyCost& k : samples) {
    sum.bytes += k.bytes;
    sum.cells += k.cells;
    sum.least += k.least;
    sum.curses += k.curses;
  }
  const double n = static_cast<double>(samples.size());
  const double bytes = static_cast<double>(sum.bytes) / n;
  const double ratio =
      sum.least > 0 ? static_cast<double>(sum.bytes) / sum.least : 0;
  const double curses = static_cast<double>(sum.curses) / n;
  std::string measured =
      format("%.0f B, bound %.0f B = %.2fx", bytes, sum.least / n, ratio) +
      format("; curses %.0f B (%.2fx)", curses,
             curses > 0 ? bytes / curses : 0);
  if (keysEach > 1) measured += format("; %.0f B/key", bytes / keysEach);
  const bool small = bytes / keysEach < 100;
  const bool nearBound = ratio <= 1.3 || small;
  const bool underCurses = sum.bytes <= sum.curses;
  std::string result = nearBound && underCurses ? "PASS" : "MISS";
  if (small) result += " (under 100 B: bound shown only)";
  addRow(figure, measured, "<= 1.3x bound, <= curses", result);
}

void benchBytes(const std::string& term) {
  const std::string at = "(a) " + term + ": ";
  Least least(term);
  if (!least.ok()) {
    addRow(at + "bytes per key", "no terminfo entry", "", "ERROR");
    return;
  }
  GameFolder folder;
  fillFolder(folder);
  Terminal::Options o = programIn(folder);
  o.term = term;
  Terminal p(o);
  if (!openRoster(p)) {
    addRow(at + "bytes per key", "the roster never showed", "", "ERROR");
    return;
  }
  std::vector<State> frames = {stateOf(p)};
  const std::string down = "\x1b[B", right = "\x1b[C", pageDown = "\x1b[6~",
                    end = "\x1b[F", home = "\x1b[H";
  std::vector<KeyCost> downs, rights, pages, ends;
  std::vector<std::vector<KeyCost>> edits;
  auto key = [&](const std::string& k, const std::string& name) {
    return measureKey(p, least, k, name, frames);
  };
  for (int i = 0; i < 5; ++i) downs.push_back(key(down, "Down"));
  // Nine steps round the eight columns end on the strength column.
  for (int i = 0; i < 9; ++i) rights.push_back(key(right, "Right"));
  for (int i = 0; i < 5; ++i) pages.push_back(key(pageDown, "PgDn"));
  for (int i = 0; i < 3; ++i) {
    ends.push_back(key(end, "End"));
    key(home, "Home");
  }
  for (const std::string value : {"42", "7", "199"}) {
    std::vector<std::string> keys = {"\r"};
    for (char d : value) keys.emplace_back(1, d);
    keys.emplace_back("\r");
    edits.emplace_back();
    for (const std::string& k : keys)
      edits.back().push_back(key(k, k == "\r" ? "Enter" : "digit " + k));
  }
  // The page moved by one unit: Down on its last row, Up on its first.
  const std::string up = "\x1b[A";
  std::vector<KeyCost> scrollsDown, scrollsUp;
  key(home, "Home");
  for (int i = 0; i < 9; ++i) key(down, "Down");
  for (int i = 0; i < 5; ++i) scrollsDown.push_back(key(down, "Down 1"));
  for (int i = 0; i < 9; ++i) key(up, "Up");
  for (int i = 0; i < 5; ++i) scrollsUp.push_back(key(up, "Up 1"));
  stop(p, SIGTERM);
  const std::vector<size_t> curses = cursesBytes(term, frames);
  for (auto* keys : {&downs, &rights, &pages, &ends, &scrollsDown, &scrollsUp})
    for (KeyCost& k : *keys) k.curses = curses[k.frame];
  std::vector<KeyCost> editSums;
  size_t editKeys = 0;
  for (std::vector<KeyCost>& e : edits) {
    KeyCost sum;
    for (KeyCost& k : e) {
      sum.bytes += k.bytes;
      sum.cells += k.cells;
      sum.least += k.least;
      sum.curses += curses[k.frame];
    }
    editKeys += e.size();
    editSums.push_back(sum);
  }
  addBytesRow(at + "Down", downs, 1);
  addBytesRow(at + "Right", rights, 1);
  addBytesRow(at + "Page Down", pages, 1);
  addBytesRow(at + "End", ends, 1);
  addBytesRow(at + "Down on the last row", scrollsDown, 1);
  addBytesRow(at + "Up on the first row", scrollsUp, 1);
  const double keysPerEdit =
      static_cast<double>(editKeys) / static_cast<double>(edits.size());
  addBytesRow(at + format("strength edit (%.0f keys)", keysPerEdit), editSums,
              keysPerEdit);
}

void benchBytes() {
  for (const char* term : kByteTerms) benchBytes(term);
  addRow("(a) no key below the least", gBelow.empty() ? "none" : gBelow[0],
         "none", gBelow.empty() ? "PASS" : "ERROR");
  gNotes.push_back(
      "(a) C.UTF-8, 399 units; the mean of 5 Down, 9 Right, 5 Page Down, 3 "
      "End (each after Home), 3 strength edits (Enter, 1 to 3 digits, "
      "Enter), 5 Down on the page's last row and 5 Up on its first (each "
      "moving the page by one unit). Bound: the fewest bytes any program "
      "could send for the change (bench/bound.h: any order of writing, every "
      "motion of the terminfo entry, tabs to any column, the cursor "
      "restored, erases, scrolls of any region by any count, inserts and "
      "deletes of characters, repeats, one SGR parameter per look; "
      "wherever unsure, the cheaper way). Curses: the same frames drawn by "
      "ncurses (bench/curses_replay.c) in the same terminal.");
}

// ---- (b) Processing time per key
// ------------------------------------------------

constexpr int kScriptKeys = 20000;

// A mix of every roster movement, mostly single steps.
std::vector<uint16_t> mixedKeys() {
  struct Weighted {
    uint16_t code;
    int weight;
  };
  const Weighted mix[] = {{key::Down, 30}, {key::Up, 25},      {key::Right, 12},
                          {key::Left, 10}, {key::PageDown, 9}, {key::PageUp, 8},
                          {key::Home, 3},  {key::End, 3}};
  std::vector<int> weights;
  for (const Weighted& w : mix) weights.push_back(w.weight);
  std::mt19937 random(4099);
  std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
  std::vector<uint16_t> keys;
  for (int i = 0; i < kScriptKeys; ++i) keys.push_back(mix[pick(random)].code);
  return keys;
}

// The key script on the roster, each screen it waits on handed to `draw`;
// the time from the roster's first wait to the end.
void runScript(benchmark::State& state,
               const std::function<void(const Console&)>& draw) {
  const std::vector<uint16_t> keys = mixedKeys();
  const std::vector<uint8_t> save = build::buildSave(fullSave());
  for (auto _ : state) {
    test::Session s;
    s.folder.put("game.sv0", save);
    s.backend.type("1");
    s.backend.keys(keys);
    // The clock starts when the roster first waits for a key.
    Clock::time_point begin{};
    bool started = false;
    s.backend.onWait = [&](const Console& con) {
      if (!started && s.backend.queue.size() == keys.size()) {
        started = true;
        begin = Clock::now();
      }
      if (started) draw(con);
    };
    s.run();
    const auto end = Clock::now();
    if (!started || s.exited() || !s.backend.queue.empty()) {
      state.SkipWithError("the key script did not run on the roster");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
  }
  state.SetItemsProcessed(state.iterations() * kScriptKeys);
}

void BM_ScriptedKeys(benchmark::State& state) {
  runScript(state, [](const Console&) {});
}
BENCHMARK(BM_ScriptedKeys)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same with the screen writer making each screen's bytes for
// xterm-256color (nothing sent).
void BM_WrittenKeys(benchmark::State& state) {
  TermCaps caps;
  if (const std::string problem = loadTerminal("xterm-256color", caps);
      !problem.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  ScreenWriter writer(caps, true);
  writer.setLineFeedMovesDown(true);
  writer.enter();
  runScript(state, [&](const Console& con) {
    writer.frame(con);
    benchmark::DoNotOptimize(writer.take());
  });
  unloadTerminal();
}
BENCHMARK(BM_WrittenKeys)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Shows Google Benchmark's report and keeps the median.
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) error = r.error_message;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        medianMs[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medianMs;
  std::string error;
};

void benchKeys() {
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto scripted = reporter.medianMs.find("BM_ScriptedKeys"),
             written = reporter.medianMs.find("BM_WrittenKeys");
  if (!reporter.error.empty() || scripted == reporter.medianMs.end() ||
      written == reporter.medianMs.end()) {
    addRow("(b) processing time per key", reporter.error, "", "ERROR");
    return;
  }
  const double us = scripted->second * 1000.0 / kScriptKeys;
  addRow("(b) processing time per key", format("%.2f us", us), "(no goal set)",
         "-");
  addRow("(b) the same with the screen writer",
         format("%.2f us", written->second * 1000.0 / kScriptKeys),
         "(no goal set)", "-");
  gNotes.push_back(format(
      "(b) scripted back end, %.0f mixed roster movements on a %.0f-unit "
      "save, the median repetition; the screen grid is drawn but no "
      "terminal, then again with the screen writer making each screen's "
      "bytes for xterm-256color.",
      kScriptKeys, kUnits));
}

// ---- (c) Start-up
// --------------------------------------------------------------

constexpr int kStartRuns = 21;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Milliseconds from the fork to the condition, or -1.
double timeToFrame(const Terminal::Options& o,
                   const std::function<bool(const Terminal&)>& frame) {
  Terminal p(o);
  if (!p.waitUntil([&] { return frame(p); })) return -1;
  const double ms =
      std::chrono::duration<double, std::milli>(Clock::now() - p.started())
          .count();
  stop(p, SIGKILL);
  return ms;
}

void benchStartup() {
  GameFolder folder;
  fillFolder(folder);
  const Terminal::Options program = programIn(folder);
  Terminal::Options bareCxx = program, bareC = program;
  bareCxx.program = QM_BARE_CXX_BINARY;
  bareC.program = QM_BARE_C_BINARY;
  auto bareFrame = [](const Terminal& p) {
    return p.rowText(1).find("Row  1 ") == 0 &&
           p.rowText(25).find("Row 25 ") == 0;
  };
  std::vector<double> ours, cxx, c;
  // Taken in turns, so that all three see the same load on the machine.
  for (int i = 0; i < kStartRuns; ++i) {
    const double a = timeToFrame(program, slotMenuShown);
    const double b = timeToFrame(bareCxx, bareFrame);
    const double d = timeToFrame(bareC, bareFrame);
    if (a < 0 || b < 0 || d < 0) {
      addRow("(c) start-up to first frame", "a frame never showed", "",
             "ERROR");
      return;
    }
    ours.push_back(a);
    cxx.push_back(b);
    c.push_back(d);
  }
  const double a = median(ours), b = median(cxx), d = median(c);
  addRow("(c) start-up to first frame",
         format("%.1f ms (bare ncurses in C++ %.1f ms) = %.2fx", a, b, a / b),
         "<= 1.5x bare C++", a <= 1.5 * b ? "PASS" : "MISS");
  addRow("(c) start-up, against bare C",
         format("%.1f ms (bare ncurses in C %.1f ms) = %.2fx", a, d, a / d),
         "<= 1.1x bare C", a <= 1.1 * d ? "PASS" : "MISS");
  gNotes.push_back(format(
      "(c) from the fork to the slot menu's prompt (bare: its 25th row) in "
      "libvterm, median of %.0f runs each, taken in turns. The bare C++ "
      "program is linked as the editor is (QM_STATIC_RUNTIME: the C++ "
      "runtime linked in).",
      kStartRuns));
}

// ---- (d) Idle CPU
// --------------------------------------------------------------

// utime + stime of the process, in clock ticks, or -1.
long cpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)),
                   std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string f;
  long utime = -1, stime = -1;
  // From field 3 (the state) on; utime and stime are fields 14 and 15.
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stol(f);
    if (i == 15) stime = std::stol(f);
  }
  return utime < 0 || stime < 0 ? -1 : utime + stime;
}

// Nanoseconds the scheduler has run the process, or -1.
long long cpuNanoseconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  if (!(in >> ns)) return -1;
  return ns;
}

constexpr int kIdleSeconds = 10;

void benchIdle() {
  GameFolder folder;
  fillFolder(folder);
  Terminal p(programIn(folder));
  if (!openRoster(p)) {
    addRow("(d) idle CPU at the roster", "the roster never showed", "",
           "ERROR");
    return;
  }
  const long ticks0 = cpuTicks(p.pid());
  const long long ns0 = cpuNanoseconds(p.pid());
  const size_t bytes0 = p.output().size();
  const auto begin = Clock::now();
  // Reads the program's output, sending nothing.
  p.waitUntil([] { return false; }, std::chrono::seconds(kIdleSeconds));
  const double wall =
      std::chrono::duration<double>(Clock::now() - begin).count();
  const long ticks1 = cpuTicks(p.pid());
  const long long ns1 = cpuNanoseconds(p.pid());
  const size_t written = p.output().size() - bytes0;
  stop(p, SIGTERM);
  if (ticks0 < 0 || ticks1 < 0) {
    addRow("(d) idle CPU at the roster", "no /proc/<pid>/stat", "", "ERROR");
    return;
  }
  const double tick = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  const double percent =
      100.0 * static_cast<double>(ticks1 - ticks0) * tick / wall;
  addRow("(d) idle CPU at the roster (stat)",
         format("%.3f %% (%.0f ticks in %.1f s)", percent,
                static_cast<double>(ticks1 - ticks0), wall),
         "< 0.1 %", percent < 0.1 ? "PASS" : "MISS");
  if (ns0 >= 0 && ns1 >= 0) {
    const double exact = 100.0 * static_cast<double>(ns1 - ns0) * 1e-9 / wall;
    addRow("(d) idle CPU at the roster (schedstat)",
           format("%.5f %% (%.3f ms in %.1f s)", exact,
                  static_cast<double>(ns1 - ns0) / 1e6, wall),
           "< 0.1 %", exact < 0.1 ? "PASS" : "MISS");
  }
  gNotes.push_back(format(
      "(d) utime+stime from /proc/<pid>/stat (%.0f ms ticks) and the run "
      "time from /proc/<pid>/schedstat, before and after %.0f s without "
      "input; the program wrote %.0f bytes meanwhile.",
      tick * 1000, kIdleSeconds, static_cast<double>(written)));
}

}  // namespace
}  // namespace qm::bench

int main(int argc, char** argv) {
  using namespace qm::bench;
  benchmark::Initialize(&argc, argv);
  std::set<std::string> parts;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--dump")
      gDump = true;
    else if (a == "keys" || a == "bytes" || a == "startup" || a == "idle")
      parts.insert(a);
    else {
      std::fprintf(stderr,
                   "usage: %s [keys] [bytes] [startup] [idle] [--dump] "
                   "[--benchmark_...]\n",
                   argv[0]);
      return 2;
    }
  }
  auto want = [&](const char* part) {
    return parts.empty() || parts.count(part) != 0;
  };
  // A program that ends early must not take the benchmark with it.
  signal(SIGPIPE, SIG_IGN);
  if (want("bytes")) benchBytes();
  if (want("keys")) benchKeys();
  if (want("startup")) benchStartup();
  if (want("idle")) benchIdle();
  // Table rows in the order of the figures.
  std::stable_sort(gRows.begin(), gRows.end(), [](const Row& a, const Row& b) {
    return a.figure.substr(0, 3) < b.figure.substr(0, 3);
  });
  std::stable_sort(gNotes.begin(), gNotes.end(),
                   [](const std::string& a, const std::string& b) {
                     return a.substr(0, 3) < b.substr(0, 3);
                   });
  printTable();
  for (const Row& r : gRows)
    if (r.result == "ERROR") return 1;
  return 0;
}
