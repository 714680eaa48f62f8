// The program's message screens, as ordinary functions over the console:
// each takes its text and gives back its answer. The Editor calls them; the
// frame around them (the title band, the key legend) stays the Editor's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "save/stream.h"

namespace qm {

// Sleeps until a key is waiting; the caller reads it with bioskey(0).
void waitForKey(Console& con);
// Grey on black.
void plainColours(Console& con);
// The marker (two of Editor::Cursor's glyph) at the console's cursor, which
// stays where it was.
void drawMarker(Console& con);
// The slot menu's prompt: "file number to edit (Q to quit):".
void drawMenuPrompt(Console& con);
// No save in any slot: said, and the console left plain.
void showNoSaves(Console& con);

// A message over the roster's key legend (rows 20 to 24): `lines`, each with
// its margin, wrapped at their spaces, white on red, with a bell.
void showMessage(Console& con, const std::vector<std::string>& lines);
// Waits for any key and takes it.
void takeAnyKey(Console& con);
// Waits for y or n (Y, N), taking and ignoring any other key; returns it.
uint16_t askYesNo(Console& con);

// A note on the slot menu: `text` from row `row` on in `colour`, wrapped at
// its spaces (each row keeps the note's own margin) down to the last row,
// the console's cursor left where it was. Returns the row the next note
// goes on (past the last row when the note did not fit).
int16_t showMenuNote(Console& con, const std::string& text, int16_t row,
                     int16_t colour);

// An alert's text below the title band: a bell, then `lines` in light red
// from row 8 down, each from column 15, their bytes drawn as they are.
void showAlert(Console& con, const std::vector<std::string>& lines);

// Rows 17 and 18, columns 26 to 50: the box the quit and save questions and
// the editors' help window share. openDialogRows puts `row17` (25 cells) on
// row 17 over a blank row 18, in the help window's colours, and leaves those
// colours in force; closeDialogRows blanks both rows on black in the text
// colour in force.
void openDialogRows(Console& con, const char* row17);
void closeDialogRows(Console& con);

// What went wrong with the working copy, for its notice.
enum class CopyTrouble : uint8_t {
  Remade,   // it could not be read, and was made again
  Refused,  // a value could not be written into it, and it was put back
  Broken,   // likewise, and it could not be put back
};

// The working copy's notice on the key legend's rows, for `failure`, until
// a key is pressed; then `keyLegend` draws the legend again and the cursor
// goes back where it was. A copy made again also blanks the prestige
// panel's marker: the roster comes back.
void workingCopyNotice(Console& con, const StreamError& failure,
                       CopyTrouble trouble,
                       const std::function<void()>& keyLegend);

}  // namespace qm
