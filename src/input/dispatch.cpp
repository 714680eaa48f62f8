// Reading keys on the roster and moving the cursor over it.
#include "driver/editor.h"

namespace qm {

void Editor::GetUserInput() {
  if (ReturnFromPrestigeDisplay != 0) {
    ReturnFromPrestigeDisplay = 0;
    return;
  }
  while (quit == 0) {
    WaitForKey();
    const auto selection = static_cast<uint16_t>(con.bioskey(0));
    switch (selection) {
      case key::Up:
        quit = 1;
        KeyUp();
        break;
      case key::Down:
        quit = 1;
        KeyDown();
        break;
      case key::PageDown:
        quit = 1;
        KeyDownPage();
        break;
      case key::PageUp:
        quit = 1;
        KeyUpPage();
        break;
      case key::Home:
        quit = 1;
        KeyHome();
        break;
      case key::End:
        quit = 1;
        KeyEnd();
        break;
      case key::Right:
        quit = 1;
        KeyRight();
        break;
      case key::Left:
        quit = 1;
        KeyLeft();
        break;
      case key::Enter:
        quit = 1;
        // Each editor leaves the console cursor where it found it, so only
        // one of these matches.
        if (con.wherex() == 28) {
          Maximum = static_cast<int16_t>(MaximumAllowedExperience);
          Minimum = 0;
          EditAttribute = 0;
          MaxDigits = MaxDigitsExperience;
          ExperienceEdit();
        }
        struct Column {
          int x;
          int16_t maximum, minimum, digits;
        };
        {
          const Column columns[] = {
              {35, MaximumAllowedStrength, 0, MaxDigitsStrength},
              {42, MaximumAllowedFuel, 0, MaxDigitsFuel},
              {49, MaximumAllowedAmmo, 0, MaxDigitsAmmo},
              {56, MaximumAllowedEntrenchment, 0, MaxDigitsEntrenchment},
              {63, MaximumAllowedMoves, 0, MaxDigitsMoves},
              {70, MaxHexX, MinHexX, MaxDigitsHexX},
              {77, MaxHexY, MinHexY, MaxDigitsHexY},
          };
          for (int i = 0; i < 7; ++i) {
            if (con.wherex() != columns[i].x) continue;
            Maximum = columns[i].maximum;
            Minimum = columns[i].minimum;
            EditAttribute = static_cast<int16_t>(i + 1);
            MaxDigits = columns[i].digits;
            UnitEdit();
          }
        }
        break;
      case key::p:
      case key::P:
        quit = 1;
        PrestigeDisplay();
        break;
      case key::q:
      case key::Q:
        quit = 1;
        Quit();
        break;
      default:
        break;
    }
  }
  quit = 0;
}

void Editor::KeyUp() {
  const int Y = con.wherey();
  if (CursorListPosition == 1) chirp();
  if (Y == 6) {
    if (listposition != 1) {
      --listposition;
      --CursorListPosition;
    }
  } else {
    --CursorListPosition;
    CursorY = static_cast<int16_t>(Y - 1);
  }
}

void Editor::KeyDown() {
  const int Y = con.wherey();
  const int N = NumberOfUnits, P = UnitsPerPage;
  if (CursorListPosition == N) chirp();
  if (CursorListPosition == N && N <= P) return;
  if (Y == P + 5) {
    if (listposition != N - P + 1) {
      ++listposition;
      ++CursorListPosition;
    }
  } else {
    ++CursorListPosition;
    CursorY = static_cast<int16_t>(Y + 1);
  }
}

void Editor::KeyDownPage() {
  HoldCursorX = static_cast<int16_t>(con.wherex());
  HoldCursorY = static_cast<int16_t>(con.wherey());
  const int N = NumberOfUnits, P = UnitsPerPage, Y = HoldCursorY;
  if (N <= P) {
    chirp();
  } else {
    if (listposition >= N - P + 1) chirp();
    if (listposition + P > N - P + 1) {
      listposition = static_cast<uint16_t>(N - P + 1);
      CursorListPosition = static_cast<uint16_t>(listposition + Y - 6);
    } else {
      listposition = static_cast<uint16_t>(listposition + P);
      CursorListPosition = static_cast<uint16_t>(CursorListPosition + P);
    }
  }
  CursorX = HoldCursorX;
  CursorY = HoldCursorY;
}

void Editor::KeyUpPage() {
  HoldCursorX = static_cast<int16_t>(con.wherex());
  HoldCursorY = static_cast<int16_t>(con.wherey());
  const int P = UnitsPerPage, Y = HoldCursorY;
  if (listposition == 1) chirp();
  if (listposition <= P) {
    listposition = 1;
    CursorListPosition = static_cast<uint16_t>(Y - 5);
  } else {
    listposition = static_cast<uint16_t>(listposition - P);
    CursorListPosition = static_cast<uint16_t>(CursorListPosition - P);
  }
  CursorX = HoldCursorX;
  CursorY = HoldCursorY;
}

void Editor::KeyHome() {
  if (CursorListPosition == 1) chirp();
  listposition = 1;
  CursorListPosition = 1;
  CursorY = 6;
}

void Editor::KeyEnd() {
  const int N = NumberOfUnits, P = UnitsPerPage;
  if (CursorListPosition == N) chirp();
  if (N < P) {
    CursorListPosition = static_cast<uint16_t>(N);
    CursorY = static_cast<int16_t>(N + 5);
  } else {
    listposition = static_cast<uint16_t>(N - P + 1);
    CursorListPosition = static_cast<uint16_t>(N);
    CursorY = static_cast<int16_t>(P + 5);
  }
}

void Editor::KeyRight() {
  const int X = con.wherex();
  CursorX = static_cast<int16_t>(X == 77 ? 28 : X + 7);
}

void Editor::KeyLeft() {
  const int X = con.wherex();
  CursorX = static_cast<int16_t>(X == 28 ? 77 : X - 7);
}

}  // namespace qm
