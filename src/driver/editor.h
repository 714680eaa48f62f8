// The editor: every program-wide variable, with its exact width and initial
// value, and every function of the program as a member. The functions take
// no arguments and return nothing; they hand work to each other through these
// variables.
//
// The members stand in sections by the subsystem whose .cpp files define the
// functions and write the variables; a comment names any other subsystem that
// reads or also sets a variable. docs/ARCHITECTURE.md is the map of the
// subsystems and how they meet.
//
// A few names keep the program's design but say less than they mean:
// - `quit` (input/): a key was acted on, which ends one wait of the key
//   dispatch; it never ends the program.
// - `CountUnits` (layout/): not a count, the byte the unit scan last tested.
// - `Unit` is the table of the units' record offsets; `unit`, one letter
//   apart, the name of the record on display.
// - `VersionStatus` (driver/): whether the beta notice is shown, not a
//   version.
// - `Cursor`: the glyph of the marker (◄), not the cursor's place, which is
//   `CursorX`, `CursorY`.
// - `HoldCursorX`, `HoldCursorY`: where the roster's marker was last drawn
//   (the page keys and the prestige panel put the cursor back from there);
//   `HoldCursorX2`, `HoldCursorY2`: where the cursor was when the quit
//   dialog opened.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "save/facts.h"
#include "save/saveback.h"
#include "save/stream.h"
#include "savefiles/savereport.h"
#include "savefiles/workingcopy.h"

// The build names the maintainer (CMakeLists.txt: QM_MAINTAINER_NAME and
// QM_MAINTAINER_CONTACT, with their defaults).
#if !defined(QM_MAINTAINER_NAME) || !defined(QM_MAINTAINER_CONTACT)
#error "QM_MAINTAINER_NAME and QM_MAINTAINER_CONTACT must name the maintainer"
#endif

// The build gives the program's version (CMakeLists.txt: the project's).
#if !defined(QM_VERSION) || !defined(QM_VERSION_MAJOR) ||       \
    !defined(QM_VERSION_MINOR) || !defined(QM_VERSION_PATCH) || \
    !defined(QM_TITLE_VERSION)
#error "the build must give the program's version (QM_VERSION...)"
#endif

namespace qm {

class MoreKeys;

// The maintainer shown on the beta notice and in the report line.
constexpr const char* kMaintainerName = QM_MAINTAINER_NAME;
constexpr const char* kMaintainerContact = QM_MAINTAINER_CONTACT;

// Its variables stand in the sections of their subsystems, not in the
// order that would pack them best.
// NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding)
class Editor {
 public:
  Editor(Console& console, Files& fileLayer) : con(console), files(fileLayer) {}
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  // ======================================================================
  // The platform: the console and the game folder's files.
  // ======================================================================
  Console& con;
  Files& files;

  // ======================================================================
  // Fixed settings. None changes while the program runs.
  // ======================================================================
  // Third field of the report code: the version's digits, 103 for 1.0.3.
  static constexpr int16_t Version = kReportVersion;

  // The editors' upper limits and digit counts; kEditorFields
  // (layout/editorfields.h) names each value field's pair, and checks them
  // against kRecordFields (save/fields.h).
  static constexpr uint16_t MaximumAllowedExperience = 999;
  static constexpr int16_t MaxDigitsExperience = 3;
  static constexpr int16_t MaximumAllowedStrength = 255;
  static constexpr int16_t MaxDigitsStrength = 3;
  static constexpr int16_t MaximumAllowedFuel = 255;
  static constexpr int16_t MaxDigitsFuel = 3;
  static constexpr int16_t MaximumAllowedAmmo = 255;
  static constexpr int16_t MaxDigitsAmmo = 3;
  static constexpr int16_t MaximumAllowedEntrenchment = 255;
  static constexpr int16_t MaxDigitsEntrenchment = 3;
  static constexpr int16_t MaximumAllowedMoves = 255;
  static constexpr int16_t MaxDigitsMoves = 3;
  static constexpr int16_t MaxDigitsHexX = 2;  // x's limits are the layout's
  static constexpr int16_t MaxDigitsHexY = 2;  // y's likewise
  static constexpr uint16_t MaximumAllowedPrestige = 65535;  // each side's

