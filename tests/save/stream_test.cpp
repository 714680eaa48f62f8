// The file streams under the save files: failures, the fault seam, the
// working copy and finding a slot's file.
#include "save/stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "gamefolder.h"

namespace qm::test {
namespace {

// Drives Files and the streams it opens on real files, then reads the folder back to see what
// reached it. Failures come either from the system itself or from files.fault, a function that is
// told of an operation and answers with the fault to make. Both kinds arrive as a StreamError,
// which holds the operation, the path and the error. A test works in a folder of its own, so none
// depends on what another left behind. In kTen a byte's value equals its offset, so a wrong byte
// in a result shows where it came from.
const std::vector<uint8_t> kTen = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

// A read that cannot be filled whole is an error, not a short count the caller has to check. After
// such a failure the stream can still be positioned and read.
TEST(Stream, ReadingPastTheEndThrows) {
  GameFolder folder;
  folder.put("game.sv0", {1, 2, 3});
  Files files(folder.path);
  StreamPtr s = files.open("game.sv0", "rb");
  uint8_t buffer[8] = {};
  try {
    s->get(buffer, 4);
    FAIL() << "a run longer than the file was read";
  } catch (const StreamError& e) {
    EXPECT_EQ(e.op, FileOp::Read);
    EXPECT_EQ(e.path, "game.sv0");
    EXPECT_EQ(e.reason(), "unexpected end of file");
  }
  // Sets the position anew, since nothing here settles where the failed read left it.
  s->seek(0);
  EXPECT_EQ(s->get(), 1);
  s->seek(2);
  EXPECT_EQ(s->get(), 3);
  try {
    // The last get took byte 2, so the stream stands at 3, the file's length, and even one byte is
    // too many.
    s->get();
    FAIL() << "a byte past the end was read";
  } catch (const StreamError& e) {
    EXPECT_EQ(e.op, FileOp::Read);
    EXPECT_EQ(e.reason(), "unexpected end of file");
  }
}

// The hook is told each operation with the file, what the program says it
// is doing, and the bytes a read or a write covers; it picks by those.
TEST(Stream, TheFaultHookIsToldTheFileThePhaseAndTheBytes) {
  GameFolder folder;
  folder.put("game.sv0", kTen);
  Files files(folder.path);
  // The hook refers to this list and to the flag below. Both are declared before the stream, so
  // they outlive it and are still there for whatever its destruction reports.
  std::vector<std::string> seen;
  bool failed = false;
  // Set before the file is opened, so that the open is the first entry in the list.
  files.fault = [&](const Operation& o) {
    seen.push_back(std::string(opName(o.op)) + " " + o.file + " " +
                   std::to_string(static_cast<int>(o.phase)) + " " +
                   std::to_string(o.offset) + "+" + std::to_string(o.length));
    // The first read that covers byte 6 during the check fails.
    if (failed || o.op != FileOp::Read || o.phase != Phase::Check ||
        !o.covers(6))
      return Fault::None;
    // Makes the fault a single one: the later read of byte 6 meets the same conditions and has to
    // go through.
    failed = true;
    return Fault::Fail;
  };
  StreamPtr s = files.open("game.sv0", "rb");
  uint8_t two[2];
  s->get(two, 2);
  // From here on the hook is told Check, so the read of bytes 0 and 1 above was still made under
  // Listing.
  files.enter(Phase::Check);
  s->seek(5);
  // This read is in the right phase but covers byte 5 alone, so the hook lets it pass.
  EXPECT_EQ(s->get(), 5);
  try {
    s->get(two, 2);
    FAIL() << "the read of bytes 6 and 7 went through";
  } catch (const StreamError& e) {
    EXPECT_EQ(e.op, FileOp::Read);
    EXPECT_EQ(e.error, EIO);
    EXPECT_EQ(e.path, "game.sv0");
  }
  EXPECT_EQ(s->tell(), 6);  // the failed read took nothing
  EXPECT_EQ(s->get(), 6);   // the fault was for one read only
  const std::string listing = std::to_string(static_cast<int>(Phase::Listing));
  const std::string check = std::to_string(static_cast<int>(Phase::Check));
  // An entry reads operation, file, phase, then offset+length. A seek gives the offset it goes to
  // (5, from 2), and operations that move no bytes have length 0. The read that failed is listed
  // too, since the hook sees an operation before it is carried out.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "open game.sv0 " + listing + " 0+0",
                      "read game.sv0 " + listing + " 0+2",
                      "seek game.sv0 " + check + " 5+0",
                      "read game.sv0 " + check + " 5+1",
                      "read game.sv0 " + check + " 6+2",
                      "tell game.sv0 " + check + " 6+0",
                      "read game.sv0 " + check + " 6+1",
                  }));
}

