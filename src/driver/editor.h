// The editor: every program-wide variable, with its exact width and initial
// value, and every function of the program as a member. The functions take
// no arguments and return nothing; they hand work to each other through these
// variables. Each subsystem's .cpp files define that subsystem's members:
//   driver/    main, BetaWarning, ManipulateData, chirp, run
//   savefiles/ GetActiveFiles, FileSelectMenu, Quit and the save-back
//   layout/    GetScenario, GetOffsets, VerifyPbemStatus, ReadFilestream
//   screen/    Header, AttributeLine, Footer, DisplayFileLabel, Display,
//              DisplayCursor
//   input/     GetUserInput and the movement keys
//   editors/   the entry field, UnitEdit, ExperienceEdit, PrestigeDisplay
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "savefiles/stream.h"

#ifndef QM_MAINTAINER_NAME
#define QM_MAINTAINER_NAME "The Quartermaster maintainers"
#endif
#ifndef QM_MAINTAINER_CONTACT
#define QM_MAINTAINER_CONTACT "the Quartermaster issue tracker"
#endif

namespace qm {

// The maintainer shown on the beta notice and in the report line.
constexpr const char* kMaintainerName = QM_MAINTAINER_NAME;
constexpr const char* kMaintainerContact = QM_MAINTAINER_CONTACT;

class Editor {
 public:
  Editor(Console& console, Files& files) : con(console), files(files) {}
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  // Runs the program to its end and returns its exit status.
  int run();

  // ---- driver ----
  void main();
  void BetaWarning();
  void ManipulateData();
  void chirp();

  // ---- savefiles ----
  void GetActiveFiles();
  void FileSelectMenu();
  void OpenChosenSave();
  void Quit();
  void CloseQuitDialog();
  void FinishWithoutSaving();
  void FinishWithSaving();
  void SaveBack();
  void CloseFiles();
  void FileError();
  void KeepWorkingCopy();
  void RefuseWorkingCopyWrite();
  void RemakeWorkingCopy();

  // ---- layout ----
  void GetScenario();
  void GetOffsets();
  void VerifyPbemStatus();
  void ReadFilestream();
  void ReadPrestige();
  void RefuseFormat();
  void LeaveRefusal();

  // ---- screen ----
  void Header();
  void AttributeLine();
  void Footer();
  void DisplayFileLabel();
  void Display();
  void DisplayCursor();
  void WaitForKey();
  void WorkingCopyNotice();

  // ---- input ----
  void GetUserInput();
  void KeyUp();
  void KeyDown();
  void KeyUpPage();
  void KeyDownPage();
  void KeyHome();
  void KeyEnd();
  void KeyLeft();
  void KeyRight();

  // ---- editors ----
  void UnitEdit();
  void GetUnitInput();
  void ExperienceEdit();
  void GetExperienceInput();
  void PrestigeDisplay();
  void PrestigeEdit();
  void GetPrestigeInput();
  void EntryField();
  void RosterEntryField();
  void GetEntryInput();

  // ---- the platform ----
  Console& con;
  Files& files;

  // ---- Build settings ----
  int16_t VersionStatus = 0;  // not 0: show the beta notice at start-up
  int16_t Version = 103;      // third field of the report code

  // ---- Value limits of the editors ----
  uint16_t MaximumAllowedExperience = 999;
  int16_t MaxDigitsExperience = 3;
  int16_t MaximumAllowedStrength = 255;
  int16_t MaxDigitsStrength = 3;
  int16_t MaximumAllowedFuel = 255;
  int16_t MaxDigitsFuel = 3;
  int16_t MaximumAllowedAmmo = 255;
  int16_t MaxDigitsAmmo = 3;
  int16_t MaximumAllowedEntrenchment = 255;
  int16_t MaxDigitsEntrenchment = 3;
  int16_t MaximumAllowedMoves = 255;
  int16_t MaxDigitsMoves = 3;
  int16_t MaxDigitsHexX = 2;
  int16_t MaxDigitsHexY = 2;
  uint16_t MaximumAllowedPrestige = 65535;

  // ---- Parameters of the edit in progress ----
  int16_t EditAttribute = 0;  // 0 exp, 1 str, 2 fuel, 3 ammo, 4 ent, 5 moves,
                              // 6 x, 7 y
  int16_t Maximum = 0;
  int16_t Minimum = 0;
  int16_t MaxDigits = 0;

  // ---- Entry field ----
  // The digit entry shared by the three editors. The editor that opens it
  // sets the digit limit, the bounds shown and tested, and which editor's
  // loop runs (and so which write an accepted value gets).
  static constexpr int16_t kUnitEntry = 0;
  static constexpr int16_t kExperienceEntry = 1;
  static constexpr int16_t kPrestigeEntry = 2;
  int16_t EntryEditor = kUnitEntry;
  int16_t EntryDigits = 0;
  uint32_t EntryMinimum = 0;
  uint32_t EntryMaximum = 0;
  int16_t EntryAccepted = 0;  // the field was left with a value in range
  uint32_t EntryValue = 0;    // that value