  // Colours (console colours 0-15) and the cursor glyph.
  static constexpr int16_t DescriptionColor =
      colour::LightCyan;                                    // a unit's name
  static constexpr int16_t ValueColor = colour::LightCyan;  // its values
  static constexpr int16_t EliminatedDescriptionColor =
      colour::LightRed;  // strength 0
  static constexpr int16_t EliminatedValueColor =
      colour::LightRed;  // strength 0
  static constexpr int16_t AttributeBackGround =
      colour::Red;                                          // the heading line
  static constexpr int16_t AttributeText = colour::Yellow;  // the heading line
  static constexpr int16_t PrestigeLabelColor =
      colour::LightGreen;  // "Allied"/"Axis"
  static constexpr int16_t PrestigeValueColor =
      colour::LightGreen;                                    // their values
  static constexpr int16_t EditWindow = colour::Red;         // the edit window
  static constexpr int16_t EditWindowText = colour::Yellow;  // its digits
  static constexpr int16_t HelpWindowBackground =
      colour::Red;                                           // the dialog rows
  static constexpr int16_t HelpWindowText = colour::Yellow;  // their text
  static constexpr int16_t Cursor = 17;  // character of the marker (◄)

  // Roster rows on a page: rows RosterTop to RosterTop + UnitsPerPage - 1.
  static constexpr int16_t UnitsPerPage = 10;
  static constexpr int16_t RosterTop = 6;

  // ======================================================================
  // driver/ (driver.cpp): start-up, the main loop, the ways out.
  // ======================================================================
  int run();  // runs the program to its end; returns its exit status
  void main();
  void BetaWarning();
  void ManipulateData();
  void chirp();

  // Not 0: the beta notice is shown at start-up. A build setting, read once;
  // a test switches it on to see the notice.
  int16_t VersionStatus = 0;
  // The file operation that failed outside the save-back, for FileError's
  // screen (savefiles/ decides its text, screen/ draws it).
  StreamError Failure{FileOp::Open, "", 0};

  // ======================================================================
  // savefiles/: the slot menu and the working copy (slots.cpp), the quit
  // dialog (quit.cpp), the save-back on the screen over the save core's
  // saveback.h (savescreen.cpp) and its messages (savemessages.cpp), what a
  // start tidies (tidy.cpp, savefiles/tidy.h).
  // ======================================================================
  void GetActiveFiles();
  void FileSelectMenu();
  // The slot menu's two readers.
  void OpenSlotToRead();  // SlotFile[FileNumber] as tempfile, read only
  void ReadLabels();      // tempfile's labels
  void OpenChosenSave();
  void CloseFiles();
  void FileError();
  void Quit();
  void CloseQuitDialog();
  void FinishWithoutSaving();
  void FinishWithSaving();
  // The save-back on the screen: asks where it must, then reports.
  void SaveBack();
  // The save-back without the screen: savereport.h's writeSave (the save
  // core's saveBack, save/saveback.h, which lists its steps in order) from
  // gamefile (open and locked; when null, slot FileEdited's save,
  // SlotFile, is opened and locked first), OriginalSave (what it must
  // still hold), `bytes` (what it is to hold), whether it may be written
  // in place, and SaveChangedElsewhere; its result kept in SaveResult, or
  // where it stopped before the save core was reached in SaveStopped.
  // What each says is savereport.h's (savemessages.cpp).
  void WriteSave(const std::vector<uint8_t>& bytes, bool inPlace);