// A write cut at a byte of the file leaves the same bytes whether it was
// made in one block or byte by byte.
TEST(Stream, AFullDiskAtAByteCutsABlockWriteAndAByteWriteAlike) {
  const std::vector<uint8_t> ones(10, 0xEE);
  std::vector<std::vector<uint8_t>> results;
  for (bool block : {true, false}) {
    SCOPED_TRACE(block);
    GameFolder folder;
    folder.put("game.sv0", kTen);
    Files files(folder.path);
    // The block write is one operation, 0+10, which covers byte 7 and is cut there after seven
    // bytes. Byte by byte, the writes at 0 to 6 pass and the one at 7 is cut before its first
    // byte.
    files.fault = [](const Operation& o) {
      return o.op == FileOp::Write && o.covers(7) ? Fault::shortAt(o, 7)
                                                  : Fault::None;
    };
    // "r+b" writes over the file without emptying it, so the bytes past the cut keep their old
    // values.
    StreamPtr s = files.open("game.sv0", "r+b");
    try {
      if (block) {
        s->put(ones.data(), ones.size());
      } else {
        for (uint8_t b : ones) s->put(b);
      }
      // ADD_FAILURE lets the test go on, where FAIL would return and leave the result of this
      // round unrecorded.
      ADD_FAILURE() << "the full disk went unnoticed";
    } catch (const StreamError& e) {
      EXPECT_EQ(e.error, ENOSPC);
    }
    // The stream is let go before the file is read back, so nothing it might still hold is missed.
    s.reset();
    results.push_back(folder.get("game.sv0"));
  }
  // Offsets 0 to 6 hold the new 0xEE, and 7 to 9 are as they were.
  EXPECT_EQ(results[0], (std::vector<uint8_t>{0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                              0xEE, 0xEE, 7, 8, 9}));
  EXPECT_EQ(results[1], results[0]);
}

