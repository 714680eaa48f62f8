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

// The build names the maintainer (CMakeLists.txt: QM_MAINTAINER_NAME and
// QM_MAINTAINER_CONTACT, with their defaults).
#if !defined(QM_MAINTAINER_NAME) || !defined(QM_MAINTAINER_CONTACT)
#error "QM_MAINTAINER_NAME and QM_MAINTAINER_CONTACT must name the maintainer"
#endif

namespace qm {

// The maintainer shown on the beta notice and in the report line.
constexpr const char* kMaintainerName = QM_MAINTAINER_NAME;
constexpr const char* kMaintainerContact = QM_MAINTAINER_CONTACT;

class Editor {
 public:
  Editor(Console& console, Files& fileLayer) : con(console), files(fileLayer) {}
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

  // ---- layout ----
  void GetScenario();
  void GetOffsets();
  void VerifyPbemStatus();
  void ReadFilestream();
  void ReadPrestige();
  // The deciding parts of GetScenario and GetOffsets, without their
  // refusals and warnings (the command-line modes use them too).
  void FindLayout();
  void ScanUnits();
  void ReadPbemFlag();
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
  void DrawMarker();
  void PrestigeSummary();
  void OpenDialogRows();
  void CloseDialogRows();
  void ReportLine();
  void ShowFormatRefusal();
  void ShowPbemRefusal();
  void LeaveRefusalScreen();

  // ---- input ----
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

  // ---- editors ----
  void UnitEdit();
  void GetUnitInput();
  void ExperienceEdit();
  void GetExperienceInput();
  void PrestigeDisplay();
  void PrestigeEdit();
  void GetPrestigeInput();
  void OpenEntryField();
  void CloseEntryField();
  void GetEntryInput();
  void WriteTwoBytes();

  // ---- the platform ----
  Console& con;
  Files& files;

  // ---- Build settings ----
  int16_t VersionStatus = 0;  // not 0: show the beta notice at start-up
  int16_t Version = 103;      // third field of the report code

  // ---- Value limits of the editors ----
  // kValueColumns (src/screen/columns.h) names each value column's.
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
  // The entry field's parameters, set once by whoever opens it: the key
  // dispatch from the value column's row of kValueColumns
  // (src/screen/columns.h), PrestigeEdit from the prestige settings.
  int16_t EditAttribute = 0;  // the value column: its index in kValueColumns
  uint16_t Maximum = 0;
  uint16_t Minimum = 0;
  int16_t MaxDigits = 0;
  int16_t EditCursorX = 0;  // the cell just right of the edit window
  int16_t EditCursorY = 0;

  // ---- Entry field ----
  // What the field hands back: whether it was left with a value in range,
  // and that value.
  int16_t EntryAccepted = 0;
  uint32_t EntryValue = 0;
  // Where an accepted value goes in the working copy, and the two bytes of
  // a two-byte value (the low byte of each is written, NewValueLow first).
  int32_t WriteOffset = 0;
  uint16_t NewValueLow = 0;
  uint16_t NewValueHigh = 0;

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

  // ---- Dialog rows ----
  // Row 17's text of the dialog box on rows 17 and 18 (OpenDialogRows).
  const char* DialogText = "";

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
