// Crashes in the manner of SQLite's crash tests. Under the stream layer, a
// simulated file system records every write, sync, change of a file's
// owner or mode, and every change of the folder's entries (a file made,
// linked, renamed or deleted) and the folder's syncs, and can crash after
// any one of them: the process is killed (all that was done stays, as the
// system had it), or the power goes (only what was synced stays, with any
// part of what was written since the last sync, in order or not; and of the
// folder's entries changed since its last sync, all, none, or some, in
// order or not). Whatever the crash point and whatever is lost, the save is
// exactly the original or exactly the edit, no version is lost but the one
// being dropped (the save's own bytes among them whenever it holds the
// edit), and nothing else is left but new files the next start removes; the
// next save-back then saves. The same holds for a restore (a save-back
// whose new bytes are a version's) and for the rotation past the number of
// versions kept.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "keptversions.h"
#include "runs.h"
#include "savefiles/names.h"

namespace qm::test {
namespace {

struct Crash {};

constexpr long kSector = 512;
constexpr unsigned kUser = 1000;
const std::string kFolder = "/sim";
const std::string kBackup = "game.sv0.qm-backup";

class SimFiles : public FileSystem {
 public:
  struct Piece {
    long at;
    std::vector<uint8_t> bytes;
  };
  struct File {
    std::vector<uint8_t> now;      // as the system has it
    std::vector<uint8_t> durable;  // as the disk has it
    std::vector<Piece> pending;    // written since the last sync, by sector
    unsigned mode = 0644;
    unsigned owner = kUser;
  };
  // A change of the folder's entries: `name` now leads to file `ino`, or
  // (ino 0) to nothing; a rename is two of them, `from` going.
  struct Entry {
    std::string name;
    int ino;
    std::string from;  // a rename's old name
  };
  // What a crash keeps of what was done since the last sync.
  enum class Keep { All, None, FirstHalf, LastHalf, EveryOther, AllReversed };
  struct Loss {
    bool power;    // false: the process is killed, the system lives on
    Keep data;     // with power lost: which pending pieces reach the disk
    Keep entries;  // and which changes of the folder's entries
    std::string name() const {
      if (!power) return "kill";
      const char* k[] = {"all",       "none",        "first half",
                         "last half", "every other", "all, reversed"};
      return std::string("power loss, keeping ") + k[static_cast<int>(data)] +
             " of the data, " + k[static_cast<int>(entries)] +
             " of the new entries";
    }
  };

  long crashAfter = -1;  // crash after this event (1-based); -1: never
  long events = 0;
  std::vector<std::string> log;
  // A file system like FAT: no second names, no sync of a folder.
  bool fatLike = false;