TEST(Stream, EveryKindOfOperationCanBeMadeToFail) {
  struct Case {
    FileOp op;
    std::function<void(Stream&)> use;
  };
  // An entry pairs an operation with a call that must report itself to the hook as that operation.
  // A new kind of stream operation needs an entry here to be covered.
  const std::vector<Case> cases = {
      {FileOp::Seek, [](Stream& s) { s.seek(1); }},
      {FileOp::Tell, [](Stream& s) { s.tell(); }},
      {FileOp::Read, [](Stream& s) { s.get(); }},
      {FileOp::Write, [](Stream& s) { s.put(7); }},
      {FileOp::Flush, [](Stream& s) { s.flush(); }},
      {FileOp::Sync, [](Stream& s) { s.sync(); }},
      {FileOp::Close, [](Stream& s) { s.close(); }},
      {FileOp::Lock, [](Stream& s) { s.lock(); }},
      {FileOp::Status, [](Stream& s) { s.status(); }},
      {FileOp::Owner, [](Stream& s) { s.setOwner(0, 0); }},
      {FileOp::Mode, [](Stream& s) { s.setMode(0600); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(opName(c.op));
    GameFolder folder;
    folder.put("game.sv0", kTen);
    Files files(folder.path);
    // The open below reports FileOp::Open, which no case names, so the fault first strikes in the
    // call under test.
    files.fault = [&](const Operation& o) {
      return o.op == c.op ? Fault::Fail : Fault::None;
    };
    StreamPtr s = files.open("game.sv0", "r+b");
    try {
      c.use(*s);
      ADD_FAILURE() << "no failure";
    } catch (const StreamError& e) {
      EXPECT_EQ(e.op, c.op);
      // EIO is what Fault::Fail gives. A real setOwner(0, 0) by an ordinary user would fail with
      // EPERM, so the value also shows that the error is the hook's.
      EXPECT_EQ(e.error, EIO);
    }
    // The fault is still in place while the stream is dropped, so this also expects the drop not
    // to throw, even in the Close case.
    s.reset();
    // A faulted write must leave nothing behind: put(7) would have turned byte 0 from 0 into 7.
    EXPECT_EQ(folder.get("game.sv0"), kTen);
  }
}

TEST(Stream, AShortWriteLeavesPartOfItAndThrows) {
  GameFolder folder;
  folder.put("game.sv0", kTen);
  Files files(folder.path);
  // Picks the second write by its offset: the single byte goes to 0, so the run of six starts at
  // 1.
  files.fault = [](const Operation& o) {
    return o.op == FileOp::Write && o.offset == 1 ? Fault::Short : Fault::None;
  };
  StreamPtr s = files.open("game.sv0", "r+b");
  s->put(0xAA);
  const uint8_t run[6] = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
  try {
    s->put(run, sizeof run);
    FAIL() << "the short write went unnoticed";
  } catch (const StreamError& e) {
    EXPECT_EQ(e.op, FileOp::Write);
    EXPECT_EQ(e.error, ENOSPC);
    EXPECT_EQ(e.reason(), "No space left on device");
  }
  s->close();
  // Half of the run arrived: three of its six bytes, at offsets 1 to 3. From offset 4 on the old
  // bytes remain.
  EXPECT_EQ(folder.get("game.sv0"),
            (std::vector<uint8_t>{0xAA, 0xB0, 0xB1, 0xB2, 4, 5, 6, 7, 8, 9}));
}

TEST(Stream, KnowsWhetherItsFileIsStillUnderItsName) {
  GameFolder folder;
  folder.put("game.sv0", kTen);
  folder.put("game.sv1", kTen);
  Files files(folder.path);
  // Both streams are opened before the names change, so they hold the files that were there at
  // this moment.
  StreamPtr kept = files.open("game.sv0", "rb");
  StreamPtr replaced = files.open("game.sv1", "rb");
  folder.put("game.sv0", {1, 2});  // rewritten in place: the same file
  folder.put("other", kTen);
  // The file moved over game.sv1 has the same ten bytes as the old one. The answer must therefore
  // come from which file it is, not from its contents.
  ASSERT_EQ(std::rename(folder.file("other").c_str(),
                        folder.file("game.sv1").c_str()),
            0);
  EXPECT_TRUE(kept->stillNamed());
  EXPECT_FALSE(replaced->stillNamed());
  // An open file outlives its name, so the stream still holds it while the name leads nowhere.
  ASSERT_EQ(std::remove(folder.file("game.sv0").c_str()), 0);
  EXPECT_FALSE(kept->stillNamed());
}

TEST(Stream, AFileOpenedThroughALinkIsTheLinksTarget) {
  GameFolder folder;
  folder.put("campaign.sav", kTen);
  folder.put("other.sav", {1, 2});
  // A relative target is looked up from the link's own folder, so this leads to the campaign.sav
  // beside it.
  ASSERT_EQ(symlink("campaign.sav", folder.file("game.sv0").c_str()), 0);
  Files files(folder.path);
  StreamPtr s = files.open("game.sv0", "r+b");
  EXPECT_EQ(s->length(), 10);
  // Sets the position itself rather than relying on where length() leaves it.
  s->seek(0);
  s->put(0xEE);
  // The file is read back below while the stream is still open, so the byte has to be pushed out
  // first.
  s->sync();
  EXPECT_EQ(folder.get("campaign.sav")[0], 0xEE);
  // The link still leads to the file held open; once it is made to lead to
  // another file, or its target is replaced, the name is no longer this one.
  EXPECT_TRUE(s->stillNamed());
  ASSERT_EQ(std::remove(folder.file("game.sv0").c_str()), 0);
  ASSERT_EQ(symlink("other.sav", folder.file("game.sv0").c_str()), 0);
  EXPECT_FALSE(s->stillNamed());
  ASSERT_EQ(std::remove(folder.file("game.sv0").c_str()), 0);
  // This is a new link, but it leads to the file held open, so the name counts again. The check
  // looks afresh at each call and remembers no earlier answer.
  ASSERT_EQ(symlink("campaign.sav", folder.file("game.sv0").c_str()), 0);
  EXPECT_TRUE(s->stillNamed());
  // Here the link stays as it is and its target's name passes to another file, which must be
  // noticed as well.
  ASSERT_EQ(std::rename(folder.file("other.sav").c_str(),
                        folder.file("campaign.sav").c_str()),
            0);
  EXPECT_FALSE(s->stillNamed());
}

// What the save-back needs: a new file (never one already there), the
// folder's sync, its listing, and deleting a name; each can fail.
TEST(Files, CreatesListsSyncsAndRemoves) {
  GameFolder folder;
  folder.put("game.sv0", kTen);
  Files files(folder.path);
  StreamPtr j = files.create("game.sv0.qm-journal");
  j->put(kTen.data(), 4);
  j->sync();
  files.syncFolder();
  EXPECT_EQ(files.list(),
            (std::vector<std::string>{"game.sv0", "game.sv0.qm-journal"}));
  EXPECT_EQ(folder.get("game.sv0.qm-journal"),
            (std::vector<uint8_t>{0, 1, 2, 3}));
  try {
    // Creating is exclusive: an existing name gives EEXIST and its file is neither emptied nor
    // opened.
    files.create("game.sv0");
    FAIL() << "a file already there was created";
  } catch (const StreamError& e) {
    EXPECT_EQ(e.op, FileOp::Create);
    EXPECT_EQ(e.error, EEXIST);
  }
  EXPECT_EQ(folder.get("game.sv0"), kTen);
  // Lets go of the journal's stream before its name is removed.
  j.reset();
  files.remove("game.sv0.qm-journal");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"game.sv0"});
  // Removing a name that is already gone is an error, not a silent success.
  EXPECT_THROW(files.remove("game.sv0.qm-journal"), StreamError);

  for (FileOp op :
       {FileOp::Create, FileOp::Remove, FileOp::SyncFolder, FileOp::List}) {
    SCOPED_TRACE(opName(op));
    files.fault = [op](const Operation& o) {
      return o.op == op ? Fault::Fail : Fault::None;
    };
    try {
      if (op == FileOp::Create) files.create("new");
      if (op == FileOp::Remove) files.remove("game.sv0");
      if (op == FileOp::SyncFolder) files.syncFolder();
      if (op == FileOp::List) files.list();
      ADD_FAILURE() << "no failure";
    } catch (const StreamError& e) {
      EXPECT_EQ(e.op, op);
      EXPECT_EQ(e.error, EIO);
    }
    // The fault comes before the action: "new" was not made and game.sv0 was not removed.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"game.sv0"});
  }
}

