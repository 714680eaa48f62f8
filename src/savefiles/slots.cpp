// The slot menu, opening the chosen save and making its working copy.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "driver/editor.h"
#include "layout/layout.h"

namespace qm {

namespace {

// Why the folder cannot be looked into (searched for a name, or listed for
// the names spelt in other cases), as an errno, or 0.
int folderError(const std::string& folder) {
  struct stat st;
  if (lstat((folder + "/.").c_str(), &st) != 0) return errno;
  DIR* d = opendir(folder.c_str());
  if (!d) return errno;
  closedir(d);
  return 0;
}

// Why a name of the folder cannot be looked at, as an errno, or 0 when it
// can, or when there is nothing of that name.
int entryError(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 || errno == ENOENT) return 0;
  return errno;
}

std::string absolute(const std::string& folder) {
  char resolved[PATH_MAX];
  return realpath(folder.c_str(), resolved) ? std::string(resolved) : folder;
}

// The system's reason for an errno; -1 stands for a file that ended early.
std::string why(int error) {
  return error > 0 ? std::strerror(error) : "unexpected end of file";
}

// What kept the folder or the slots' files from being read: the folder with
// its reason, then the slot files, those that share a reason in one note.
std::vector<std::string> listingNotes(const std::string& folder,
                                      int folderError, const int16_t* errors,
                                      const std::string* names) {
  std::vector<std::string> notes;
  if (folderError != 0)
    notes.push_back("The folder " + absolute(folder) +
                    " cannot be read: " + why(folderError) + ".");
  std::map<int, std::string> byReason;
  std::vector<int> reasons;
  for (int n = 1; n <= 10; ++n) {
    if (errors[n] == 0) continue;
    std::string& files = byReason[errors[n]];
    if (files.empty()) reasons.push_back(errors[n]);
    files += (files.empty() ? "" : ", ") + names[n];
  }
  for (int reason : reasons)
    notes.push_back(byReason[reason] + " cannot be read: " + why(reason) + ".");
  return notes;
}

// Draws the notes from column 18 (where the menu's text starts) of row
// `row` on, each wrapped at its spaces, to row 24 at most, and leaves the
// cursor at column 1 of the row after them.
void drawNotes(Console& con, const std::vector<std::string>& notes, int row,
               int colour) {
  constexpr int kColumn = 18;
  constexpr size_t kWidth = kColumns - kColumn + 1;
  con.textcolor(colour);
  con.textbackground(0);
  for (const std::string& note : notes) {
    size_t at = 0;
    while (at < note.size() && row <= kRows - 1) {
      size_t end = std::min(note.size(), at + kWidth);
      if (end < note.size()) {
        const size_t space = note.rfind(' ', end);
        if (space != std::string::npos && space > at) end = space;
      }
      con.gotoxy(kColumn, row++);
      for (size_t i = at; i < end; ++i)
        con.putglyph(static_cast<uint8_t>(note[i]));
      at = end;
      while (at < note.size() && note[at] == ' ') ++at;
    }
  }
  con.gotoxy(1, std::min(row, kRows - 1));
}

}  // namespace

void Editor::GetActiveFiles() {
  con.gotoxy(1, 7);
  FolderError = static_cast<int16_t>(folderError(files.folder()));
  while (FileNumber <= 10) {
    const int n = FileNumber;
    const std::string name = "game.sv" + std::to_string((n - 1) % 10);
    SlotFile[n] = files.findName(name);
    SlotError[n] = 0;
    tempfile.reset();
    // Only a regular file (or a link to one) is opened: a folder, a device,
    // a FIFO (whose open could wait for a writer) or a link that leads
    // nowhere is listed as not available, and so is a file that cannot be
    // opened for reading; a file the folder does not let us look at or
    // read is noted with the reason below the menu.
    const std::string looked = SlotFile[n].empty() ? name : SlotFile[n];
    const int lookError = entryError(files.folder() + "/" + looked);
    if (lookError != 0) {
      // Not available; the folder's note covers a folder that cannot be
      // searched.
      SlotFile[n] = looked;
      if (lookError != FolderError)
        SlotError[n] = static_cast<int16_t>(lookError);
    } else if (files.kind(SlotFile[n]) == EntryKind::Regular) {
      try {
        tempfile = files.open(SlotFile[n], "rb");
      } catch (const StreamError& e) {
        tempfile.reset();
        SlotError[n] = static_cast<int16_t>(e.error > 0 ? e.error : -1);
      }
    }
    FileSelectMenu();
    tempfile.reset();  // the probe is only read, so closing it cannot fail
  }

  const std::vector<std::string> notes =
      listingNotes(files.folder(), FolderError, SlotError, SlotFile);
  if (FileExists == 0) {
    if (!notes.empty()) {
      drawNotes(con, notes, 18, 14);
      // Not "no saves": what stands in the way is said instead.
      con.printf("\a");
      con.cprintf("\r\n");
    } else {
      con.textcolor(14);
      con.cprintf(
          "\n\r\a                 No Panzer General saved game files were "
          "found!\n\n\r");
    }
    con.textcolor(7);
    con.textbackground(0);
    con._setcursortype(2);
    con.exit(1);
  }
  con._setcursortype(0);
  con.textcolor(11);
  con.cprintf("\n                      file number to edit (Q to quit):\r\n");
  con.textcolor(7);
  if (!notes.empty()) drawNotes(con, notes, 20, 12);
  con.textcolor(7);
  con.textbackground(0);

  while (ExitMenu == 0) {
    WaitForKey();
    const auto selection = static_cast<uint16_t>(con.bioskey(0));
    const int digit = key::digitOf(selection);
    if (digit >= 0) {
      const int slot = digit == 0 ? 10 : digit;
      if (FileSlot[slot] == 0) {
        chirp();
      } else {
        FileEdited = static_cast<int16_t>(slot);
        OpenChosenSave();
        ExitMenu = 1;
      }
    } else if (selection == key::q || selection == key::Q) {
      con.textbackground(0);
      con.textcolor(7);
      con._setcursortype(2);
      con.clrscr();
      con.exit(1);
    }
  }
}

