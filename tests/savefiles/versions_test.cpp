// The versions in the editor and at its start, against what another
// program or another user can do: locks that are no Quartermaster's, a
// version that is a second name of the save, a slot switched under the
// program's feet, a read that fails while the oldest are pruned, and a
// QM_KEEP_VERSIONS that cannot be read.
#include "save/versions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "keptversions.h"
#include "passthrough.h"
#include "runs.h"
#include "save/saveback.h"

namespace qm::test {
namespace {

constexpr uid_t kNobody = 65534;

// Whether any screen logged shows `text` on a row (from its start).
bool rowShown(const std::vector<std::string>& screens, int row,
              const std::string& text) {
  for (const std::string& screen : screens)
    if (screen.compare(static_cast<size_t>(row - 1) * 81, text.size(), text) ==
        0)
      return true;
  return false;
}

// A lock another process holds on a file for as long as the object lives:
// an open file's lock (F_OFD_SETLK) of `type` on bytes [start, start+len)
// (len 0: to the end), taken on a descriptor opened for reading only for a
// read lock; as the user nobody where `asNobody`.
class OtherProcessLock {
 public:
  OtherProcessLock(const std::string& path, short type, off_t start, off_t len,
                   bool asNobody = false) {
    int ready[2], done[2];
    if (pipe(ready) != 0 || pipe(done) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(ready[0]);
      close(done[1]);
      if (asNobody && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(1);
      const int fd = ::open(path.c_str(), type == F_RDLCK ? O_RDONLY : O_RDWR);
      struct flock l {};
      l.l_type = type;
      l.l_whence = SEEK_SET;
      l.l_start = start;
      l.l_len = len;
      char c = fd >= 0 && fcntl(fd, F_OFD_SETLK, &l) == 0 ? 'y' : 'n';
      if (write(ready[1], &c, 1) != 1) _exit(1);
      if (read(done[0], &c, 1) < 0) _exit(1);  // until the parent is done
      _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    done_ = done[1];
    char c = 'n';
    held_ = read(ready[0], &c, 1) == 1 && c == 'y';
    close(ready[0]);
  }
  ~OtherProcessLock() {
    if (done_ >= 0) close(done_);
    if (child_ > 0) waitpid(child_, nullptr, 0);
  }
  OtherProcessLock(const OtherProcessLock&) = delete;
  OtherProcessLock& operator=(const OtherProcessLock&) = delete;
  bool held() const { return held_; }

 private:
  pid_t child_ = -1;
  int done_ = -1;
  bool held_ = false;
};

#if QM_HAVE_OFD_LOCKS
// Any user who may read a save may take a read lock on it; no Quartermaster
// takes one. The editor opens and saves it all the same (run as root, the
// reader is nobody, another user); another program's write lock on part of
// the save keeps the editor out, and is named for what it is.
TEST(Locks, AReadLockIsNoQuartermastersAndKeepsNoSaveOut) {
  for (const bool asNobody : {false, true}) {
    if (asNobody && geteuid() != 0) continue;
    SCOPED_TRACE(asNobody ? "nobody's read lock" : "a read lock");
    SaveBackRun run;
    const std::string save = run.s.folder.file("game.sv0");
    ASSERT_EQ(chmod(save.c_str(), 0644), 0);
    ASSERT_EQ(chmod(run.s.folder.path.c_str(), 0755), 0);
    const OtherProcessLock reader(save, F_RDLCK, 0, 0, asNobody);
    ASSERT_TRUE(reader.held());
    run.s.run();
    EXPECT_EQ(run.s.status, 1);
    EXPECT_FALSE(run.shown("another Quartermaster"));
    EXPECT_EQ(run.s.folder.get("game.sv0"), run.edited);
    EXPECT_EQ(run.s.folder.get("game.sv0.qm-backup.1"), run.before);
  }
}

TEST(Locks, AnotherProgramsLockIsNamedAsSuch) {
  Session s;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(3, recipe.layout);
  s.putSlot(1, recipe);
  const std::vector<uint8_t> before = s.folder.get("game.sv0");
  const OtherProcessLock writer(s.folder.file("game.sv0"), F_WRLCK, 0, 100);
  ASSERT_TRUE(writer.held());
  std::vector<std::string> screens;
  s.backend.onWait = [&](const Console& con) {
    screens.push_back(screenText(con));
  };
  s.backend.keys({key::Digit[1], key::q});
  s.run();
  EXPECT_EQ(s.status, 1);
  EXPECT_TRUE(
      rowShown(screens, 20, " game.sv0: another program holds a lock on it."))
      << screens.back();
  EXPECT_FALSE(s.editor.gamefile);
  EXPECT_EQ(s.folder.get("game.sv0"), before);
}
#endif

// A version that is the save's own file under a second name (an earlier
// Quartermaster's save-back stopped between its link and its swap) is made
// a copy at the start, and said to be: the game's next write into the save
// then changes no version.
TEST(Aliases, AVersionThatIsTheSavesFileIsMadeACopyAtTheStart) {
  SaveBackRun run;
  Session& s = run.s;
  const std::string save = s.folder.file("game.sv0");
  for (const char* name : {"game.sv0.qm-backup", "game.sv0.qm-backup.3"})
    ASSERT_EQ(link(save.c_str(), s.folder.file(name).c_str()), 0);
  s.backend.keys({key::q});
  s.run();
  EXPECT_TRUE(
      run.shown("are copies now: game.sv0.qm-backup.3, "
                "game.sv0.qm-backup."))
      << run.log.screens.front();
  for (const char* name : {"game.sv0.qm-backup", "game.sv0.qm-backup.3"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(s.folder.sameFile(name, "game.sv0"));
    EXPECT_EQ(s.folder.get(name), run.before);
  }
  struct stat st {};
  ASSERT_EQ(stat(save.c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 1u);
  // The game writes into the save's own file, as DOS programs do.
  std::vector<uint8_t> game = run.before;
  game[50] ^= 0x42;
  const int fd = ::open(save.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, game.data(), game.size(), 0),
            static_cast<ssize_t>(game.size()));
  close(fd);
  EXPECT_EQ(s.folder.get("game.sv0.qm-backup.3"), run.before);
}

// The slot's name is looked at, then opened: a FIFO switched in between
// blocks nothing and is never read (the open checks the file it opened).
TEST(Aliases, ASlotSwitchedBetweenItsLookAndItsOpenIsNotRead) {
  struct Switching final : PassThroughFiles {
    std::string slot;
    bool switched = false;
    int open(const std::string& path, Mode mode) override {
      if (!switched && path == slot) {
        switched = true;
        ::unlink(path.c_str());
        if (mkfifo(path.c_str(), 0644) != 0) return -errno;
      }
      return PassThroughFiles::open(path, mode);
    }
  } fs;
  Session s(fs);
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(3, recipe.layout);
  s.putSlot(1, recipe);
  s.putSlot(2, recipe);
  fs.slot = s.folder.file("game.sv0");
  std::vector<std::string> screens;
  s.backend.onWait = [&](const Console& con) {
    screens.push_back(screenText(con));
  };
  s.backend.keys({key::q});
  s.run();
  EXPECT_TRUE(fs.switched);
  EXPECT_EQ(s.status, 1);
  ASSERT_FALSE(screens.empty());
  EXPECT_TRUE(rowShown(screens, 18, "                      file number"))
      << screens.back();
}

// Pruning drops a version beyond those kept only once it has read it and
// found other bytes: one whose read fails (a failure that may pass) stays,
// and goes at a later save. The first version always stays.
TEST(Pruning, AVersionWhoseReadFailsIsNotDropped) {
  Session s;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(3, recipe.layout);
  s.putSlot(4, recipe);
  std::vector<uint8_t> bytes = s.folder.get("game.sv3");
  for (int n = 1; n <= 5; ++n) {
    std::vector<uint8_t> version = bytes;
    version[200] = static_cast<uint8_t>(n);
    s.folder.put("game.sv3.qm-backup." + std::to_string(n), version);
  }
  const KeptVersions two("2");
  auto save = [&](bool failReads) {
    Files& files = s.files;
    files.fault = [&](const Operation& o) {
      if (failReads && o.op == FileOp::Read &&
          o.file.find("qm-backup.") != std::string::npos &&
          o.phase == Phase::FolderSync)
        return Fault::Fail;
      return Fault::None;
    };
    StreamPtr file = files.open("game.sv3", "r+b");
    EXPECT_TRUE(file->lock());
    std::vector<uint8_t> after = bytes;
    after[300] ^= 0x01;
    const saveback::Result r = saveback::saveBack(
        files, file, {bytes, after, false, false, versions::keptCount()});
    EXPECT_EQ(r.outcome, SaveOutcome::Saved);
    bytes = after;
    files.fault = {};
  };
  save(true);
  // 6 is the newest, 5 within the two kept, 1 the first: 2 to 4 could not
  // be read to tell, and stay.
  EXPECT_EQ(s.folder.entries().size(), 7u);
  save(false);
  EXPECT_EQ(s.folder.entries(),
            (std::vector<std::string>{"game.sv3", "game.sv3.qm-backup.1",
                                      "game.sv3.qm-backup.6",
                                      "game.sv3.qm-backup.7"}));
}

// QM_KEEP_VERSIONS that cannot be read is named at the start, and the
// editor's save-back then drops no version.
TEST(Pruning, AKeptCountThatCannotBeReadIsSaidAndDropsNothing) {
  const KeptVersions typo("20 ");
  SaveBackRun run;
  Session& s = run.s;
  for (int n = 1; n <= 12; ++n) {
    std::vector<uint8_t> version = run.before;
    version[200] = static_cast<uint8_t>(n);
    s.folder.put("game.sv0.qm-backup." + std::to_string(n), version);
  }
  s.run();
  EXPECT_EQ(s.status, 1);
  EXPECT_TRUE(
      run.shown("QM_KEEP_VERSIONS is \"20 \", not a number from 1 "
                "to 999: saving drops no version until it is one."))
      << run.message();
  EXPECT_EQ(s.folder.get("game.sv0"), run.edited);
  EXPECT_EQ(s.folder.entries().size(), 14u);
}

}  // namespace
}  // namespace qm::test