  // ---- Colours and the cursor glyph ----
  int16_t DescriptionColor = 11;
  int16_t ValueColor = 11;
  int16_t EliminatedDescriptionColor = 12;
  int16_t EliminatedValueColor = 12;
  int16_t AttributeBackGround = 4;
  int16_t AttributeText = 14;
  int16_t PrestigeLabelColor = 10;
  int16_t PrestigeValueColor = 10;
  int16_t EditWindow = 4;
  int16_t EditWindowText = 14;
  int16_t HelpWindowBackground = 4;
  int16_t HelpWindowText = 14;
  int16_t Cursor = 17;  // character code of the cursor marker (◄)

  // ---- Roster position and cursor ----
  int16_t UnitsPerPage = 10;
  uint16_t listposition = 1;  // unit on the top roster row
  int16_t TopOfPage = 0;
  uint16_t CursorListPosition = 1;  // unit under the cursor
  int16_t CursorX = 28;
  int16_t CursorY = 6;
  int16_t HoldCursorX = 0;
  int16_t HoldCursorY = 0;
  int16_t HoldCursorX2 = 0;
  int16_t HoldCursorY2 = 0;
  int16_t PercentOfUnits = 0;
  int16_t Percent = 0;

  // ---- Key handling ----
  int16_t quit = 0;  // a key was acted on; always 0 back in the main loop
  int16_t ReturnFromPrestigeDisplay = 0;
  int16_t QuitChoice = 0;
  int16_t SaveChoice = 0;
  int16_t PrestigeSelection = 0;
  int16_t PrestigeCursor = 17;  // 17 Allied, 18 Axis

  // ---- Save files and the chosen save ----
  StreamPtr gamefile;  // the chosen save, open for update
  StreamPtr tempfile;  // the slot being probed, then the working copy
  uint16_t FileLength = 0;
  uint16_t position = 0;
  uint8_t byte = 0;
  int16_t changes = 0;  // an editor has written into the working copy
  int16_t FileNumber = 1;
  int16_t FileSlot[11] = {};
  int16_t FileExists = 0;
  int16_t ExitMenu = 0;
  int16_t FileEdited = 6;
  char FileLabel1[16] = {};
  char FileLabel2[25] = {};
  // The name each slot's file has in the folder ("" when it has none), and
  // the chosen save as it was when it was opened.
  std::string SlotFile[11];
  std::vector<uint8_t> OriginalSave;
  int16_t SaveFailed = 0;  // the last save-back did not complete
  // What the working copy holds after the last value written into it
  // (empty until then: the save as opened), for putting it back or making
  // it again when it fails.
  std::vector<uint8_t> WorkingCopyKept;
  int16_t WorkingCopyWhole = 1;  // 0: a refused value may be partly in it
  int16_t WorkingCopyRead = 0;   // the failure was a read (else a write)
  // Why the game folder, or each slot's file, could not be read (an errno;
  // -1 for a file that ended early).
  int16_t FolderError = 0;
  int16_t SlotError[11] = {};

  // ---- Layout values ----
  int16_t Scenario = 0;
  int16_t FileMatch = 0;
  uint16_t MinUnitOffset = 0;
  uint16_t MaxUnitOffset = 0;
  uint16_t PrestigeOffset = 0;
  uint16_t PasswordOffset = 0;
  int16_t MinHexX = 0;
  int16_t MaxHexX = 0;
  int16_t MinHexY = 0;
  int16_t MaxHexY = 0;

  // ---- Unit scan ----
  int16_t MaxUnits = 0;
  uint16_t CurrentOffset = 1349;
  uint16_t CountUnits = 0;  // the byte just read by the scan's tests
  int16_t NumberOfUnits = 0;
  uint16_t Unit[1000] = {};  // record offsets, from element 1
  uint16_t OffsetError = 0;  // offset before the first faulty record, or 0
  uint16_t PBEM = 0;

  // ---- The unit record on display ----
  char unit[20] = {};
  uint8_t xpos = 0;
  uint8_t ypos = 0;
  uint8_t strength = 0;
  uint8_t side1 = 0;
  uint8_t side2 = 0;
  uint8_t fuel = 0;
  uint8_t ammo = 0;
  uint8_t entrenchment = 0;
  uint8_t movement = 0;
  uint8_t kills = 0;
  uint8_t ExperienceLow = 0;
  int16_t ExperienceHigh = 0;
  uint16_t Experience = 0;
  int16_t describe = 0;
  int16_t value = 0;

  // ---- Prestige ----
  uint16_t PrestigeAxisLow = 0;
  uint16_t PrestigeAxisHigh = 0;
  uint16_t PrestigeAlliedLow = 0;
  uint16_t PrestigeAlliedHigh = 0;
  uint16_t PrestigeAxis = 0;
  uint16_t PrestigeAllied = 0;
  uint32_t NewPrestige = 0;

  // ---- Shared loop counters ----
  int16_t index = 0;
  int16_t index2 = 0;

  // ---- Failures ----
  // The file operation that failed, for FileError's message.
  StreamError Failure{FileOp::Open, "", 0};
};

}  // namespace qm