  // ---- set-up and inspection ----
  void put(const std::string& name, const std::vector<uint8_t>& bytes,
           unsigned owner = kUser) {
    const int ino = nextIno_++;
    files_[ino] = File{bytes, bytes, {}, 0644, owner};
    entries_[name] = ino;
    durableEntries_[name] = ino;
  }
  bool has(const std::string& name) const { return entries_.count(name) > 0; }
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
    next.fatLike = fatLike;
    std::map<std::string, int> entries = entries_;
    if (loss.power) {
      entries = durableEntries_;
      for (const Entry* e : kept(pendingEntries_, loss.entries)) {
        if (!e->from.empty()) {
          // A rename of a name the disk does not have does nothing.
          auto it = entries.find(e->from);
          if (it == entries.end() || it->second != e->ino) continue;
          entries.erase(it);
        }
        if (e->ino == 0)
          entries.erase(e->name);
        else
          entries[e->name] = e->ino;
      }
    }
    std::map<int, int> made;  // one file under several names stays one
    for (const auto& [name, ino] : entries) {
      const File& f = files_.at(ino);
      if (!made.count(ino)) {
        made[ino] = next.nextIno_++;
        next.files_[made[ino]] =
            File{loss.power ? survivor(f, loss.data) : f.now,
                 {},
                 {},
                 f.mode,
                 f.owner};
        next.files_[made[ino]].durable = next.files_[made[ino]].now;
      }
      next.entries_[name] = made[ino];
      next.durableEntries_[name] = made[ino];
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
      files_[ino].mode = 0600;
      change({name, ino, ""});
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
    if (isNamed(fd)) event("sync " + nameOf(fd));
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
    if (!entries_.count(name)) return -ENOENT;
    change({name, 0, ""});
    event("delete " + name);
    return 0;
  }
  int syncFolder(const std::string&) override {
    if (fatLike) {
      event("sync the folder: refused");
      return -EINVAL;
    }
    durableEntries_ = entries_;
    pendingEntries_.clear();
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
  int status(int fd, Status& st) override {
    st = statusOf(fds_.at(fd));
    return 0;
  }
  // Holds no links: a name is looked at alike either way.
  int lookAt(const std::string& path, bool, Status& st) override {
    auto it = entries_.find(base(path));
    if (it == entries_.end()) return -ENOENT;
    st = statusOf(it->second);
    return 0;
  }
  int setOwner(int fd, unsigned owner, unsigned) override {
    file(fd).owner = owner;
    event("owner of " + nameOf(fd));
    return 0;
  }
  int setMode(int fd, unsigned mode) override {
    file(fd).mode = mode;
    event("mode of " + nameOf(fd));
    return 0;
  }
  int rename(const std::string& from, const std::string& to) override {
    auto it = entries_.find(base(from));
    if (it == entries_.end()) return -ENOENT;
    change({base(to), it->second, base(from)});
    event("rename " + base(from) + " " + base(to));
    return 0;
  }
  int exchange(const std::string& a, const std::string& b) override {
    if (fatLike) return -EINVAL;
    auto ia = entries_.find(base(a)), ib = entries_.find(base(b));
    if (ia == entries_.end() || ib == entries_.end()) return -ENOENT;
    const int inoA = ia->second, inoB = ib->second;
    change({base(a), inoB, ""});
    change({base(b), inoA, ""});
    event("exchange " + base(a) + " " + base(b));
    return 0;
  }
  int link(const std::string& existing, const std::string& name) override {
    if (fatLike) return -EPERM;
    auto it = entries_.find(base(existing));
    if (it == entries_.end()) return -ENOENT;
    if (entries_.count(base(name))) return -EEXIST;
    change({base(name), it->second, ""});
    event("link " + base(existing) + " " + base(name));
    return 0;
  }
  int resolve(const std::string& path, std::string& target) override {
    if (!entries_.count(base(path))) return -ENOENT;
    target = kFolder + "/" + base(path);
    return 0;
  }
  unsigned user() override { return kUser; }

 private:
  static std::string base(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
  }
  template <typename T>
  static std::vector<const T*> kept(const std::vector<T>& all, Keep keep) {
    std::vector<const T*> out;
    const size_t n = all.size();
    for (size_t i = 0; i < n; ++i) {
      const bool take = keep == Keep::All || keep == Keep::AllReversed ||
                        (keep == Keep::FirstHalf && i < n / 2) ||
                        (keep == Keep::LastHalf && i >= n / 2) ||
                        (keep == Keep::EveryOther && i % 2 == 0);
      if (take) out.push_back(&all[i]);
    }
    if (keep == Keep::AllReversed) std::reverse(out.begin(), out.end());
    return out;
  }
  static std::vector<uint8_t> survivor(const File& f, Keep keep) {
    std::vector<uint8_t> disk = f.durable;
    for (const Piece* p : kept(f.pending, keep)) {
      const size_t end = static_cast<size_t>(p->at) + p->bytes.size();
      if (disk.size() < end) disk.resize(end);
      std::copy(p->bytes.begin(), p->bytes.end(), disk.begin() + p->at);
    }
    return disk;
  }
  Status statusOf(int ino) const {
    const File& f = files_.at(ino);
    Status st;
    st.type = Type::Regular;
    st.mode = f.mode;
    st.owner = f.owner;
    st.group = f.owner;
    for (const auto& [name, i] : entries_)
      if (i == ino) ++st.links;
    st.size = static_cast<long>(f.now.size());
    st.device = 1;
    st.inode = static_cast<unsigned long>(ino);
    return st;
  }
  void change(const Entry& e) {
    if (!e.from.empty()) entries_.erase(e.from);
    if (e.ino == 0)
      entries_.erase(e.name);
    else
      entries_[e.name] = e.ino;
    pendingEntries_.push_back(e);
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
    // The new files' random suffixes, as one pattern.
    static const std::regex suffix("qm-new\\.[A-Za-z0-9]{6}");
    log.push_back(std::regex_replace(what, suffix, "qm-new.*"));
    if (++events == crashAfter) throw Crash{};
  }

  std::map<int, File> files_;
  std::map<std::string, int> entries_, durableEntries_;
  std::vector<Entry> pendingEntries_;  // since the folder's last sync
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
// Returns the outcome.
SaveOutcome saveBack(SimFiles& fs, const std::vector<uint8_t>& edited,
                     long crash) {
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
  run.backend.keys({key::Enter});  // for a message, should there be one
  e.SaveBack();
  return e.SaveResult;
}

// The next start's look at the folder, as it runs before the slot menu.
// Returns its notices.
std::vector<std::string> tidy(SimFiles& fs, long crash = -1) {
  fs.events = 0;
  fs.log.clear();
  fs.crashAfter = crash;
  SimRun run(fs);
  run.editor.TidyFolder();
  return run.editor.Notices;
}

std::vector<SimFiles::Loss> losses() {
  using K = SimFiles::Keep;
  std::vector<SimFiles::Loss> all = {{false, K::All, K::All}};
  for (K entries : {K::All, K::None, K::FirstHalf, K::LastHalf, K::EveryOther,
                    K::AllReversed})
    for (K data : {K::All, K::None, K::FirstHalf, K::LastHalf, K::EveryOther,
                   K::AllReversed})
      all.push_back({true, data, entries});
  return all;
}

struct Saves {
  std::vector<uint8_t> older, original, edited, again;
  Saves() {
    build::SaveSpec recipe;
    recipe.units = build::sampleUnits(30, recipe.layout);
    original = build::buildSave(recipe);
    older = original;
    older[200] ^= 0x55;
    edited = original;
    for (size_t at : {size_t{0}, size_t{4095}, size_t{4096}, size_t{9000},
                      original.size() - 1})
      edited[at] = static_cast<uint8_t>(~edited[at]);
    again = original;
    again[300] ^= 0x0F;
  }
};

// The events of an uninterrupted save-back, the new files' names as
// patterns: with `older`, a newest version already there, renamed to its
// number first.
std::vector<std::string> expectedEvents(bool fatLike, bool older,
                                        size_t length) {
  const std::string n = std::to_string(length);
  std::vector<std::string> events = {
      "create .game.sv0.qm-new.*", "mode of .game.sv0.qm-new.*",
      "write .game.sv0.qm-new.* 0+" + n, "sync .game.sv0.qm-new.*"};
  const std::string syncFolder =
      fatLike ? "sync the folder: refused" : "sync the folder";
  if (fatLike) {
    events.insert(events.end(), {"create .game.sv0.qm-backup.qm-new.*",
                                 "mode of .game.sv0.qm-backup.qm-new.*",
                                 "write .game.sv0.qm-backup.qm-new.* 0+" + n,
                                 "sync .game.sv0.qm-backup.qm-new.*"});
  } else {
    events.push_back("link game.sv0 .game.sv0.qm-backup.qm-new.*");
  }
  if (older) {
    events.push_back("rename game.sv0.qm-backup game.sv0.qm-backup.1");
    events.push_back(syncFolder);
  }
  events.push_back("rename .game.sv0.qm-backup.qm-new.* game.sv0.qm-backup");
  events.push_back(syncFolder);
  if (fatLike) {
    events.push_back("rename .game.sv0.qm-new.* game.sv0");
  } else {
    events.push_back("exchange .game.sv0.qm-new.* game.sv0");
    events.push_back("delete .game.sv0.qm-new.*");
  }
  events.push_back(syncFolder);
  return events;
}

bool isVersionName(const std::string& name) {
  const std::string prefix = kBackup + ".";
  return name == kBackup ||
         (name.compare(0, prefix.size(), prefix) == 0 &&
          name.find_first_not_of("0123456789", prefix.size()) ==
              std::string::npos);
}

// The bytes of the save and of every version in the folder.
std::multiset<std::vector<uint8_t>> contents(const SimFiles& fs) {
  std::multiset<std::vector<uint8_t>> all;
  for (const std::string& name : fs.names())
    if (name == "game.sv0" || isVersionName(name)) all.insert(fs.get(name));
  return all;
}

// One row of the table: the versions there before, and what the save-back
// writes.
struct Scene {
  std::string what;
  std::vector<std::vector<uint8_t>> versions;  // oldest first
  std::vector<uint8_t> bytes;                  // the new bytes
  // The bytes a version may lose: the oldest, when the rotation drops it.
  std::vector<uint8_t> dropped;
};

// Every crash point of a save-back, a restore and a rotation, every way a
// crash loses what was done, on a file system that links and syncs folders
// and on one that does neither. For each state left: the save is the
// original or the new bytes; every version there before, and the save's
// own bytes, are still among the save and its versions (but the one being
// dropped); the next start's tidying (itself cut short at each of its
// events) leaves only the save and its versions; and a save-back after it
// saves.
TEST(Crash, AtEveryPointTheSaveIsWholeAndNoVersionIsLost) {
  const Saves saves;
  const KeptVersions three("3");
  std::vector<uint8_t> third = saves.original;
  third[500] ^= 0x33;
  const std::vector<Scene> scenes = {
      {"a first save-back", {}, saves.edited, {}},
      {"a save-back with a version there", {saves.older}, saves.edited, {}},
      {"a restore of the newest version", {saves.older}, saves.older, {}},
      {"a restore of an older version",
       {saves.older, saves.again},
       saves.older,
       {}},
      {"a rotation that drops the oldest",
       {saves.older, saves.again, third},
       saves.edited,
       saves.older},
  };
  for (bool fatLike : {false, true}) {
    for (const Scene& scene : scenes) {
      SCOPED_TRACE(std::string(fatLike ? "FAT-like, " : "POSIX, ") +
                   scene.what);
      auto fresh = [&] {
        SimFiles fs;
        fs.fatLike = fatLike;
        fs.put("game.sv0", saves.original);
        const size_t n = scene.versions.size();
        for (size_t i = 0; i < n; ++i)
          fs.put(i + 1 == n ? kBackup : kBackup + "." + std::to_string(i + 1),
                 scene.versions[i]);
        return fs;
      };
      const SimFiles start = fresh();
      SimFiles clean = fresh();
      ASSERT_EQ(saveBack(clean, scene.bytes, -1), SaveOutcome::Saved);
      const std::vector<std::string> points = clean.log;
      if (scene.versions.size() < 2) {
        ASSERT_EQ(points, expectedEvents(fatLike, !scene.versions.empty(),
                                         saves.original.size()));
      }
      ASSERT_EQ(clean.get("game.sv0"), scene.bytes);
      ASSERT_EQ(clean.get(kBackup), saves.original);
      // Every version stays but the one dropped; the save's old bytes are
      // the newest.
      std::multiset<std::vector<uint8_t>> expected = contents(start);
      expected.insert(scene.bytes);
      if (!scene.dropped.empty()) expected.erase(expected.find(scene.dropped));
      EXPECT_EQ(contents(clean), expected);

      int news = 0, originals = 0, litter = 0;
      for (size_t k = 1; k <= points.size(); ++k) {
        for (const SimFiles::Loss& loss : losses()) {
          SCOPED_TRACE("crash after \"" + points[k - 1] + "\", " + loss.name());
          SimFiles fs = fresh();
          EXPECT_THROW(saveBack(fs, scene.bytes, static_cast<long>(k)), Crash);
          const SimFiles disk = fs.after(loss);

          // What any reader finds, before any start of the editor.
          ASSERT_TRUE(disk.has("game.sv0"));
          const std::vector<uint8_t> save = disk.get("game.sv0");
          EXPECT_TRUE(save == saves.original || save == scene.bytes);
          (save == scene.bytes ? news : originals)++;
          // Where the folder can be synced, every change of its entries is
          // on the disk before the next: no version is lost but the one
          // being dropped, and the save's old bytes are kept before it is
          // replaced. Where it cannot, nothing orders the renames on the
          // disk: a power cut may lose a version (never tear a file).
          const bool ordered = !fatLike || !loss.power;
          if (ordered) {
            std::multiset<std::vector<uint8_t>> now = contents(disk);
            for (const std::vector<uint8_t>& had : contents(start)) {
              if (had == scene.dropped) continue;
              auto it = now.find(had);
              EXPECT_TRUE(it != now.end()) << "a version was lost";
              if (it != now.end()) now.erase(it);
            }
            if (save == scene.bytes) {
              EXPECT_GT(contents(disk).count(saves.original), 0u)
                  << "replaced with no version of the save";
            }
          }
          for (const std::string& name : disk.names()) {
            if (name == "game.sv0" || isVersionName(name)) continue;
            EXPECT_TRUE(isLeftNewFile(name)) << name;
            ++litter;
          }

          // The next start, cut short at each of its events, then whole:
          // it touches neither the save nor the versions, and leaves
          // nothing else; then a save-back saves.
          SimFiles counted = disk;
          EXPECT_TRUE(tidy(counted).empty());
          for (long j = 0; j <= counted.events; ++j) {
            SimFiles next = disk;
            if (j > 0) {
              EXPECT_THROW(tidy(next, j), Crash);
              next = next.after(losses()[0]);
            }
            EXPECT_TRUE(tidy(next).empty());
            EXPECT_EQ(next.get("game.sv0"), save);
            EXPECT_EQ(contents(next), contents(disk));
            for (const std::string& name : next.names())
              EXPECT_TRUE(name == "game.sv0" || isVersionName(name)) << name;
            if (j > 0) continue;
            std::vector<uint8_t> later = save;
            later[300] ^= 0x0F;
            EXPECT_EQ(saveBack(next, later, -1), SaveOutcome::Saved);
            EXPECT_EQ(next.get("game.sv0"), later);
            EXPECT_EQ(next.get(kBackup), save);
          }
        }
      }
      // The table reached every kind of state.
      EXPECT_GT(news, 0);
      EXPECT_GT(originals, 0);
      EXPECT_GT(litter, 0);
    }
  }
}

// A save of the same bytes writes nothing and keeps every version.
TEST(Crash, TheSameBytesWriteNothing) {
  const Saves saves;
  SimFiles fs;
  fs.put("game.sv0", saves.edited);
  fs.put(kBackup, saves.original);
  EXPECT_EQ(saveBack(fs, saves.edited, -1), SaveOutcome::Unchanged);
  EXPECT_TRUE(fs.log.empty());
  EXPECT_EQ(fs.get(kBackup), saves.original);
  EXPECT_EQ(fs.names(), (std::vector<std::string>{"game.sv0", kBackup}));
}

// A file renamed over the save in the last instant before the exchange is
// swapped back, not lost.
TEST(Crash, AFileRenamedOverTheSaveAtTheLastInstantIsSwappedBack) {
  const Saves saves;
  struct Racing final : SimFiles {
    std::vector<uint8_t> newer;
    int exchange(const std::string& a, const std::string& b) override {
      if (!newer.empty()) {
        put("game.sv0", newer);  // the game saves, just then
        newer.clear();
      }
      return SimFiles::exchange(a, b);
    }
  } fs;
  fs.put("game.sv0", saves.original);
  fs.newer = saves.again;
  EXPECT_EQ(saveBack(fs, saves.edited, -1), SaveOutcome::ChangedElsewhere);
  EXPECT_EQ(fs.get("game.sv0"), saves.again);
  EXPECT_EQ(fs.get(kBackup), saves.original);
  EXPECT_EQ(fs.names(), (std::vector<std::string>{"game.sv0", kBackup}));
}

// A save another user owns, or whose mode is not the usual: the new file
// is given both (run as root, the owner can be given).
TEST(Crash, TheNewSaveKeepsTheOwnerAndTheMode) {
  const Saves saves;
  SimFiles fs;
  fs.put("game.sv0", saves.original, 1001);
  saveBack(fs, saves.edited, -1);
  EXPECT_EQ(fs.get("game.sv0"), saves.edited);
  FileSystem::Status st;
  ASSERT_EQ(fs.lookAt(kFolder + "/game.sv0", false, st), 0);
  EXPECT_EQ(st.owner, 1001u);
  EXPECT_EQ(st.mode, 0644u);
}

}  // namespace
}  // namespace qm::test
