// Crashes in the manner of SQLite's crash tests. Under the stream layer, a
// simulated file system records every write, sync and delete and the
// folder's syncs, and can crash after any one of them: the process is
// killed (all that was written stays, as the system had it), or the power
// goes (only what was synced stays, with any part of what was written since
// the last sync, in order or not, and the folder's entries as they were at
// its last sync, or as they were at the crash). The next start's recovery
// then runs on what is left. Whatever the crash point and whatever is lost,
// the save is then exactly the original or exactly the edit, and nothing
// else is left in the folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "runs.h"
#include "savefiles/journal.h"

namespace qm::test {
namespace {

struct Crash {};

constexpr long kSector = 512;
const std::string kFolder = "sim";

class SimFiles final : public FileSystem {
 public:
  struct Piece {
    long at;
    std::vector<uint8_t> bytes;
  };
  struct File {
    std::vector<uint8_t> now;      // as the system has it
    std::vector<uint8_t> durable;  // as the disk has it
    std::vector<Piece> pending;    // written since the last sync, by sector
  };
  // What a crash keeps of the writes since the last sync.
  enum class Keep { All, None, FirstHalf, LastHalf, EveryOther, AllReversed };
  struct Loss {
    bool power;    // false: the process is killed, the system lives on
    Keep keep;     // with power lost: which pending pieces reach the disk
    bool entries;  // with power lost: the folder's entries made since its
                   // last sync stay
    std::string name() const {
      if (!power) return "kill";
      const char* k[] = {"all",       "none",        "first half",
                         "last half", "every other", "all, reversed"};
      return std::string("power loss, keeping ") + k[static_cast<int>(keep)] +
             (entries ? ", new entries kept" : ", new entries lost");
    }
  };

  long crashAfter = -1;  // crash after this event (1-based); -1: never
  long events = 0;
  std::vector<std::string> log;

  // ---- set-up and inspection ----
  void put(const std::string& name, const std::vector<uint8_t>& bytes) {
    const int ino = nextIno_++;
    files_[ino] = File{bytes, bytes, {}};
    entries_[name] = ino;
    durableEntries_[name] = ino;
  }
  std::vector<uint8_t> get(const std::string& name) const {
    return files_.at(entries_.at(name)).now;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& [name, ino] : entries_) all.push_back(name);
    return all;
  }
  // The disk after a crash, as the next start finds it.
  SimFiles after(const Loss& loss) const {
    SimFiles next;
    const auto& entries =
        !loss.power || loss.entries ? entries_ : durableEntries_;
    for (const auto& [name, ino] : entries) {
      const File& f = files_.at(ino);
      next.put(name, loss.power ? survivor(f, loss.keep) : f.now);
    }
    return next;
  }

  // ---- the system's calls ----
  int open(const std::string& path, Mode mode) override {
    const std::string name = base(path);
    auto it = entries_.find(name);
    if (mode == Mode::CreateNew) {
      if (it != entries_.end()) return -EEXIST;
      const int ino = nextIno_++;
      files_[ino] = File{};
      entries_[name] = ino;
      event("create " + name);
      return descriptor(ino);
    }
    if (it == entries_.end()) return -ENOENT;
    return descriptor(it->second);
  }
  int temporary() override {
    const int ino = nextIno_++;
    files_[ino] = File{};
    return descriptor(ino);
  }
  long pread(int fd, void* buffer, size_t n, long at) override {
    const File& f = file(fd);
    const long size = static_cast<long>(f.now.size());
    if (at >= size) return 0;
    const long got = std::min(static_cast<long>(n), size - at);
    std::copy(f.now.begin() + at, f.now.begin() + at + got,
              static_cast<uint8_t*>(buffer));
    return got;
  }
  long pwrite(int fd, const void* buffer, size_t n, long at) override {
    File& f = file(fd);
    const auto* b = static_cast<const uint8_t*>(buffer);
    const long end = at + static_cast<long>(n);
    if (static_cast<long>(f.now.size()) < end)
      f.now.resize(static_cast<size_t>(end));
    std::copy(b, b + n, f.now.begin() + at);
    // The disk takes a write a sector at a time.
    for (long p = at; p < end;) {
      const long next = std::min(end, (p / kSector + 1) * kSector);
      f.pending.push_back(
          {p, std::vector<uint8_t>(b + (p - at), b + (next - at))});
      p = next;
    }
    if (isNamed(fd))
      event("write " + nameOf(fd) + " " + std::to_string(at) + "+" +
            std::to_string(n));
    return static_cast<long>(n);
  }
  long size(int fd) override { return static_cast<long>(file(fd).now.size()); }
  int sync(int fd) override {
    File& f = file(fd);
    f.durable = f.now;
    f.pending.clear();
    event("sync " + nameOf(fd));
    return 0;
  }
  int lock(int fd) override {
    const int ino = fds_.at(fd);
    for (const auto& [other, holder] : locks_)
      if (holder == ino && other != fd) return -EAGAIN;
    locks_[fd] = ino;
    return 0;
  }
  int close(int fd) override {
    fds_.erase(fd);
    locks_.erase(fd);
    return 0;
  }
  int remove(const std::string& path) override {
    const std::string name = base(path);
    if (entries_.erase(name) == 0) return -ENOENT;
    event("delete " + name);
    return 0;
  }
  int syncFolder(const std::string&) override {
    durableEntries_ = entries_;
    // A file's data reaches the disk only by its own sync; its entry does
    // by the folder's.
    event("sync the folder");
    return 0;
  }
  int list(const std::string&, std::vector<std::string>& names) override {
    for (const auto& [name, ino] : entries_) names.push_back(name);
    return 0;
  }
  bool named(int fd, const std::string& path) override {
    auto it = entries_.find(base(path));
    return it != entries_.end() && it->second == fds_.at(fd);
  }

