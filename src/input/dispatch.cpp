// Reading keys on the roster and moving the cursor over it.
#include "driver/editor.h"
#include "morekeys/morekeys.h"
#include "screen/columns.h"
#include "screen/screens.h"

namespace qm {

namespace {

// The keys of the roster, in the order they are tested, and what each does.
struct RosterKey {
  uint16_t code;
  void (Editor::*action)();
};
constexpr RosterKey kRosterKeys[] = {
    {key::Up, &Editor::KeyUp},
    {key::Down, &Editor::KeyDown},
    {key::PageDown, &Editor::KeyDownPage},
    {key::PageUp, &Editor::KeyUpPage},
    {key::Home, &Editor::KeyHome},
    {key::End, &Editor::KeyEnd},
    {key::Right, &Editor::KeyRight},
    {key::Left, &Editor::KeyLeft},
    {key::Enter, &Editor::EnterValue},
    {key::p, &Editor::PrestigeDisplay},
    {key::P, &Editor::PrestigeDisplay},
    {key::q, &Editor::Quit},  // returns here when the user declines
    {key::Q, &Editor::Quit},
};

}  // namespace

// Waits for a key the roster knows and carries it out; other keys are
// ignored without a redraw.
void Editor::GetUserInput() {
  if (ReturnFromPrestigeDisplay != 0) {
    ReturnFromPrestigeDisplay = 0;
    return;
  }
  while (quit == 0) {
    waitForKey(con);
    const auto selection = static_cast<uint16_t>(con.bioskey(0));
    if (More != nullptr && More->rosterKey(*this, selection)) {
      quit = 1;
      break;
    }
    for (const RosterKey& k : kRosterKeys) {
      if (selection != k.code) continue;
      quit = 1;
      (this->*k.action)();
      break;
    }
  }
  quit = 0;
}

// Enter opens the editor of the value column under the cursor, with that
// column's limits and the cursor cell as the entry field's parameters.
void Editor::EnterValue() {
  for (int16_t i = 0; i < kValueColumnCount; ++i) {
    const ValueColumn& column = kValueColumns[static_cast<size_t>(i)];
    if (column.x != CursorX) continue;
    EditAttribute = i;
    Maximum = column.field->maximum.of(layoutOf(*this));
    Minimum = column.field->minimum.of(layoutOf(*this));
    MaxDigits = column.field->digits;
    EditCursorX = CursorX;
    EditCursorY = CursorY;
    (this->*column.edit)();
    return;
  }
}

void Editor::KeyUp() {
  const int Y = CursorY;
  if (CursorListPosition == 1) chirp();
  if (Y == RosterTop) {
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
  const int Y = CursorY;
  const int N = NumberOfUnits, P = UnitsPerPage;
  if (CursorListPosition == N) chirp();
  if (CursorListPosition == N && N <= P) return;
  if (Y == RosterTop + P - 1) {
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
  HoldCursorX = CursorX;
  HoldCursorY = CursorY;
  const int N = NumberOfUnits, P = UnitsPerPage, Y = HoldCursorY;
  if (N <= P) {
    chirp();
  } else {
    if (listposition >= N - P + 1) chirp();
    if (listposition + P > N - P + 1) {
      listposition = static_cast<uint16_t>(N - P + 1);
      CursorListPosition = static_cast<uint16_t>(listposition + Y - RosterTop);
    } else {
      listposition = static_cast<uint16_t>(listposition + P);
      CursorListPosition = static_cast<uint16_t>(CursorListPosition + P);
    }
  }
  CursorX = HoldCursorX;
  CursorY = HoldCursorY;
}

void Editor::KeyUpPage() {
  HoldCursorX = CursorX;
  HoldCursorY = CursorY;
  const int P = UnitsPerPage, Y = HoldCursorY;
  if (listposition == 1) chirp();
  if (listposition <= P) {
    listposition = 1;
    CursorListPosition = static_cast<uint16_t>(Y - RosterTop + 1);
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
  CursorY = RosterTop;
}

void Editor::KeyEnd() {
  const int N = NumberOfUnits, P = UnitsPerPage;
  if (CursorListPosition == N) chirp();
  if (N < P) {
    CursorListPosition = static_cast<uint16_t>(N);
    CursorY = static_cast<int16_t>(RosterTop + N - 1);
  } else {
    listposition = static_cast<uint16_t>(N - P + 1);
    CursorListPosition = static_cast<uint16_t>(N);
    CursorY = static_cast<int16_t>(RosterTop + P - 1);
  }
}

// The column of the value right of the cursor's, or left of it; each wraps
// round from one end of the row to the other.
void Editor::KeyRight() {
  for (int i = 0; i < kValueColumnCount; ++i)
    if (kValueColumns[i].x == CursorX) {
      CursorX = kValueColumns[(i + 1) % kValueColumnCount].x;
      return;
    }
}

void Editor::KeyLeft() {
  for (int i = 0; i < kValueColumnCount; ++i)
    if (kValueColumns[i].x == CursorX) {
      CursorX =
          kValueColumns[(i + kValueColumnCount - 1) % kValueColumnCount].x;
      return;
    }
}

}  // namespace qm