  // The chosen save, open for update from the slot choice to the end.
  StreamPtr gamefile;
  // Who held the lock that kept OpenChosenSave or WriteSave from the save
  // (another Quartermaster, or another program), for their messages.
  Stream::Locking LockedBy = Stream::Locking::Taken;
  // While the menu is built: the slot file being probed. From the slot
  // choice on: the working copy, which layout/, screen/ and editors/ read
  // and editors/ write.
  StreamPtr tempfile;
  uint16_t FileLength = 0;    // the chosen save's length (layout/ looks it up)
  uint16_t position = 0;      // byte counter of the whole-file copies
  uint8_t byte = 0;           // the byte in transit in those copies
  int16_t FileNumber = 1;     // menu line being built, 1-10; 11 when done
  int16_t FileSlot[11] = {};  // element n is 1 when slot n's file exists
  int16_t FileExists = 0;     // 1 once any slot's file was found
  int16_t ExitMenu = 0;       // 1 once a slot is open; ends the menu's loop
  int16_t FileEdited = 6;     // slot number of the chosen save (screen/)
  // How the menu line being drawn shows its slot (DrawMenuLine, screen/):
  // no file by the slot's name, a name that cannot be read as a save, or a
  // save with its labels.
  static constexpr int16_t SlotEmpty = 0;
  static constexpr int16_t SlotUnavailable = 1;
  static constexpr int16_t SlotListed = 2;
  int16_t SlotShown = SlotEmpty;
  // Bytes 1-14 and 15-31 of a save: the last one listed while the menu is
  // built, then the chosen one's (FileLabel1 is on the label line, screen/).
  char FileLabel1[16] = {};  // bytes 1-14, in elements 0-13
  char FileLabel2[25] = {};  // bytes 15-31, in elements 0-16
  // The name each slot's file has in the folder ("" when it has none).
  std::string SlotFile[11];
  // The chosen save as it was when it was opened: what the save-back checks
  // the disk against and what a failed save-back puts back.
  std::vector<uint8_t> OriginalSave;
  int16_t SaveFailed = 0;  // the last save-back did not complete
  // Where the cursor was when the quit dialog opened (put back on "n").
  int16_t HoldCursorX2 = 0;  // its column
  int16_t HoldCursorY2 = 0;  // its row
  int16_t QuitChoice = 0;    // the key that answered "Quit?"
  int16_t SaveChoice = 0;    // the key that answered "Save changes?"
  // Quit was opened on the prestige panel (editors/ sets it), so a failed
  // save-back goes back there.
  int16_t QuitFromPrestige = 0;
  int16_t SaveChangedElsewhere = 0;  // another program changed the save
  int16_t SaveDamaged = 0;           // a failed write in place left it neither
  // What the last save-back that reached the save core came to; its target
  // and status (the file the save's name leads to), and its backupFile,
  // stay as the last one that found them left them. The report reads it
  // with SaveStopped.
  saveback::Result SaveResult;
  SaveStop SaveStopped = SaveStop::None;  // where the last one stopped first
  // What the working copy holds after the last value written into it, for
  // putting it back or making it again when it fails (workingcopy.h).
  WorkingCopyKeeper Keeper;
  // Why the game folder, or each slot's file, could not be read (an errno;
  // -1 for a file that ended early), for the notes below the menu.
  int16_t FolderError = 0;     // the folder
  int16_t SlotError[11] = {};  // element n: slot n's file

  // ======================================================================
  // layout/: layout recognition (scenario.cpp), the unit scan, the record
  // reader and the play-by-e-mail check (scan.cpp). Each reads through
  // save/facts.h's readers, which know no Editor, and copies what they
  // find into the variables below.
  // ======================================================================
  void GetScenario();
  void GetOffsets();
  void VerifyPbemStatus();
  void ReadFilestream();
  void ReadPrestige();
  void RefuseFormat();
  void LeaveRefusal();

  // The layout values, from the known-layout table's row for FileLength
  // (findLayout).
  int16_t Scenario = 0;        // the layout's number: first field of the report
  int16_t FileMatch = 0;       // 1 when a row matched
  uint16_t MinUnitOffset = 0;  // first unit-record slot
  uint16_t MaxUnitOffset = 0;  // bound of the unit-record area
  uint16_t PrestigeOffset = 0;  // the four prestige bytes (editors/ write)
  uint16_t PasswordOffset = 0;  // the play-by-e-mail flag byte
  // The map's bounds: the x and y editors' limits (input/, editors/).
  int16_t MinHexX = 0;  // smallest x
  int16_t MaxHexX = 0;  // largest x
  int16_t MinHexY = 0;  // smallest y
  int16_t MaxHexY = 0;  // largest y