 private:
  static std::string base(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
  }
  static std::vector<uint8_t> survivor(const File& f, Keep keep) {
    std::vector<const Piece*> kept;
    const size_t n = f.pending.size();
    for (size_t i = 0; i < n; ++i) {
      const bool take = keep == Keep::All || keep == Keep::AllReversed ||
                        (keep == Keep::FirstHalf && i < n / 2) ||
                        (keep == Keep::LastHalf && i >= n / 2) ||
                        (keep == Keep::EveryOther && i % 2 == 0);
      if (take) kept.push_back(&f.pending[i]);
    }
    if (keep == Keep::AllReversed) std::reverse(kept.begin(), kept.end());
    std::vector<uint8_t> disk = f.durable;
    for (const Piece* p : kept) {
      const size_t end = static_cast<size_t>(p->at) + p->bytes.size();
      if (disk.size() < end) disk.resize(end);
      std::copy(p->bytes.begin(), p->bytes.end(), disk.begin() + p->at);
    }
    return disk;
  }
  int descriptor(int ino) {
    const int fd = nextFd_++;
    fds_[fd] = ino;
    return fd;
  }
  File& file(int fd) { return files_.at(fds_.at(fd)); }
  bool isNamed(int fd) const {
    for (const auto& [name, ino] : entries_)
      if (ino == fds_.at(fd)) return true;
    return false;
  }
  std::string nameOf(int fd) const {
    for (const auto& [name, ino] : entries_)
      if (ino == fds_.at(fd)) return name;
    return "(deleted)";
  }
  void event(const std::string& what) {
    log.push_back(what);
    if (++events == crashAfter) throw Crash{};
  }

