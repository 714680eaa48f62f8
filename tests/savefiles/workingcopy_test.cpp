// The working copy: kept in memory, and a value that cannot be written into
// it refused without losing the session's earlier edits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "save/fields.h"
#include "save/platform.h"

namespace qm::test {
namespace {

const char* const kCopy = "the working copy";

#if QM_HAVE_MEMFD_CREATE
// How many of this process's open files are working copies in memory.
int workingCopiesInMemory() {
  int n = 0;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(fd, ec).string();
    if (!ec && target.rfind("/memfd:quartermaster working copy", 0) == 0) ++n;
  }
  return n;
}

TEST(WorkingCopy, IsAFileInMemoryGoneWhenClosed) {
  GameFolder folder;
  Files files(folder.path);
  const int before = workingCopiesInMemory();
  StreamPtr copy = files.temporary();
  EXPECT_EQ(workingCopiesInMemory(), before + 1);
  const std::vector<uint8_t> bytes(40000, 0xA5);
  copy->put(bytes.data(), bytes.size());
  copy->flush();
  EXPECT_EQ(copy->length(), 40000);
  EXPECT_TRUE(folder.entries().empty());
  copy->close();
  copy.reset();
  EXPECT_EQ(workingCopiesInMemory(), before);
}
#endif

// $TMPDIR set to a folder for as long as this lives.
class TemporaryFolderIs {
 public:
  explicit TemporaryFolderIs(const std::string& folder) {
    if (const char* was = std::getenv("TMPDIR")) was_ = was;
    setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolderIs() {
    if (was_.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", was_.c_str(), 1);
  }
  TemporaryFolderIs(const TemporaryFolderIs&) = delete;
  TemporaryFolderIs& operator=(const TemporaryFolderIs&) = delete;

 private:
  std::string was_;
};

// The temporary folder is $TMPDIR only when it names a folder from the
// root: a relative one would put the working copy wherever the program was
// started.
TEST(WorkingCopy, TheTemporaryFolderIsTmpdirWhenItNamesAFolder) {
  GameFolder folder;
  const struct {
    std::string tmpdir, used;
  } cases[] = {{folder.path, folder.path},
               {"relative", "/tmp"},
               {folder.path + "/missing", "/tmp"},
               {"", "/tmp"}};
  for (const auto& c : cases) {
    TemporaryFolderIs tmpdir(c.tmpdir);
    EXPECT_EQ(platform::temporaryFolder(), c.used) << c.tmpdir;
  }
}

// Whichever way the system makes it, the working copy has no name, neither
// in the game folder nor in the temporary folder, and it holds a whole
// save.
TEST(WorkingCopy, HasNoName) {
  GameFolder folder, temporary;
  TemporaryFolderIs tmpdir(temporary.path);
  Files files(folder.path);
  StreamPtr copy = files.temporary();
  EXPECT_EQ(copy->status().links, 0u);
  const std::vector<uint8_t> bytes(40000, 0xA5);
  copy->put(bytes.data(), bytes.size());
  std::vector<uint8_t> back(bytes.size());
  copy->seek(0);
  copy->get(back.data(), back.size());
  EXPECT_TRUE(back == bytes);
  EXPECT_TRUE(folder.entries().empty());
  EXPECT_TRUE(temporary.entries().empty());
}

// The working copy where the system keeps no file in memory: a new file
// that only its owner may read or write, made in a folder of its own
// (mkdtemp's, which only its owner may enter) and unlinked at once with
// that folder. A temporary folder that takes no file gives the system's
// reason.
TEST(WorkingCopy, OnTheDiskItIsTheOwnersAloneAndUnnamedAtOnce) {
  GameFolder temporary;
  const int fd = platform::unnamedFile(temporary.path);
  ASSERT_GE(fd, 0);
  struct stat st {};
  ASSERT_EQ(fstat(fd, &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, geteuid());
  EXPECT_EQ(st.st_nlink, 0u);
  EXPECT_TRUE(temporary.entries().empty());
  EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  close(fd);
  EXPECT_EQ(platform::unnamedFile(temporary.path + "/missing"), -ENOENT);
}

// A write into the working copy that the system refuses (a file size limit
// stands in for a full disk) is reported as the write that failed.
// Exits 0 when it is.
void writePastTheLimit() {
  GameFolder folder;
  Files files(folder.path);
  StreamPtr copy = files.temporary();
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{4, 4};
  setrlimit(RLIMIT_FSIZE, &limit);
  const uint8_t bytes[10] = {};
  try {
    copy->put(bytes, sizeof bytes);
    copy->seek(0);
  } catch (const StreamError& e) {
    std::_Exit(e.op == FileOp::Write && e.error == EFBIG ? 0 : 2);
  }
  std::_Exit(3);
}

TEST(WorkingCopy, AWriteTheSystemRefusesIsReportedAsAWrite) {
  EXPECT_EXIT(writePastTheLimit(), ::testing::ExitedWithCode(0), "");
}

// A save with three units; the first edit of every run sets unit 1's fuel
// to 7 and goes through.
struct EditRun {
  Session s;
  std::vector<uint8_t> original;
  std::vector<std::string> notice;  // rows 20 to 24 while it is shown
  std::vector<std::string> after;   // every row when `quit` is next
  bool armed = false;
  int unit = 0;  // offset of unit 1's record

  EditRun() {
    build::SaveSpec recipe;
    recipe.units = build::sampleUnits(3, 0);
    recipe.units[0].fuel = 40;
    recipe.units[0].experience = 420;
    recipe.axisPrestige = 500;
    recipe.alliedPrestige = 300;
    s.putSlot(1, recipe);
    original = s.folder.get("game.sv0");
    unit = build::recordOffset(0, 0);
    s.backend.type("1");
    s.backend.keys({key::Right, key::Right, key::Enter, key::Digit[7],
                    key::Enter, key::Left, key::Left});
  }

  // Queues `keys`, whose last key is the Enter that accepts the value whose
  // write fails; the hook's faults apply from that key on. Then a key to
  // leave the notice, and `quit`.
  void fail(const std::vector<uint16_t>& keys,
            const std::vector<uint16_t>& quit) {
    s.backend.keys(keys);
    s.backend.keys({key::Escape});
    s.backend.keys(quit);
    const size_t armAt = 1 + 1 + quit.size();  // the Enter, Escape, quit
    s.backend.onWait = [this, armAt, quit](const Console& c) {
      if (s.backend.queue.size() == armAt) armed = true;
      if (s.backend.queue.size() == armAt - 1)
        for (int y = 20; y <= 24; ++y) notice.push_back(c.text(y));
      if (s.backend.queue.size() == quit.size())
        for (int y = 1; y <= kRows; ++y) after.push_back(c.text(y));
    };
    s.run();
  }

  // The original save with unit 1's fuel at 7.
  std::vector<uint8_t> firstEditOnly() const {
    std::vector<uint8_t> bytes = original;
    bytes[static_cast<size_t>(unit + field::Fuel)] = 7;
    return bytes;
  }
};

std::string trimmed(const std::string& row) {
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

TEST(WorkingCopyWriteFails, TheValueIsRefusedAndEarlierEditsAreSaved) {
  const std::vector<uint16_t> experience = {
      key::Enter, key::Digit[9], key::Digit[9], key::Digit[9], key::Enter};
  const std::vector<uint16_t> strength = {key::Right, key::Enter, key::Digit[2],
                                          key::Digit[0], key::Enter};
  const std::vector<uint16_t> axisPrestige = {
      key::P,        key::Down,     key::Enter,    key::Digit[6],
      key::Digit[0], key::Digit[0], key::Digit[0], key::Enter};
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    bool fromPanel;  // the value is entered on the prestige panel
    FileOp op;
    int at;  // the byte of the value, from the unit's record (from the
             // prestige block on the panel), that the operation reaches
    Fault fault;
    const char* reason;
  };
  const Case cases[] = {
      {"experience: its first byte", experience, false, FileOp::Write,
       field::ExperienceLow, Fault::Fail, " Input/output error (write)."},
      {"experience: its second byte, after the first went in", experience,
       false, FileOp::Write, field::ExperienceHigh, Fault::Fail,
       " Input/output error (write)."},
      {"experience: the disk is full", experience, false, FileOp::Write,
       field::ExperienceHigh, Fault::Short,
       " No space left on device (write)."},
      {"experience: the seek to its second byte", experience, false,
       FileOp::Seek, field::ExperienceHigh, Fault::Fail,
       " Input/output error (seek)."},
      {"strength: its byte", strength, false, FileOp::Write, field::Strength,
       Fault::Short, " No space left on device (write)."},
      {"strength: writing it out", strength, false, FileOp::Flush, -1,
       Fault::Fail, " Input/output error (flush)."},
      {"axis prestige: its high byte", axisPrestige, true, FileOp::Write, 1,
       Fault::Fail, " Input/output error (write)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditRun r;
    const long at =
        c.at < 0
            ? -1
            : (c.fromPanel ? kKnownLayouts[0].prestigeOffset : r.unit) + c.at;
    bool failed = false;  // only the first operation that reaches it fails
    r.s.files.fault = [&](const Operation& o) {
      if (!r.armed || failed || o.op != c.op || o.file != kCopy)
        return Fault::None;
      const bool reached =
          at < 0 || (o.op == FileOp::Seek ? o.offset == at : o.covers(at));
      if (!reached) return Fault::None;
      failed = true;
      return c.fault == Fault::Short ? Fault::shortAt(o, at) : c.fault;
    };
    std::vector<uint16_t> quit = {key::Q, key::y, key::y};
    if (c.fromPanel) quit.insert(quit.begin(), key::P);
    r.fail(c.keys, quit);
    ASSERT_EQ(r.s.status, 1);
    EXPECT_TRUE(r.s.backend.queue.empty());
    ASSERT_EQ(r.notice.size(), 5u);
    EXPECT_EQ(trimmed(r.notice[0]),
              " That value was not kept: writing it into the working copy "
              "failed:");
    EXPECT_EQ(trimmed(r.notice[1]), c.reason);
    EXPECT_EQ(trimmed(r.notice[2]),
              " Your earlier changes are kept: go on editing, or quit and "
              "save them.");
    EXPECT_EQ(trimmed(r.notice[4]), " Press any key to go on.");
    // The save holds the earlier edit and nothing of the refused value.
    EXPECT_EQ(r.s.folder.get("game.sv0"), r.firstEditOnly());
    EXPECT_EQ(r.s.folder.entries(),
              (std::vector<std::string>{"game.sv0", "game.sv0.qm-backup.1"}));
  }
}

TEST(WorkingCopyWriteFails, TheLegendAndTheRosterComeBackAfterTheNotice) {
  EditRun r;
  bool failed = false;  // the write of the experience's first byte fails
  r.s.files.fault = [&](const Operation& o) {
    if (failed || !r.armed || o.op != FileOp::Write || o.file != kCopy ||
        !o.covers(r.unit + field::ExperienceLow))
      return Fault::None;
    failed = true;
    return Fault::Fail;
  };
  std::string legend, fuel, experience;
  const std::vector<uint16_t> keys = {key::Enter, key::Digit[9], key::Enter};
  r.s.backend.keys(keys);
  r.s.backend.keys({key::Escape, key::Q});
  r.s.backend.onWait = [&](const Console& c) {
    if (r.s.backend.queue.size() == 3) r.armed = true;
    if (r.s.backend.queue.size() == 1) {
      legend = c.text(20, 1, 17);
      fuel = c.text(6, 39, 41);
      experience = c.text(6, 25, 27);
    }
  };
  r.s.run();
  EXPECT_FALSE(r.s.exited());  // the quit dialog waits for its answer
  EXPECT_EQ(legend, " exp = experience");
  EXPECT_EQ(fuel, "  7");
  EXPECT_EQ(experience, "420");
  EXPECT_EQ(r.s.editor.changes, 1);
  EXPECT_EQ(r.s.at(26, 17).bg, 4);  // the quit dialog is open on the roster
}

TEST(WorkingCopyWriteFails, AFirstValueRefusedLeavesNothingToSave) {
  Session s;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(3, 0);
  s.putSlot(1, recipe);
  const std::vector<uint8_t> original = s.folder.get("game.sv0");
  bool armed = false;
  s.files.fault = [&](const Operation& o) {
    return armed && o.op == FileOp::Write && o.file == kCopy ? Fault::Fail
                                                             : Fault::None;
  };
  s.backend.type("1");
  s.backend.keys({key::Right, key::Enter, key::Digit[5], key::Enter,
                  key::Escape, key::Q, key::y});
  s.backend.onWait = [&](const Console&) {
    if (s.backend.queue.size() == 4) armed = true;
  };
  s.run();
  // No value was kept, so the quit asks no save question and ends.
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.editor.changes, 0);
  EXPECT_EQ(s.folder.get("game.sv0"), original);
}

TEST(WorkingCopyWriteFails, AWorkingCopyThatCannotBeWrittenIsReplaced) {
  EditRun r;
  // Every write into the first working copy fails from the Enter on; a new
  // one takes writes.
  int copies = 0;
  r.s.files.fault = [&](const Operation& o) {
    if (o.op == FileOp::Temporary) ++copies;
    return r.armed && o.op == FileOp::Write && o.file == kCopy && copies == 1
               ? Fault::Fail
               : Fault::None;
  };
  r.fail({key::Enter, key::Digit[9], key::Digit[9], key::Digit[9], key::Enter},
         {key::Right, key::Right, key::Right, key::Enter, key::Digit[1],
          key::Enter, key::Q, key::y, key::y});
  ASSERT_EQ(r.s.status, 1);
  ASSERT_EQ(r.notice.size(), 5u);
  EXPECT_EQ(trimmed(r.notice[2]),
            " Your earlier changes are kept: go on editing, or quit and save "
            "them.");
  // The new working copy took the edit made after the notice, too.
  std::vector<uint8_t> expected = r.firstEditOnly();
  expected[static_cast<size_t>(r.unit + field::Ammo)] = 1;
  EXPECT_EQ(r.s.folder.get("game.sv0"), expected);
}

TEST(WorkingCopyWriteFails, AWorkingCopyThatCannotBePutBackIsSaidToBeSo) {
  EditRun r;
  r.s.files.fault = [&](const Operation& o) {
    const bool firstByte =
        o.offset == r.unit + field::ExperienceLow && o.length == 1;
    return r.armed && o.op == FileOp::Write && o.file == kCopy && !firstByte
               ? Fault::Fail
               : Fault::None;
  };
  // The first byte goes in and nothing after it, not even into a new copy.
  r.fail({key::Enter, key::Digit[9], key::Digit[9], key::Digit[9], key::Enter},
         {key::Q, key::y, key::n});
  ASSERT_EQ(r.s.status, 1);
  ASSERT_EQ(r.notice.size(), 5u);
  EXPECT_EQ(trimmed(r.notice[2]),
            " The working copy cannot be put back as it was: quit without "
            "saving.");
  EXPECT_EQ(r.s.folder.get("game.sv0"), r.original);
}

// A read of the working copy fails after an edit: the working copy is made
// again from what the editor kept, and the roster comes back with the edit.
TEST(WorkingCopyReadFails, TheCopyIsMadeAgainAndEveryEditIsSaved) {
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;  // the last one makes the failing read
  };
  const Case cases[] = {
      {"drawing the roster", {key::Down}},
      {"the prestige panel", {key::P, key::Down}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditRun r;
    bool failed = false;  // only the first read from the key on fails
    r.s.files.fault = [&](const Operation& o) {
      if (!r.armed || failed || o.op != FileOp::Read || o.file != kCopy)
        return Fault::None;
      failed = true;
      return Fault::Fail;
    };
    r.fail(c.keys, {key::Q, key::y, key::y});
    ASSERT_EQ(r.s.status, 1);
    EXPECT_TRUE(r.s.backend.queue.empty());
    ASSERT_EQ(r.notice.size(), 5u);
    EXPECT_EQ(trimmed(r.notice[0]), " Reading the working copy failed:");
    EXPECT_EQ(trimmed(r.notice[1]), " Input/output error (read).");
    EXPECT_EQ(trimmed(r.notice[2]),
              " It has been made again from the editor's memory: every "
              "change is kept.");
    EXPECT_EQ(trimmed(r.notice[4]), " Press any key to go on.");
    // Back on the roster, legend and all, with the edit shown.
    ASSERT_EQ(r.after.size(), size_t{kRows});
    EXPECT_EQ(r.after[19].substr(0, 17), " exp = experience");
    EXPECT_EQ(r.after[5].substr(38, 3), "  7");
    EXPECT_EQ(r.after[16].substr(76, 2), "  ");  // no prestige marker
    EXPECT_EQ(r.after[17].substr(76, 2), "  ");
    EXPECT_EQ(r.s.folder.get("game.sv0"), r.firstEditOnly());
    EXPECT_EQ(r.s.folder.entries(),
              (std::vector<std::string>{"game.sv0", "game.sv0.qm-backup.1"}));
  }
}

// The working copy cannot be read when the save-back copies it: the edits
// are saved from what the editor kept of them.
TEST(WorkingCopyReadFails, TheSaveBackSavesTheEditsTheEditorKept) {
  EditRun r;
  r.s.files.fault = [&](const Operation& o) {
    return o.phase == Phase::Reading && o.op == FileOp::Read && o.file == kCopy
               ? Fault::Fail
               : Fault::None;
  };
  r.s.backend.keys({key::Q, key::y, key::y});
  r.s.run();
  EXPECT_EQ(r.s.status, 1);
  EXPECT_TRUE(r.s.backend.queue.empty());
  EXPECT_EQ(r.s.folder.get("game.sv0"), r.firstEditOnly());
  EXPECT_EQ(r.s.folder.entries(),
            (std::vector<std::string>{"game.sv0", "game.sv0.qm-backup.1"}));
}

TEST(WorkingCopyReadFails, ANewCopyThatCannotBeReadEitherEndsTheProgram) {
  EditRun r;
  r.s.files.fault = [&](const Operation& o) {
    return r.armed && o.op == FileOp::Read && o.file == kCopy ? Fault::Fail
                                                              : Fault::None;
  };
  r.fail({key::Down}, {key::Q, key::y, key::y});
  EXPECT_EQ(r.s.status, 1);
  ASSERT_EQ(r.notice.size(), 5u);
  EXPECT_EQ(trimmed(r.notice[0]), " Reading the working copy failed:");
  // FileError's screen: the save was never written.
  EXPECT_EQ(r.s.backend.queue.size(), 3u);
  EXPECT_NE(r.s.row(8).find("Reading the working copy failed (read of the "
                            "working copy):"),
            std::string::npos)
      << r.s.row(8);
  EXPECT_EQ(r.s.folder.get("game.sv0"), r.original);
}

}  // namespace
}  // namespace qm::test
