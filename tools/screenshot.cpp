// Draws the roster as a user sees it, for the README:
//   screenshot OUT.svg
// Lays out the demo folder in a temporary directory, runs the real program
// there in an 80 x 25 pseudo-terminal, opens slot 1, moves the cursor a
// little and writes the screen as an SVG picture in the DOS text colours.
// tools/screenshot.sh turns it into docs/roster.png.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "demofolder.h"
#include "pty.h"

namespace {

using qm::e2e::Terminal;

constexpr int kCols = 80, kRows = 25;

// One cell of the picture, in pixels. The font size makes DejaVu Sans Mono's
// line (ascent 0.928 em + descent 0.236 em) exactly one cell high, so the
// legend's double bars join from row to row; its glyphs, 0.602 em wide, are
// squeezed a little to the cell's width.
constexpr double kCellW = 12, kCellH = 24;
constexpr double kFontSize = kCellH / (0.928 + 0.236);
constexpr double kBaseline = 0.928 * kFontSize;
constexpr double kSqueeze = kCellW / (0.602 * kFontSize);

// The sixteen colours of the DOS text screen, by DOS colour number.
constexpr int kDosRgb[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA}, {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA}, {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF}};
// The terminal's first sixteen colours (red before blue) in DOS numbers.
constexpr int kAnsiToDos[16] = {0, 4,  2,  6,  1, 5,  3,  7,
                                8, 12, 10, 14, 9, 13, 11, 15};

// A DOS colour as SVG writes it, #RRGGBB.
std::string svgColour(int dos) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02X%02X%02X", kDosRgb[dos][0],
                kDosRgb[dos][1], kDosRgb[dos][2]);
  return hex;
}

int nearestDos(int r, int g, int b) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 16; ++i) {
    const long dr = r - kDosRgb[i][0], dg = g - kDosRgb[i][1],
               db = b - kDosRgb[i][2];
    const long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

// The DOS colour number for a colour the terminal reports. The default
// colours are those of the DOS screen, light grey on black; colours of the
// 256-colour and direct-colour ranges go to the nearest of the sixteen.
int dosColour(const VTermColor& c, bool foreground, bool bold) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c)
                 : VTERM_COLOR_IS_DEFAULT_BG(&c))
    return foreground ? 7 : 0;
  if (VTERM_COLOR_IS_RGB(&c))
    return nearestDos(c.rgb.red, c.rgb.green, c.rgb.blue);
  const int idx = c.indexed.idx;
  if (idx < 16) {
    // An eight-colour terminal shows bold text in the bright colours.
    const int ansi = foreground && bold && idx < 8 ? idx + 8 : idx;
    return kAnsiToDos[ansi];
  }
  if (idx >= 232) {  // the grey ramp
    const int v = 8 + 10 * (idx - 232);
    return nearestDos(v, v, v);
  }
  auto level = [](int n) { return n == 0 ? 0 : 55 + 40 * n; };
  const int cube = idx - 16;
  return nearestDos(level(cube / 36), level(cube / 6 % 6), level(cube % 6));
}