void Editor::FileSelectMenu() {
  const int MenuChoice = 15, NoFile = 8, MenuText = 14, MenuBackGround = 0;
  con.textbackground(MenuBackGround);
  const int shown = FileNumber == 10 ? 0 : FileNumber;
  bool listed = false;
  if (tempfile) {
    // A file shorter than the label fields shows what it has.
    std::fill(FileLabel1, FileLabel1 + kLabel1Length, 0);
    std::fill(FileLabel2, FileLabel2 + kLabel2Length, 0);
    try {
      const long length = tempfile->length();
      tempfile->seek(kLabel1Offset);
      const long label1 =
          std::clamp(length - kLabel1Offset, 0L, long{kLabel1Length});
      const long label2 =
          std::clamp(length - kLabel2Offset, 0L, long{kLabel2Length});
      if (label1 > 0) tempfile->get(FileLabel1, static_cast<size_t>(label1));
      if (label2 > 0) tempfile->get(FileLabel2, static_cast<size_t>(label2));
      listed = true;
    } catch (const StreamError& e) {
      listed = false;
      SlotError[FileNumber] = static_cast<int16_t>(e.error > 0 ? e.error : -1);
    }
  }
  if (!listed) {
    // A slot whose name is taken by something that cannot be read as a
    // save is told apart from one with no entry at all.
    con.textcolor(NoFile);
    con.cprintf("                 %3i  ", shown);
    if (SlotFile[FileNumber].empty() && SlotError[FileNumber] == 0)
      con.cprintf("-empty-\r");
    else
      con.cprintf("-not available-\r");
  } else {
    FileExists = 1;
    FileSlot[FileNumber] = 1;
    con.textcolor(MenuChoice);
    con.cprintf("                 %3i  ", shown);
    con.textcolor(MenuText);
    for (index = 0; index < 15; ++index)
      con.putglyph(FileLabel1[index] == 0
                       ? ' '
                       : static_cast<uint8_t>(FileLabel1[index]));
    con.cprintf("   ");
    for (index = 0; index < 25 && FileLabel2[index] != 0; ++index)
      con.putglyph(static_cast<uint8_t>(FileLabel2[index]));
  }
  con.cprintf("\r\n");
  ++FileNumber;
  con.normvideo();
}

void Editor::OpenChosenSave() {
  gamefile = files.open(SlotFile[FileEdited], "r+b");
  const long length = gamefile->length();
  // Every known layout is shorter than 65,536 bytes; a longer file is never
  // edited, whatever its length modulo 65,536.
  if (length > 0xFFFF) RefuseFormat();
  FileLength = static_cast<uint16_t>(length);
  tempfile = files.temporary();
  gamefile->seek(0);
  tempfile->seek(0);
  OriginalSave.clear();
  OriginalSave.reserve(FileLength);
  for (position = 0; position < FileLength; ++position) {
    byte = gamefile->get();
    tempfile->put(byte);
    OriginalSave.push_back(byte);
  }
  tempfile->flush();
  std::fill(FileLabel1, FileLabel1 + kLabel1Length, 0);
  if (FileLength > kLabel1Offset) {
    tempfile->seek(kLabel1Offset);
    tempfile->get(FileLabel1,
                  std::min<size_t>(kLabel1Length, FileLength - kLabel1Offset));
  }
}

void Editor::CloseFiles() {
  // Only ever called when the save has not been written, or has been written
  // and checked: a failing close changes nothing that matters here.
  for (StreamPtr* s : {&tempfile, &gamefile}) {
    if (!*s) continue;
    try {
      (*s)->close();
    } catch (const StreamError&) {
    }
    s->reset();
  }
}

void Editor::FileError() {
  Header();
  con.textcolor(12);
  con.gotoxy(1, 8);
  con.printf("\a");
  const std::string& name = Failure.path;
  auto glyphs = [&](const std::string& text) {
    for (unsigned char c : text) con.putglyph(c);
  };
  con.cprintf("              ");
  switch (Failure.op) {
    case FileOp::Open:
      glyphs(name);
      con.cprintf(" cannot be opened for editing:\r\n");
      break;
    case FileOp::Temporary:
      con.cprintf("The working copy of ");
      glyphs(SlotFile[FileEdited]);
      con.cprintf(" cannot be made:\r\n");
      break;
    case FileOp::Write:
    case FileOp::Flush:
    case FileOp::Sync:
      // Only the working copy is ever written before the save-back, which
      // handles its own failures.
      con.cprintf("Writing the working copy failed (%s of ",
                  opName(Failure.op));
      glyphs(name);
      con.cprintf("):\r\n");
      break;
    default:
      if (tempfile && name == tempfile->name())
        con.cprintf("Reading the working copy failed (%s of ",
                    opName(Failure.op));
      else
        con.cprintf("Reading the save failed (%s of ", opName(Failure.op));
      glyphs(name);
      con.cprintf("):\r\n");
      break;
  }
  con.cprintf("              ");
  glyphs(Failure.reason());
  con.cprintf(".\r\n");
  con.cprintf("              The saved game has not been changed.\r\n");
  LeaveRefusal();
}

}  // namespace qm