  // The unit scan's results.
  int16_t MaxUnits = 0;  // record slots in the unit area
  // During the scan the slot being tested; afterwards the record the record
  // reader reads next, which screen/ sets from Unit.
  uint16_t CurrentOffset = 1349;
  uint16_t CountUnits = 0;    // not a count: the byte the scan just tested
  int16_t NumberOfUnits = 0;  // units found; at least 1 after the scan
  uint16_t Unit[1000] = {};   // their record offsets, from element 1
  uint16_t OffsetError = 0;   // offset before the first faulty record, or 0
  // "KV<Scenario>-<OffsetError>-<Version>" when OffsetError is not 0, else
  // empty: what the report-code line and the report line show (screen/).
  std::string ReportCode;
  uint16_t PBEM = 0;  // the play-by-e-mail flag byte; 1 is refused

  // The record on display, as the record reader last read it (screen/ shows
  // it; editors/ read the experience).
  char unit[20] = {};    // the name, up to its first zero byte
  uint8_t xpos = 0;      // map position, x
  uint8_t ypos = 0;      // map position, y
  uint8_t strength = 0;  // 0: an inactive unit, drawn in the red colours
  uint8_t side1 = 0;     // read with the record, used nowhere
  uint8_t side2 = 0;     // likewise
  uint8_t fuel = 0;
  uint8_t ammo = 0;  // ammunition
  uint8_t entrenchment = 0;
  uint8_t movement = 0;        // moves
  uint8_t kills = 0;           // read with the record, used nowhere
  uint8_t ExperienceLow = 0;   // experience modulo 100
  int16_t ExperienceHigh = 0;  // experience hundreds
  uint16_t Experience = 0;     // ExperienceHigh * 100 + ExperienceLow

  // Prestige, read from PrestigeOffset by the scan and again by the
  // prestige panel (screen/ shows the sums).
  uint16_t PrestigeAxisLow = 0;     // Axis prestige, low byte
  uint16_t PrestigeAxisHigh = 0;    // Axis prestige, high byte
  uint16_t PrestigeAlliedLow = 0;   // Allied prestige, low byte
  uint16_t PrestigeAlliedHigh = 0;  // Allied prestige, high byte
  uint16_t PrestigeAxis = 0;        // PrestigeAxisHigh * 256 + PrestigeAxisLow
  uint16_t PrestigeAllied = 0;      // likewise for the Allied side

  // ======================================================================
  // screen/: the frame and the alerts (frame.cpp), the roster page and the
  // markers (roster.cpp), the slot menu (menu.cpp), the entry field's
  // windows (entryfield.cpp) and the pieces every screen shares
  // (widgets.cpp). The project's own screens (an alert's text, a message
  // and its question, a note on the menu, the dialog rows, the working
  // copy's notice) are ordinary functions over the console that take their
  // text and give their answer (screen/screens.h).
  // ======================================================================
  void Header();
  void AttributeLine();
  void Footer();
  void DisplayFileLabel();
  void ShowFormatRefusal();
  void ShowPbemRefusal();
  void LeaveRefusalScreen();
  void Display();
  void PrestigeSummary();
  void DisplayCursor();
  void ReportLine();
  // The slot menu's screens (menu.cpp).
  void DrawMenuLine();     // slot FileNumber's line, as SlotShown says
  void LeaveBelowNotes();  // bell, the normal cursor below the menu's notes
  // The alerts' screens (frame.cpp) and leaving (widgets.cpp).
  void ShowBetaNotice();  // the beta notice, up to its "Press any key"
  void LastScreen();      // cleared, the report line, the normal cursor
  // The markers (roster.cpp).
  void ShowRosterMarker();    // the marker on CursorX, CursorY
  void HideRosterMarker();    // blanks it where it was drawn (HoldCursorX, Y)
  void ToPrestigeMarker();    // the console cursor on the panel's marker
  void ShowPrestigeMarker();  // the panel's marker on PrestigeCursor's row
  void HidePrestigeMarker();  // blanks it
  // The entry field's windows (entryfield.cpp).
  void OpenEntryField();   // the help window and the blank edit window
  void DrawEntryDigits();  // EntryDigits in the edit window
  void CloseEntryField();  // the help window goes; the cursor on the field

  // List position of the unit on the top roster row (input/ moves it too).
  uint16_t listposition = 1;
  int16_t TopOfPage = 0;  // listposition kept while a page is drawn
  // Where the cursor was last drawn; the page keys and the prestige panel
  // put it back from here (input/ sets it too).
  int16_t HoldCursorX = 0;     // its column
  int16_t HoldCursorY = 0;     // its row
  int16_t PercentOfUnits = 0;  // the cursor's place in the list, percent
  int16_t Percent = 0;         // that division's remainder, for rounding
  int16_t describe = 0;        // name colour of the unit being drawn
  int16_t value = 0;           // value colour of the unit being drawn
  int16_t NoteRow = 20;        // the slot menu's next free row for a note

