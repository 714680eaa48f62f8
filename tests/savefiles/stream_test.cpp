// The file streams under the save files: failures, the fault seam, the
// working copy and finding a slot's file.
#include "savefiles/stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"

namespace qm::test {
namespace {

// Each byte equals its own offset, so a value read back tells the position it was read from.
const std::vector<uint8_t> kTen = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

TEST(Stream, ReadingPastTheEndThrows) {
  GameFolder folder;
  folder.put("game.sv0", {1, 2, 3});
  Files files(folder.path);
  StreamPtr s = files.open("game.sv0", "rb");
  uint8_t buffer[8] = {};
  // The exception is caught by hand, not with EXPECT_THROW, because its fields are checked too.
  try {
    s->get(buffer, 4);
    FAIL() << "a run longer than the file was read";
  } catch (const StreamError& e) {
    EXPECT_EQ(e.op, FileOp::Read);
    EXPECT_EQ(e.path, "game.sv0");
    EXPECT_EQ(e.reason(), "unexpected end of file");
  }
  // After a failed read the stream must still be usable: seeking back and reading give the right
  // bytes. Reading offset 2 then leaves the position at 3, the end of the file, where the
  // single-byte read has to throw as well.
  s->seek(0);
  EXPECT_EQ(s->get(), 1);
  s->seek(2);
  EXPECT_EQ(s->get(), 3);
  try {
    s->get();
    FAIL() << "a byte past the end was read";
  } catch (const StreamError& e) {
    EXPECT_EQ(e.op, FileOp::Read);
    EXPECT_EQ(e.reason(), "unexpected end of file");
  }
}

TEST(Stream, TheFaultHookFailsTheNthOperationOfAKind) {
  GameFolder folder;
  folder.put("game.sv0", kTen);
  Files files(folder.path);
  std::vector<int> readCounts;
  // count is the number of earlier operations of the same kind on this stream, starting at 0, so
  // count == 2 picks the third read.
  files.fault = [&](FileOp op, const std::string& name, int count) {
    if (op != FileOp::Read || name != "game.sv0") return Fault::None;
    readCounts.push_back(count);
    return count == 2 ? Fault::Fail : Fault::None;
  };
  StreamPtr s = files.open("game.sv0", "rb");
  EXPECT_EQ(s->get(), 0);
  s->seek(5);  // other kinds of operation do not count as reads
  EXPECT_EQ(s->tell(), 5);
  EXPECT_EQ(s->get(), 5);
  try {
    s->get();
    FAIL() << "the third read went through";
  } catch (const StreamError& e) {
    EXPECT_EQ(e.op, FileOp::Read);
    EXPECT_EQ(e.error, EIO);
    EXPECT_EQ(e.path, "game.sv0");
  }
  // The read at offset 5 succeeded and the next one failed, so 6 comes now and not 7. The failed
  // attempt still used up count 2; this one is count 3, and the hook lets it through.
  EXPECT_EQ(s->get(), 6);  // the failed read took nothing
  EXPECT_EQ(readCounts, (std::vector<int>{0, 1, 2, 3}));

  // Each stream counts its own operations.
  StreamPtr other = files.open("game.sv0", "rb");
  // Had the count carried on from the first stream, these reads would be numbered 4 and up and the
  // third would not fail.
  EXPECT_EQ(other->get(), 0);
  EXPECT_EQ(other->get(), 1);
  EXPECT_THROW(other->get(), StreamError);
}

TEST(Stream, EveryKindOfOperationCanBeMadeToFail) {
  // An operation and the shortest use of a stream that asks for it.
  struct Case {
    FileOp op;
    std::function<void(Stream&)> use;
  };
  const std::vector<Case> cases = {
      {FileOp::Seek, [](Stream& s) { s.seek(1); }},
      {FileOp::Tell, [](Stream& s) { s.tell(); }},
      {FileOp::Read, [](Stream& s) { s.get(); }},
      {FileOp::Write, [](Stream& s) { s.put(7); }},
      {FileOp::Flush, [](Stream& s) { s.flush(); }},
      {FileOp::Sync, [](Stream& s) { s.sync(); }},
      {FileOp::Close, [](Stream& s) { s.close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(opName(c.op));
    GameFolder folder;
    folder.put("game.sv0", kTen);
    Files files(folder.path);
    // This hook ignores the count, so the chosen kind fails each time it is asked for. Open is not
    // among the cases, which is why the stream can still be opened below.
    files.fault = [&](FileOp op, const std::string&, int) {
      return op == c.op ? Fault::Fail : Fault::None;
    };
    // Open for reading and writing, so that the injected fault and not the mode is what stops the
    // read or the write.
    StreamPtr s = files.open("game.sv0", "r+b");
    try {
      c.use(*s);
      ADD_FAILURE() << "no failure";
    } catch (const StreamError& e) {
      EXPECT_EQ(e.op, c.op);
      EXPECT_EQ(e.error, EIO);
    }
    // Destroyed while the hook is still in force. If the failed put(7) had left its byte waiting
    // to be written out, byte 0 would now be 7 and the comparison would fail.
    s.reset();
    EXPECT_EQ(folder.get("game.sv0"), kTen);
  }
}

TEST(Stream, AShortWriteLeavesPartOfItAndThrows) {
  GameFolder folder;
  folder.put("game.sv0", kTen);
  Files files(folder.path);
  // The single byte is write 0 and goes through; the run of six is write 1 and is cut short.
  files.fault = [](FileOp op, const std::string&, int count) {
    return op == FileOp::Write && count == 1 ? Fault::Short : Fault::None;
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
  // 0xAA lands at offset 0 and three of the six bytes at offsets 1 to 3; from offset 4 on the old
  // contents remain. Callers must therefore expect a failed write to have changed part of the
  // file.
  EXPECT_EQ(folder.get("game.sv0"),
            (std::vector<uint8_t>{0xAA, 0xB0, 0xB1, 0xB2, 4, 5, 6, 7, 8, 9}));
}

TEST(Stream, KnowsWhetherItsFileIsStillUnderItsName) {
  GameFolder folder;
  folder.put("game.sv0", kTen);
  folder.put("game.sv1", kTen);
  Files files(folder.path);
  StreamPtr kept = files.open("game.sv0", "rb");
  StreamPtr replaced = files.open("game.sv1", "rb");
  // The contents and the length change here, but the file behind the name does not. The rename
  // below is the opposite: game.sv1 keeps the same ten bytes and is another file. stillNamed has
  // to go by the file's identity, not by what is in it.
  folder.put("game.sv0", {1, 2});  // rewritten in place: the same file
  folder.put("other", kTen);
  ASSERT_EQ(std::rename(folder.file("other").c_str(),
                        folder.file("game.sv1").c_str()),
            0);
  EXPECT_TRUE(kept->stillNamed());
  EXPECT_FALSE(replaced->stillNamed());
  // A removed file stays readable through a stream that has it open, so the stream can outlive its
  // name.
  ASSERT_EQ(std::remove(folder.file("game.sv0").c_str()), 0);
  EXPECT_FALSE(kept->stillNamed());
}

TEST(Stream, AFileOpenedThroughALinkIsTheLinksTarget) {
  GameFolder folder;
  folder.put("campaign.sav", kTen);
  folder.put("other.sav", {1, 2});
  ASSERT_EQ(symlink("campaign.sav", folder.file("game.sv0").c_str()), 0);
  Files files(folder.path);
  StreamPtr s = files.open("game.sv0", "r+b");
  EXPECT_EQ(s->length(), 10);
  s->seek(0);
  s->put(0xEE);
  // The next line reads the file through a separate handle, so the byte must have left the
  // stream's own buffer first.
  s->sync();
  EXPECT_EQ(folder.get("campaign.sav")[0], 0xEE);
  // The link still leads to the file held open; once it is made to lead to
  // another file, or its target is replaced, the name is no longer this one.
  EXPECT_TRUE(s->stillNamed());
  // Each step looks the name up afresh: the answer turns false when the link leads to other.sav
  // and true again when it leads back. A result remembered from an earlier call would fail here.
  ASSERT_EQ(std::remove(folder.file("game.sv0").c_str()), 0);
  ASSERT_EQ(symlink("other.sav", folder.file("game.sv0").c_str()), 0);
  EXPECT_FALSE(s->stillNamed());
  ASSERT_EQ(std::remove(folder.file("game.sv0").c_str()), 0);
  ASSERT_EQ(symlink("campaign.sav", folder.file("game.sv0").c_str()), 0);
  EXPECT_TRUE(s->stillNamed());
  // This time the link is untouched and still says campaign.sav, but another file has taken that
  // name.
  ASSERT_EQ(std::rename(folder.file("other.sav").c_str(),
                        folder.file("campaign.sav").c_str()),
            0);
  EXPECT_FALSE(s->stillNamed());
}

TEST(Stream, OpensAreCountedForEachName) {
  GameFolder folder;
  folder.put("game.sv0", kTen);
  folder.put("game.sv1", kTen);
  Files files(folder.path);
  std::vector<std::string> seen;
  files.fault = [&](FileOp op, const std::string& name, int count) {
    // The streams below are closed at once, so operations other than opening may reach the hook
    // too; they are left out of the list.
    if (op == FileOp::Open || op == FileOp::Temporary)
      seen.push_back(name + " " + std::to_string(count));
    return Fault::None;
  };
  files.open("game.sv0", "rb");
  files.open("game.sv1", "rb");
  files.temporary();
  // The first stream on game.sv0 is already gone, yet this open is number 1: the counts belong to
  // the Files object and outlast the streams.
  files.open("game.sv0", "r+b");
  EXPECT_EQ(seen,
            (std::vector<std::string>{"game.sv0 0", "game.sv1 0",
                                      "the working copy 0", "game.sv0 1"}));
}

TEST(Stream, OpeningAMissingFileThrowsWithTheSystemsReason) {
  GameFolder folder;
  Files files(folder.path);
  try {
    files.open("game.sv3", "rb");
    FAIL() << "a missing file opened";
  } catch (const StreamError& e) {
    EXPECT_EQ(e.op, FileOp::Open);
    // The path in the error is the name as it was asked for, without the folder in front.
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
  // Reading at 3 moves the position to 4, and seeking 2 on from there gives 6. An offset wrongly
  // taken from the start of the file would read 2.
  t->seek(3);
  EXPECT_EQ(t->get(), 3);
  t->seek(2, SEEK_CUR);
  EXPECT_EQ(t->get(), 6);
  // Checked while the file is still open as well as after closing, so a file that is merely
  // deleted at the end would not pass.
  EXPECT_TRUE(folder.entries().empty());
  t->close();
  t.reset();
  EXPECT_TRUE(folder.entries().empty());
}

TEST(Files, FindsANameWithoutRegardToCase) {
  // The files put into a fresh folder and the spelling findName must return, which is the one on
  // disk and not the one asked for.
  struct Case {
    const char* what;
    std::vector<std::string> present;
    std::string found;
  };
  // The case with both spellings needs a file system that tells them apart. The last case has
  // game.sv00, which merely begins with the name sought and must not match.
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
  ASSERT_EQ(symlink("game.sv7", folder.file("game.sv7").c_str()), 0);
  ASSERT_EQ(symlink("game.sv1", folder.file("game.sv8").c_str()), 0);
  Files files(folder.path);
  // game.sv3 was not created, so it is the one numbered name that is Missing. The dangling
  // game.sv6 and the looping game.sv7 lead nowhere but are Other, because their names are taken;
  // the menu depends on this to tell -not available- from -empty-.
  EXPECT_EQ(files.kind("game.sv0"), EntryKind::Regular);
  EXPECT_EQ(files.kind("game.sv1"), EntryKind::Other);
  EXPECT_EQ(files.kind("game.sv2"), EntryKind::Other);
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
    for (const char* name :
         {"game.sv1", "game.sv2", "game.sv5", "game.sv6", "game.sv7"})
      EXPECT_THROW(files.open(name, mode), StreamError) << name;
    // The same link, game.sv4, opens in both modes, and the length of 10 shows that it is the
    // target that was opened.
    EXPECT_EQ(files.open("game.sv4", mode)->length(), 10);
  }
}

}  // namespace
}  // namespace qm::test