// A cell's glyph as SVG text: XML-escaped, anything past ASCII as a
// character reference.
std::string glyphText(const VTermScreenCell& cell) {
  std::string out;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) {
    const uint32_t ch = cell.chars[i];
    if (ch == '&')
      out += "&amp;";
    else if (ch == '<')
      out += "&lt;";
    else if (ch == '>')
      out += "&gt;";
    else if (ch >= 0x20 && ch < 0x7F)
      out += static_cast<char>(ch);
    else {
      char ref[16];
      std::snprintf(ref, sizeof ref, "&#x%X;", static_cast<unsigned>(ch));
      out += ref;
    }
  }
  return out;
}

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string svgOf(const Terminal& t) {
  std::string rects, glyphs;
  for (int y = 1; y <= kRows; ++y) {
    int runStart = 1, runColour = -1;
    auto closeRun = [&](int end) {  // cells runStart .. end - 1
      if (runColour <= 0) return;   // black is the picture's ground
      rects += "<rect x=\"" + number((runStart - 1) * kCellW) + "\" y=\"" +
               number((y - 1) * kCellH) + "\" width=\"" +
               number((end - runStart) * kCellW) + "\" height=\"" +
               number(kCellH) + "\" fill=\"" + svgColour(runColour) + "\"/>\n";
    };
    for (int x = 1; x <= kCols; ++x) {
      const VTermScreenCell c = t.cell(x, y);
      const bool bold = c.attrs.bold;
      int fg = dosColour(c.fg, true, bold), bg = dosColour(c.bg, false, bold);
      if (c.attrs.reverse) std::swap(fg, bg);
      if (bg != runColour) {
        closeRun(x);
        runStart = x;
        runColour = bg;
      }
      if (c.chars[0] == 0 || c.chars[0] == ' ' ||
          c.chars[0] == static_cast<uint32_t>(-1))
        continue;
      glyphs += "<text x=\"" + number((x - 1) * kCellW / kSqueeze) + "\" y=\"" +
                number((y - 1) * kCellH + kBaseline) + "\" fill=\"" +
                svgColour(fg) + "\">" + glyphText(c) + "</text>\n";
    }
    closeRun(kCols + 1);
  }
  const std::string w = number(kCols * kCellW), h = number(kRows * kCellH);
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w +
         "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h + "\">\n" +
         "<rect width=\"" + w + "\" height=\"" + h + "\" fill=\"" +
         svgColour(0) + "\"/>\n<g shape-rendering=\"crispEdges\">\n" + rects +
         "</g>\n<g font-family=\"DejaVu Sans Mono\" font-size=\"" +
         number(kFontSize) + "\" transform=\"scale(" + number(kSqueeze) +
         " 1)\">\n" + glyphs + "</g>\n</svg>\n";
}

bool fail(const Terminal& t, const char* what) {
  std::fprintf(stderr, "screenshot: %s; the screen shows:\n%s", what,
               t.screenText().c_str());
  return false;
}

// Opens slot 1, moves the cursor two units down and one column right and
// keeps the picture of the settled screen; then quits without saving.
bool shoot(const std::string& folder, std::string& svg) {
  Terminal::Options options;
  options.folder = folder;
  options.term = "xterm-256color";
  options.lang = "C.UTF-8";
  options.cols = kCols;
  options.rows = kRows;
  Terminal t(options);
  if (!t.waitForText("file number to edit"))
    return fail(t, "the slot menu did not show");
  // A frame can arrive in pieces: each wait is for all of it.
  auto rosterShows = [&](const char* counter) {
    return t.rowText(17).find(counter) == 0 &&
           t.rowText(18).find("Game   1:") == 0 &&
           t.rowText(20).find("║  enter: change value") != std::string::npos &&
           t.rowText(24).find(" Red indicates inactive units.") == 0;
  };
  t.send("1");
  if (!t.waitUntil([&] { return rosterShows("Unit   1 of  25"); }))
    return fail(t, "the roster did not show");
  t.send("\x1b[B\x1b[B\x1b[C");  // Down, Down, Right
  // The marker stands beside the strength of the third unit.
  const uint32_t marker = 0x25C4;  // ◄
  if (!t.waitUntil([&] {
        return rosterShows("Unit   3 of  25") &&
               t.cell(35, 8).chars[0] == marker &&
               t.cell(36, 8).chars[0] == marker &&
               t.cell(28, 8).chars[0] != marker;
      }))
    return fail(t, "the roster did not settle after the cursor keys");
  svg = svgOf(t);
  t.send("Q");
  if (!t.waitForText("Quit? (y/n)", 17))
    return fail(t, "the quit dialog did not show");
  t.send("y");
  if (t.waitExit() != 1) return fail(t, "the program did not end normally");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: screenshot OUT.svg\n");
    return 2;
  }
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "qm-shot-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("screenshot: mkdtemp");
    return 1;
  }
  const std::string folder = pattern;
  qm::build::writeDemoFolder(folder);
  std::string svg;
  const bool ok = shoot(folder, svg);
  fs::remove_all(folder);
  if (!ok) return 1;
  std::ofstream out(argv[1], std::ios::binary);
  out << svg;
  out.close();
  if (!out) {
    std::fprintf(stderr, "screenshot: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("screenshot: wrote %s\n", argv[1]);
  return 0;
}
