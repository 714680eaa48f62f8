// The slot menu, opening the chosen save and making its working copy.
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "driver/editor.h"
#include "save/layout.h"
#include "save/slotname.h"
#include "savefiles/tidy.h"
#include "screen/screens.h"

namespace qm {

namespace {

// The system's reason for an errno; -1 stands for a file that ended early.
std::string why(int error) {
  return error > 0 ? std::strerror(error) : "unexpected end of file";
}

// The folder's names, listed once for the ten slots; none when it cannot
// be listed, and then Files::findName looks each slot's name up itself.
std::optional<std::vector<std::string>> folderEntries(Files& files) {
  try {
    return files.list();
  } catch (const StreamError&) {
    return std::nullopt;
  }
}

// What kept the folder or the slots' files from being read: the folder with
// its reason, then the slot files, those that share a reason in one note.
std::vector<std::string> listingNotes(const Files& files, int folderError,
                                      const int16_t* errors,
                                      const std::string* names) {
  std::vector<std::string> notes;
  if (folderError != 0)
    notes.push_back("The folder " + files.absoluteFolder() +
                    " cannot be read: " + why(folderError) + ".");
  std::map<int, std::string> byReason;
  std::vector<int> reasons;
  for (int n = 1; n <= 10; ++n) {
    if (errors[n] == 0) continue;
    std::string& named = byReason[errors[n]];
    if (named.empty()) reasons.push_back(errors[n]);
    named += (named.empty() ? "" : ", ") + names[n];
  }
  for (int reason : reasons)
    notes.push_back(byReason[reason] + " cannot be read: " + why(reason) + ".");
  return notes;
}

// The menu's text starts in column 18; so do the notes about it.
const std::string kNoteMargin(17, ' ');

// Each line shown as a note below the menu, after `margin`, in `colour`.
void showNotes(Editor& e, const std::vector<std::string>& lines,
               const std::string& margin = "",
               int16_t colour = colour::Yellow) {
  for (const std::string& line : lines)
    e.NoteRow = showMenuNote(e.con, margin + line, e.NoteRow, colour);
}

// Looks slot FileNumber's file up and, where it is a file that can be read,
// opens it as tempfile; notes in SlotError why it cannot be looked at or
// opened.
void probeSlot(Editor& e,
               const std::optional<std::vector<std::string>>& entries) {
  const int n = e.FileNumber;
  const std::string name = slotFileName(n);
  e.SlotFile[n] =
      entries ? e.files.findName(name, *entries) : e.files.findName(name);
  e.SlotError[n] = 0;
  e.tempfile.reset();
  // Only a regular file (or a link to one) is opened: a folder, a device,
  // a FIFO (whose open could wait for a writer) or a link that leads
  // nowhere is listed as not available, and so is a file that cannot be
  // opened for reading; a file the folder does not let us look at or
  // read is noted with the reason below the menu.
  const std::string looked = e.SlotFile[n].empty() ? name : e.SlotFile[n];
  const int lookError = e.files.lookError(looked);
  if (lookError != 0) {
    // Not available; the folder's note covers a folder that cannot be
    // searched.
    e.SlotFile[n] = looked;
    if (lookError != e.FolderError)
      e.SlotError[n] = static_cast<int16_t>(lookError);
  } else if (e.files.kind(e.SlotFile[n]) == EntryKind::Regular) {
    try {
      e.OpenSlotToRead();
    } catch (const StreamError& err) {
      e.tempfile.reset();
      e.SlotError[n] = static_cast<int16_t>(err.error > 0 ? err.error : -1);
    }
  }
}

// The menu with no save to choose: what stands in the way, or "no saves",
// and the notices; then the program ends.
void endWithoutSaves(Editor& e, const std::vector<std::string>& unread,
                     const std::vector<std::string>& notices) {
  if (!unread.empty()) {
    // Not "no saves": what stands in the way is said instead.
    e.NoteRow = 18;
    showNotes(e, unread, kNoteMargin);
    showNotes(e, notices);
    e.LeaveBelowNotes();
  } else if (!notices.empty()) {
    showNoSaves(e.con);
    e.NoteRow = 20;
    showNotes(e, notices);
    e.LeaveBelowNotes();
  } else {
    showNoSaves(e.con);
  }
  e.con.exit(1);
}

// Opens the save in the slot chosen (FileEdited) and leaves the menu; one
// open in another Quartermaster is said on the row after the notes.
void openChosenSlot(Editor& e, int slot) {
  e.FileEdited = static_cast<int16_t>(slot);
  e.OpenChosenSave();
  if (e.gamefile) {
    e.ExitMenu = 1;
    return;
  }
  const int16_t row = e.NoteRow;
  showMenuNote(e.con,
               " " + e.SlotFile[slot] +
                   (e.LockedBy == Stream::Locking::Program
                        ? ": another program holds a lock on it."
                        : " is open in another Quartermaster."),
               row, colour::Yellow);
  e.chirp();
}

// The menu's keys until a save is open: a listed slot's digit opens it, q
// ends the program.
void chooseSlot(Editor& e) {
  while (e.ExitMenu == 0) {
    waitForKey(e.con);
    const auto selection = static_cast<uint16_t>(e.con.bioskey(0));
    const int digit = key::digitOf(selection);
    if (digit >= 0) {
      const int slot = digit == 0 ? 10 : digit;
      if (e.FileSlot[slot] == 0)
        e.chirp();
      else
        openChosenSlot(e, slot);
    } else if (selection == key::q || selection == key::Q) {
      plainColours(e.con);
      e.LastScreen();  // nothing was scanned: no report line
      e.con.exit(1);
    }
  }
}

}  // namespace

void Editor::GetActiveFiles() {
  // New files left by save-backs cut short go before the slots are read for
  // the menu; anything else left is named on it.
  const std::vector<std::string> notices = tidyFolder(files);
  files.enter(Phase::Listing);
  FolderError = static_cast<int16_t>(files.folderError());
  const auto entries = folderEntries(files);
  while (FileNumber <= 10) {
    probeSlot(*this, entries);
    FileSelectMenu();
    tempfile.reset();  // the probe is only read, so closing it cannot fail
  }
  const std::vector<std::string> unread =
      listingNotes(files, FolderError, SlotError, SlotFile);
  if (FileExists == 0) endWithoutSaves(*this, unread, notices);
  drawMenuPrompt(con);
  showNotes(*this, notices);
  showNotes(*this, unread, kNoteMargin, colour::LightRed);
  chooseSlot(*this);
}

// Reads slot FileNumber's labels from tempfile, when it is open, and has its
// menu line drawn.
void Editor::FileSelectMenu() {
  bool listed = false;
  if (tempfile) {
    try {
      ReadLabels();
      listed = true;
    } catch (const StreamError& e) {
      listed = false;
      SlotError[FileNumber] = static_cast<int16_t>(e.error > 0 ? e.error : -1);
    }
  }
  if (listed) {
    FileExists = 1;
    FileSlot[FileNumber] = 1;
    SlotShown = SlotListed;
  } else if (SlotFile[FileNumber].empty() && SlotError[FileNumber] == 0) {
    SlotShown = SlotEmpty;
  } else {
    // A slot whose name is taken by something that cannot be read as a
    // save is told apart from one with no entry at all.
    SlotShown = SlotUnavailable;
  }
  DrawMenuLine();
  ++FileNumber;
}

// Slot FileNumber's file (SlotFile), opened for reading only as tempfile.
void Editor::OpenSlotToRead() {
  tempfile = files.open(SlotFile[FileNumber], "rb");
}

// The labels of the file tempfile holds into FileLabel1 and FileLabel2, as
// the save core reads them from the save's first bytes (a file shorter than
// the label fields gives what it has; the rest of each label is zero). Of
// those bytes only the labels' are read, each label's in one read.
void Editor::ReadLabels() {
  const auto length = static_cast<size_t>(std::max(tempfile->length(), 0L));
  std::vector<uint8_t> head(std::min(length, kLabelsEnd));
  const auto readLabel = [&](size_t offset, size_t size) {
    if (head.size() > offset)
      tempfile->get(head.data() + offset, std::min(size, head.size() - offset));
  };
  tempfile->seek(kLabel1Offset);
  readLabel(kLabel1Offset, kLabel1Length);
  readLabel(kLabel2Offset, kLabel2Length);
  const SaveLabels labels = readLabels(head);
  std::copy(labels.label1.begin(), labels.label1.end(), FileLabel1);
  std::copy(labels.label2.begin(), labels.label2.end(), FileLabel2);
}

void Editor::OpenChosenSave() {
  files.enter(Phase::Opening);
  // The lock is held until the program ends: two editors never write the
  // same save. Another one holding it leaves the slot closed. A save-back
  // replaces the save's file: a lock won on a file that its name no longer
  // leads to (replaced while this one waited) is let go, and the file the
  // name now leads to opened instead.
  // A read lock is no Quartermaster's: the save is opened without a lock
  // of its own then (the save-back's checks keep the edits safe).
  for (int attempt = 0;; ++attempt) {
    gamefile = files.open(SlotFile[FileEdited], "r+b");
    LockedBy = gamefile->lockSave();
    if (LockedBy == Stream::Locking::Quartermaster ||
        LockedBy == Stream::Locking::Program) {
      gamefile.reset();
      files.enter(Phase::Listing);
      return;
    }
    if (gamefile->stillNamed() || attempt == 2) break;
  }
  const long length = gamefile->length();
  if (length > kLongestSave) RefuseFormat();
  FileLength = static_cast<uint16_t>(length);
  tempfile = files.temporary();
  gamefile->seek(0);
  tempfile->seek(0);
  // The whole save in one read and one write.
  OriginalSave.assign(FileLength, 0);
  if (FileLength > 0) {
    gamefile->get(OriginalSave.data(), OriginalSave.size());
    tempfile->put(OriginalSave.data(), OriginalSave.size());
  }
  position = FileLength;
  byte = FileLength > 0 ? OriginalSave.back() : 0;
  tempfile->flush();
  std::fill(FileLabel1, FileLabel1 + kLabel1Length, 0);
  if (FileLength > kLabel1Offset) {
    tempfile->seek(kLabel1Offset);
    tempfile->get(FileLabel1,
                  std::min<size_t>(kLabel1Length, FileLength - kLabel1Offset));
  }
  files.enter(Phase::Editing);
}

void Editor::CloseFiles() {
  files.enter(Phase::Closing);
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

// The failure screen: what could not be done to which file, and why.
void Editor::FileError() {
  const std::string& name = Failure.path;
  std::string what;
  switch (Failure.op) {
    case FileOp::Open:
      what = name + " cannot be opened for editing:";
      break;
    case FileOp::Lock:
      what = name + " cannot be locked for editing:";
      break;
    case FileOp::Temporary:
      what = "The working copy of " + SlotFile[FileEdited] + " cannot be made:";
      break;
    case FileOp::Write:
    case FileOp::Flush:
    case FileOp::Sync:
      // Only the working copy is ever written before the save-back, which
      // handles its own failures.
      what = std::string("Writing the working copy failed (") +
             opName(Failure.op) + " of " + name + "):";
      break;
    default:
      what = std::string(tempfile && name == tempfile->name()
                             ? "Reading the working copy failed ("
                             : "Reading the save failed (") +
             opName(Failure.op) + " of " + name + "):";
      break;
  }
  Header();
  showAlert(con, {what, Failure.reason() + ".",
                  "The saved game has not been changed."});
  LeaveRefusal();
}

}  // namespace qm