  std::map<int, File> files_;
  std::map<std::string, int> entries_, durableEntries_;
  std::map<int, int> fds_;
  std::map<int, int> locks_;  // fd -> the file it locks
  int nextIno_ = 1;
  int nextFd_ = 3;
};

// An editor on a simulated folder.
struct SimRun {
  explicit SimRun(SimFiles& fs) : files(kFolder, fs) {}
  ScriptedBackend backend;
  Console console{backend};
  Files files;
  Editor editor{console, files};
};

// Opens game.sv0, edits bytes spread over it (the first, some on each side
// of a 4096-byte boundary, the last), then saves; a crash ends it early.
void saveBack(SimFiles& fs, const std::vector<uint8_t>& edited, long crash) {
  SimRun run(fs);
  Editor& e = run.editor;
  e.SlotFile[1] = "game.sv0";
  e.FileEdited = 1;
  e.OpenChosenSave();
  e.tempfile->seek(0);
  e.tempfile->put(edited.data(), edited.size());
  e.changes = 1;
  fs.events = 0;
  fs.log.clear();
  fs.crashAfter = crash;
  e.SaveBack();
  EXPECT_EQ(e.SaveFailed, 0);
}

// The next start: the recovery, as it runs before the slot menu. Returns
// its notices.
std::vector<std::string> recover(SimFiles& fs, long crash = -1) {
  fs.events = 0;
  fs.log.clear();
  fs.crashAfter = crash;
  SimRun run(fs);
  run.editor.RecoverSaves();
  return run.editor.Notices;
}

std::vector<SimFiles::Loss> losses() {
  using K = SimFiles::Keep;
  std::vector<SimFiles::Loss> all = {{false, K::All, true}};
  for (bool entries : {false, true})
    for (K keep : {K::All, K::None, K::FirstHalf, K::LastHalf, K::EveryOther,
                   K::AllReversed})
      all.push_back({true, keep, entries});
  return all;
}

struct Saves {
  std::vector<uint8_t> original, edited;
  Saves() {
    build::SaveSpec recipe;
    recipe.units = build::sampleUnits(30, recipe.layout);
    original = build::buildSave(recipe);
    edited = original;
    for (size_t at : {size_t{0}, size_t{4095}, size_t{4096}, size_t{9000},
                      original.size() - 1})
      edited[at] = static_cast<uint8_t>(~edited[at]);
  }
};

// The whole table: every crash point of a save-back, every way a crash
// loses what was written; and for each state that leaves a recovery to do,
// every crash point of that recovery, with every loss again.
TEST(Crash, AfterAnyCrashAndItsRecoveryTheSaveIsTheOriginalOrTheEdit) {
  const Saves saves;
  // The save-back's events, uninterrupted.
  SimFiles clean;
  clean.put("game.sv0", saves.original);
  saveBack(clean, saves.edited, -1);
  const std::vector<std::string> points = clean.log;
  ASSERT_EQ(clean.get("game.sv0"), saves.edited);
  ASSERT_EQ(clean.names(), std::vector<std::string>{"game.sv0"});
  // The journal and its folder are on the disk before the save is touched;
  // the journal goes only after the save is synced.
  const std::vector<std::string> expected = {
      "create game.sv0.qm-journal",
      "write game.sv0.qm-journal 0+" +
          std::to_string(encodeJournal("game.sv0", saves.original).size()),
      "sync game.sv0.qm-journal",
      "sync the folder",
      "write game.sv0 0+" + std::to_string(saves.original.size()),
      "sync game.sv0",
      "delete game.sv0.qm-journal",
      "sync the folder"};
  ASSERT_EQ(points, expected);

  int recoveries = 0, putBack = 0, kept = 0;
  for (size_t k = 1; k <= points.size(); ++k) {
    for (const SimFiles::Loss& loss : losses()) {
      SCOPED_TRACE("crash after \"" + points[k - 1] + "\", " + loss.name());
      SimFiles fs;
      fs.put("game.sv0", saves.original);
      EXPECT_THROW(saveBack(fs, saves.edited, static_cast<long>(k)), Crash);
      const SimFiles disk = fs.after(loss);

      // The next start, uninterrupted.
      SimFiles once = disk;
      const std::vector<std::string> notices = recover(once);
      const std::vector<uint8_t> result = once.get("game.sv0");
      EXPECT_TRUE(result == saves.original || result == saves.edited);
      EXPECT_EQ(once.names(), std::vector<std::string>{"game.sv0"});
      if (result == saves.edited) ++kept;
      // A notice whenever a whole journal was found, and only then.
      std::string name;
      std::vector<uint8_t> bytes;
      const std::vector<std::string> left = disk.names();
      const bool whole =
          left.size() == 2 &&
          decodeJournal(disk.get("game.sv0.qm-journal"), name, bytes);
      EXPECT_EQ(notices.size(), whole ? 1u : 0u);
      if (!whole) continue;
      EXPECT_EQ(result, saves.original);
      if (disk.get("game.sv0") != saves.original) ++putBack;
      ++recoveries;

      // The same start, itself cut short at each of its events, then the
      // start after that.
      SimFiles counted = disk;
      recover(counted);
      const size_t steps = static_cast<size_t>(counted.events);
      for (size_t j = 1; j <= steps; ++j) {
        for (const SimFiles::Loss& second : losses()) {
          SCOPED_TRACE("recovery cut short after \"" + counted.log[j - 1] +
                       "\", " + second.name());
          SimFiles first = disk;
          EXPECT_THROW(recover(first, static_cast<long>(j)), Crash);
          SimFiles next = first.after(second);
          recover(next);
          const std::vector<uint8_t> end = next.get("game.sv0");
          EXPECT_TRUE(end == saves.original || end == saves.edited);
          EXPECT_EQ(end, saves.original);
          EXPECT_EQ(next.names(), std::vector<std::string>{"game.sv0"});
        }
      }
    }
  }
  // The table reached every kind of state: saves put back from a torn or
  // complete write, and edits that stayed.
  EXPECT_GT(recoveries, 0);
  EXPECT_GT(putBack, 0);
  EXPECT_GT(kept, 0);
}

}  // namespace
}  // namespace qm::test