  // ======================================================================
  // input/ (dispatch.cpp): the keys on the roster and the cursor.
  // ======================================================================
  void GetUserInput();
  void EnterValue();
  void KeyUp();
  void KeyDown();
  void KeyUpPage();
  void KeyDownPage();
  void KeyHome();
  void KeyEnd();
  void KeyLeft();
  void KeyRight();

  uint16_t CursorListPosition = 1;  // the unit under the cursor
  // The cursor's cell: a value column of kValueColumns and a roster row
  // (the quit dialog and the panel put them back).
  int16_t CursorX = 28;         // its column
  int16_t CursorY = RosterTop;  // its row
  // A key was acted on: ends the dispatch's wait; always 0 back in the main
  // loop (it never ends the program).
  int16_t quit = 0;
  // The prestige panel just closed (editors/ sets it): the next dispatch
  // returns at once so that the roster is drawn before the next key.
  int16_t ReturnFromPrestigeDisplay = 0;
  int16_t EditAttribute = 0;  // the column being edited: kValueColumns index

  // ======================================================================
  // editors/: the entry field's loop and write (entry.cpp), the unit
  // attribute and experience editors (units.cpp), the prestige panel
  // (prestige.cpp).
  // ======================================================================
  void GetEntryInput();
  void WriteEntry();
  void UnitEdit();
  void GetUnitInput();
  void ExperienceEdit();
  void GetExperienceInput();
  void PlaceFieldValue();
  void PrestigeDisplay();
  void PrestigeEdit();
  void GetPrestigeInput();

  // The entry field's parameters, set once by whoever opens it: input/ from
  // the value column's row of kValueColumns, PrestigeEdit from the prestige
  // settings.
  uint16_t Maximum = 0;     // largest value accepted
  uint16_t Minimum = 0;     // smallest, shown as the range's low end
  int16_t MaxDigits = 0;    // most digits the edit window takes
  int16_t EditCursorX = 0;  // the cell just right of the edit window
  int16_t EditCursorY = 0;  // its row
  // The digits typed into the field so far, and how many (DrawEntryDigits,
  // screen/, shows them); the edit window takes EntryMostDigits at most.
  static constexpr int16_t EntryMostDigits = 5;
  char EntryDigits[EntryMostDigits] = {};
  int16_t NumberOfDigits = 0;
  // What the field hands back: left with a value in range, and that value.
  int16_t EntryAccepted = 0;  // 1: left with a value in range
  uint32_t EntryValue = 0;    // that value
  // Where an accepted value goes in the working copy, how many bytes it
  // takes (1 or 2), and its bytes (the low byte of each is written,
  // NewValueLow first).
  int32_t WriteOffset = 0;    // where, in the working copy
  int16_t WriteLength = 1;    // how many bytes: 1 or 2
  uint16_t NewValueLow = 0;   // the first byte written
  uint16_t NewValueHigh = 0;  // the second, for a two-byte value
  // An editor wrote into the working copy; never cleared. Makes quitting
  // ask "Save changes?" (savefiles/).
  int16_t changes = 0;
  int16_t PrestigeSelection = 0;  // the key the prestige panel read
  int16_t PrestigeCursor = 17;    // the panel's row: 17 Allied, 18 Axis
  uint32_t NewPrestige = 0;       // the prestige value typed

  // ======================================================================
  // The keys a player asks for with --more-keys (morekeys/morekeys.h,
  // ordinary code of its own): null without them, and then nothing of the
  // editor changes. input/, editors/, screen/ and savefiles/ call it in the
  // few places morekeys.h lists.
  // ======================================================================
  MoreKeys* More = nullptr;

  // ======================================================================
  // Shared loop counters: no meaning from one use to the next.
  // ======================================================================
  int16_t index = 0;   // character loops, digit loops, the scan's slots
  int16_t index2 = 0;  // the scan's last Unit element; the roster's row
};

}  // namespace qm