// A new file is readable and writable by its owner only, whatever the
// umask, and is never made through a link: a link by its name, even one
// that leads nowhere, makes it fail, and what the link leads to is
// untouched.
TEST(Files, ANewFileIsPrivateAndNeverMadeThroughALink) {
  GameFolder folder;
  folder.put("outside", kTen);
  ASSERT_EQ(symlink("outside", folder.file("to-outside").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", folder.file("to-nowhere").c_str()), 0);
  Files files(folder.path);
  // With a umask of 0 the system takes no permission bits away, so the mode seen below is exactly
  // the one create() asked for. A usual mask such as 022 could hide group or other write bits.
  const mode_t mask = umask(0);
  StreamPtr made = files.create("new");
  // The umask belongs to the whole process, so it is put back at once for the tests that follow.
  umask(mask);
  struct stat st {};
  ASSERT_EQ(stat(folder.file("new").c_str(), &st), 0);
  // The mask 07777 drops the file type from st_mode and keeps the permissions with the setuid,
  // setgid and sticky bits, so none of those may be set either.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  for (const char* name : {"to-outside", "to-nowhere"}) {
    SCOPED_TRACE(name);
    try {
      files.create(name);
      ADD_FAILURE() << "made through a link";
    } catch (const StreamError& e) {
      EXPECT_EQ(e.error, EEXIST);
    }
  }
  EXPECT_EQ(folder.get("outside"), kTen);
  // "nowhere" is not in the list, so the dangling link did not lead to its target being made.
  EXPECT_EQ(
      folder.entries(),
      (std::vector<std::string>{"new", "outside", "to-nowhere", "to-outside"}));
  // Opened as the folder's own file, a link is refused too.
  EXPECT_THROW(files.openOwn("to-outside"), StreamError);
  EXPECT_NO_THROW(files.openOwn("new"));
}

// Renaming over a name in one step, a second name for a file, what a name
// itself is (a link not followed) and where it leads; each can fail.
TEST(Files, RenamesLinksAndLooksAtNames) {
  GameFolder folder;
  folder.put("game.sv0", kTen);
  folder.put("other", {7});
  ASSERT_EQ(symlink("game.sv0", folder.file("link").c_str()), 0);
  Files files(folder.path);
  const FileSystem::Status save = files.lookAt("game.sv0");
  EXPECT_EQ(save.type, FileSystem::Type::Regular);
  EXPECT_EQ(save.size, 10);
  // Counts hard links. The symbolic link made above does not add to it.
  EXPECT_EQ(save.links, 1u);
  const FileSystem::Status link = files.lookAt("link");
  EXPECT_EQ(link.type, FileSystem::Type::Link);
  EXPECT_EQ(files.resolve("link"), files.resolve("game.sv0"));
  EXPECT_EQ(files.resolve("link").front(), '/');

  files.link("game.sv0", "second");
  // same() must hold although the file's link count has gone from 1 to 2 since the first look, so
  // it goes by the file and not by the whole status.
  EXPECT_TRUE(files.lookAt("second").same(save));
  EXPECT_EQ(files.lookAt("game.sv0").links, 2u);
  // The name now leads to the one-byte file. The old ten bytes live on because "second" is still a
  // name for them.
  files.rename("other", "game.sv0");
  EXPECT_EQ(folder.get("game.sv0"), std::vector<uint8_t>{7});
  EXPECT_EQ(folder.get("second"), kTen);
  EXPECT_EQ(folder.entries(),
            (std::vector<std::string>{"game.sv0", "link", "second"}));
  // An absolute name is used as it is.
  files.rename(folder.file("second"), folder.file("third"));
  EXPECT_EQ(folder.get("third"), kTen);

  for (FileOp op : {FileOp::Rename, FileOp::Link, FileOp::Status}) {
    SCOPED_TRACE(opName(op));
    // failWith gives the fault an error of its own choosing, so EPERM here tells it from the EIO
    // of a plain Fail.
    files.fault = [op](const Operation& o) {
      return o.op == op ? Fault::failWith(EPERM) : Fault::None;
    };
    try {
      if (op == FileOp::Rename) files.rename("third", "game.sv0");
      if (op == FileOp::Link) files.link("third", "fourth");
      // Looking at a name reports the same operation, Status, as a stream's status() does.
      if (op == FileOp::Status) files.lookAt("third");
      ADD_FAILURE() << "no failure";
    } catch (const StreamError& e) {
      EXPECT_EQ(e.op, op);
      EXPECT_EQ(e.error, EPERM);
    }
    EXPECT_EQ(folder.get("game.sv0"), std::vector<uint8_t>{7});
    EXPECT_EQ(folder.entries(),
              (std::vector<std::string>{"game.sv0", "link", "third"}));
  }
}

TEST(Stream, OpeningAMissingFileThrowsWithTheSystemsReason) {
  GameFolder folder;
  Files files(folder.path);
  try {
    files.open("game.sv3", "rb");
    FAIL() << "a missing file opened";
  } catch (const StreamError& e) {
    EXPECT_EQ(e.op, FileOp::Open);
    // The path in the error is the name as it was asked for, without the folder.
    EXPECT_EQ(e.path, "game.sv3");
    EXPECT_EQ(e.reason(), "No such file or directory");
  }
}

TEST(TemporaryFile, HoldsWhatIsWrittenAndLeavesNothingBehind) {
  GameFolder folder;
  Files files(folder.path);
  StreamPtr t = files.temporary();
  t->put(kTen.data(), kTen.size());
  t->flush();
  EXPECT_EQ(t->length(), 10);
  t->seek(3);
  EXPECT_EQ(t->get(), 3);
  // Moves on from the current position: the read at 3 left it at 4, and 4 + 2 is 6.
  t->seek(2, SEEK_CUR);
  EXPECT_EQ(t->get(), 6);
  // The folder shows no entry even while the file is open, so a program that ends here leaves
  // nothing in it.
  EXPECT_TRUE(folder.entries().empty());
  // Closed and then dropped, so the drop has to cope with a stream that is already closed.
  t->close();
  t.reset();
  EXPECT_TRUE(folder.entries().empty());
}

TEST(Files, FindsANameWithoutRegardToCase) {
  struct Case {
    const char* what;
    std::vector<std::string> present;
    std::string found;
  };
  // An exact match wins over one that differs in case, and the whole name must match: game.sv00
  // merely begins like it. No match gives an empty string.
  const std::vector<Case> cases = {
      {"the name itself", {"game.sv0"}, "game.sv0"},
      {"upper case", {"GAME.SV0"}, "GAME.SV0"},
      {"mixed case", {"Game.Sv0"}, "Game.Sv0"},
      {"both: the lower-case one", {"GAME.SV0", "game.sv0"}, "game.sv0"},
      {"none", {"game.sv1", "game.sv00"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFolder folder;
    // The case with both spellings needs a file system that tells case apart, or the two would be
    // one file.
    for (const std::string& name : c.present) folder.put(name, kTen);
    Files files(folder.path);
    EXPECT_EQ(files.findName("game.sv0"), c.found);
  }
}

TEST(Files, TellsRegularFilesFromEverythingElse) {
  GameFolder folder;
  folder.put("game.sv0", kTen);
  ASSERT_EQ(mkdir(folder.file("game.sv1").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(folder.file("game.sv2").c_str(), 0644), 0);
  // Links are followed: to a save, to a device, to nothing, round a loop.
  ASSERT_EQ(symlink("game.sv0", folder.file("game.sv4").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", folder.file("game.sv5").c_str()), 0);
  ASSERT_EQ(symlink("gone", folder.file("game.sv6").c_str()), 0);
  // A link to itself can never be resolved, so following it fails with an error other than a
  // missing name.
  ASSERT_EQ(symlink("game.sv7", folder.file("game.sv7").c_str()), 0);
  ASSERT_EQ(symlink("game.sv1", folder.file("game.sv8").c_str()), 0);
  Files files(folder.path);
  EXPECT_EQ(files.kind("game.sv0"), EntryKind::Regular);
  EXPECT_EQ(files.kind("game.sv1"), EntryKind::Other);
  EXPECT_EQ(files.kind("game.sv2"), EntryKind::Other);
  // Missing means that the name itself is not there. A dangling link such as game.sv6 has its name
  // in the folder and so counts as Other.
  EXPECT_EQ(files.kind("game.sv3"), EntryKind::Missing);
  EXPECT_EQ(files.kind("game.sv4"), EntryKind::Regular);
  EXPECT_EQ(files.kind("game.sv5"), EntryKind::Other);
  EXPECT_EQ(files.kind("game.sv6"), EntryKind::Other);
  EXPECT_EQ(files.kind("game.sv7"), EntryKind::Other);
  EXPECT_EQ(files.kind("game.sv8"), EntryKind::Other);
  EXPECT_EQ(files.kind(""), EntryKind::Missing);
  // Opening a FIFO neither blocks (no writer is there) nor succeeds; nor
  // does opening anything else that is not a regular file.
  for (const char* mode : {"rb", "r+b"}) {
    SCOPED_TRACE(mode);
    // The device would open readily in both modes, so its refusal has to come from a check of the
    // file's type.
    for (const char* name :
         {"game.sv1", "game.sv2", "game.sv5", "game.sv6", "game.sv7"})
      EXPECT_THROW(files.open(name, mode), StreamError) << name;
    // A link to a regular file is still accepted in both modes, so links as such are not what is
    // refused.
    EXPECT_EQ(files.open("game.sv4", mode)->length(), 10);
  }
}

}  // namespace
}  // namespace qm::test
