// Crashes in the manner of SQLite's crash tests. Under the stream layer, a
// simulated file system records every write, sync, change of a file's
// owner or mode, every change of the folder's entries (a file made, linked,
// renamed or deleted) and the folder's syncs, in the words of the one list
// of the save-back's calls (savebackcalls.h), and can crash after any one
// of them. What a crash leaves on the disk: everything synced; of the
// blocks written since their file's last sync, any subset; of the changes
// of the folder's entries since its last sync, any subset, reaching the
// disk in any order (a rename is one change, from its old name to its new
// one; an exchange is two). A kill (the process dies, the system lives on)
// is the state in which all of both reached it, in order.
//
// Every one of those states is tried at every crash point of a save-back, a
// restore (a save-back whose new bytes are a version's) and a rotation past
// the number of versions kept, on a file system that links and syncs
// folders and on one that does neither; and again once each has run to its
// end. In each state: the save is exactly the original or exactly the new
// bytes, and the new bytes once the save-back said it saved; no file under
// the save's or a version's name is torn; no version is lost but the one
// being dropped (the save's own bytes among them whenever it holds the new
// bytes); nothing else is left but new files the next start removes; that
// start, itself cut short at each of its events, leaves only the save and
// its versions; and the next save-back saves. Where the folder cannot be
// synced (FAT), nothing orders its entries on the disk: a power cut may
// then bring back the old save, or lose a version, but never tears a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <numeric>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "keptversions.h"
#include "runs.h"
#include "save/names.h"
#include "save/saveback.h"
#include "savebackcalls.h"
#include "savefiles/tidy.h"

namespace qm::test {
namespace {

struct Crash {};

// The disk takes a write a block at a time: each block written since the
// file's last sync reaches it or not, on its own. (A block torn within
// leaves its file as torn as a block missing: every check here compares
// whole files, so none could tell the two apart.)
constexpr long kBlock = 4096;
constexpr unsigned kUser = 1000;
const std::string kFolder = "/sim";
const std::string kSave = "game.sv0";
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
    std::vector<Piece> pending;    // written since the last sync, by block
    unsigned mode = 0644;
    unsigned owner = kUser;
  };
  // A change of the folder's entries: `name` now leads to file `ino`, or
  // (ino 0) to nothing; a rename is one, `from` going in the same step; an
  // exchange is two. `call` is the call that made it, as logged.
  struct Entry {
    std::string name;
    int ino;
    std::string from;  // a rename's old name
    std::string call;
  };
  // A block written since its file's last sync: the file, and which of its
  // pending pieces.
  struct Block {
    int ino;
    size_t piece;
  };

  long crashAfter = -1;  // crash after this event (1-based); -1: never
  long events = 0;
  std::vector<std::string> log;
  // A file system like FAT: no second names, no exchange, no sync of a
  // folder.
  bool fatLike = false;
  // A folder that takes no new file (EACCES), and one that keeps owners
  // but gives this user's files no other (EPERM): the save is written in
  // place.
  bool closed = false;
  bool ownersRefused = false;

  // ---- set-up and inspection ----
  void put(const std::string& name, const std::vector<uint8_t>& bytes,
           unsigned owner = kUser) {
    const int ino = nextIno_++;
    files_[ino] = File{bytes, bytes, {}, 0644, owner};
    entries_[name] = ino;
    durableEntries_[name] = ino;
  }
  // `name` made a second name of the file `existing` has.
  void alias(const std::string& name, const std::string& existing) {
    entries_[name] = entries_.at(existing);
    durableEntries_[name] = entries_.at(existing);
  }
  bool has(const std::string& name) const { return entries_.count(name) > 0; }
  bool sameFile(const std::string& a, const std::string& b) const {
    return entries_.at(a) == entries_.at(b);
  }
  std::vector<uint8_t> get(const std::string& name) const {
    return files_.at(entries_.at(name)).now;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& [name, ino] : entries_) all.push_back(name);
    return all;
  }
  const std::map<std::string, int>& entries() const { return entries_; }

  // ---- what a crash leaves on the disk ----
  // The changes of the folder's entries since its last sync, in order.
  const std::vector<Entry>& pendingEntries() const { return pendingEntries_; }
  // The blocks written since their file's last sync, of every file with a
  // name on the disk or in a change pending.
  std::vector<Block> pendingBlocks() const {
    std::set<int> named;
    for (const auto& [name, ino] : durableEntries_) named.insert(ino);
    for (const Entry& e : pendingEntries_) named.insert(e.ino);
    std::vector<Block> all;
    for (const auto& [ino, f] : files_)
      if (named.count(ino))
        for (size_t i = 0; i < f.pending.size(); ++i) all.push_back({ino, i});
    return all;
  }
  // The disk's entries once the pending changes `reached` (indices into
  // pendingEntries()) reached it, in that order.
  std::map<std::string, int> entriesAfter(
      const std::vector<size_t>& reached) const {
    std::map<std::string, int> entries = durableEntries_;
    for (const size_t i : reached) {
      const Entry& e = pendingEntries_.at(i);
      if (!e.from.empty()) {
        // A rename of a name the disk does not have does nothing.
        auto it = entries.find(e.from);
        if (it == entries.end() || it->second != e.ino) continue;
        entries.erase(it);
      }
      if (e.ino == 0)
        entries.erase(e.name);
      else
        entries[e.name] = e.ino;
    }
    return entries;
  }
  // A file's bytes on the disk once the blocks `kept` (bit i: its i-th
  // pending piece) reached it.
  std::vector<uint8_t> bytesAfter(int ino, uint64_t kept) const {
    const File& f = files_.at(ino);
    std::vector<uint8_t> disk = f.durable;
    for (size_t i = 0; i < f.pending.size(); ++i) {
      if (((kept >> i) & 1) == 0) continue;
      const Piece& p = f.pending[i];
      const size_t end = static_cast<size_t>(p.at) + p.bytes.size();
      if (disk.size() < end) disk.resize(end);
      std::copy(p.bytes.begin(), p.bytes.end(), disk.begin() + p.at);
    }
    return disk;
  }
  // What the next start finds: the names `entries`, each file holding
  // `bytes(ino)`, all of it on the disk (in a folder that takes new files
  // and gives them owners).
  SimFiles restarted(
      const std::map<std::string, int>& entries,
      const std::function<std::vector<uint8_t>(int)>& bytes) const {
    SimFiles next;
    next.fatLike = fatLike;
    std::map<int, int> made;  // one file under several names stays one
    for (const auto& [name, ino] : entries) {
      if (!made.count(ino)) {
        made[ino] = next.nextIno_++;
        const File& f = files_.at(ino);
        const std::vector<uint8_t> now = bytes(ino);
        next.files_[made[ino]] = File{now, now, {}, f.mode, f.owner};
      }
      next.entries_[name] = made[ino];
      next.durableEntries_[name] = made[ino];
    }
    return next;
  }
  // After a kill: all that was done stays.
  SimFiles killed() const {
    return restarted(entries_, [&](int ino) { return files_.at(ino).now; });
  }
  // A state a power cut leaves, in words.
  std::string cutWords(const std::vector<size_t>& reached, uint64_t keptBlocks,
                       const std::vector<Block>& blocks) const {
    std::string words = "power cut; of the changes of the folder's entries";
    std::string kept;
    for (const size_t i : reached)
      kept += (kept.empty() ? " \"" : ", then \"") +
              pendingEntries_.at(i).call + "\"";
    words += kept.empty() ? " none" : kept;
    words += " reached the disk; of the blocks written since their file's sync";
    kept.clear();
    for (size_t i = 0; i < blocks.size(); ++i)
      if ((keptBlocks >> i) & 1)
        kept += (kept.empty() ? " " : ", ") + std::string("block ") +
                std::to_string(blocks[i].piece) + " of " +
                fileName(blocks[i].ino);
    words += kept.empty() ? " none" : kept;
    return words + " (" + std::to_string(pendingEntries_.size()) +
           " changes and " + std::to_string(blocks.size()) + " blocks pending)";
  }

  // ---- the system's calls ----
  int open(const std::string& path, Mode mode) override {
    const std::string name = base(path);
    auto it = entries_.find(name);
    if (mode == Mode::CreateNew) {
      if (closed) return -EACCES;
      if (it != entries_.end()) return -EEXIST;
      const int ino = nextIno_++;
      files_[ino] = File{};
      files_[ino].mode = 0600;
      made({name, ino, "", shown("create " + name)});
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
    for (long p = at; p < end;) {
      const long next = std::min(end, (p / kBlock + 1) * kBlock);
      f.pending.push_back(
          {p, std::vector<uint8_t>(b + (p - at), b + (next - at))});
      p = next;
    }
    if (isNamed(fd)) event(shown("pwrite " + nameOf(fd)));
    return static_cast<long>(n);
  }
  long size(int fd) override { return static_cast<long>(file(fd).now.size()); }
  int sync(int fd) override {
    File& f = file(fd);
    f.durable = f.now;
    f.pending.clear();
    if (isNamed(fd)) event(shown("fsync " + nameOf(fd)));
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
    made({name, 0, "", shown("unlink " + name)});
    return 0;
  }
  int syncFolder(const std::string&) override {
    // The call is made either way; FAT refuses it.
    if (fatLike) {
      event("fsync .");
      return -EINVAL;
    }
    durableEntries_ = entries_;
    pendingEntries_.clear();
    // A file's data reaches the disk only by its own sync; its entry does
    // by the folder's.
    event("fsync .");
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
    if (!ownersRefused) file(fd).owner = owner;
    event(shown("fchown " + nameOf(fd)));
    return ownersRefused ? -EPERM : 0;
  }
  int setMode(int fd, unsigned mode) override {
    file(fd).mode = mode;
    event(shown("fchmod " + nameOf(fd)));
    return 0;
  }
  int rename(const std::string& from, const std::string& to) override {
    auto it = entries_.find(base(from));
    if (it == entries_.end()) return -ENOENT;
    made({base(to), it->second, base(from),
          shown("rename " + base(from) + " " + base(to))});
    return 0;
  }
  int exchange(const std::string& a, const std::string& b) override {
    if (fatLike) return -EINVAL;
    auto ia = entries_.find(base(a)), ib = entries_.find(base(b));
    if (ia == entries_.end() || ib == entries_.end()) return -ENOENT;
    const int inoA = ia->second, inoB = ib->second;
    const std::string call = shown("exchange " + base(a) + " " + base(b));
    change({base(a), inoB, "", call + ", for " + shown(base(a))});
    change({base(b), inoA, "", call + ", for " + base(b)});
    event(call);
    return 0;
  }
  // As the kernel's own file systems take RENAME_NOREPLACE; FAT through
  // FUSE, the worst case, refuses it.
  int renameNoReplace(const std::string& from, const std::string& to) override {
    if (fatLike) return -EINVAL;
    if (entries_.count(base(to))) return -EEXIST;
    return rename(from, to);
  }
  int link(const std::string& existing, const std::string& name) override {
    if (fatLike) return -EPERM;
    auto it = entries_.find(base(existing));
    if (it == entries_.end()) return -ENOENT;
    if (entries_.count(base(name))) return -EEXIST;
    made({base(name), it->second, "",
          shown("link " + base(existing) + " " + base(name))});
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
  // A call as logged: the new files' random suffixes as one pattern.
  static std::string shown(const std::string& call) {
    static const std::regex suffix("qm-new\\.[A-Za-z0-9]{6}");
    return std::regex_replace(call, suffix, "qm-new.*");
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
  // The last change a call makes, then the call's event.
  void made(const Entry& e) {
    change(e);
    event(e.call);
  }
  int descriptor(int ino) {
    const int fd = nextFd_++;
    fds_[fd] = ino;
    return fd;
  }
  File& file(int fd) { return files_.at(fds_.at(fd)); }
  // A name the file has, or had in a change since the folder's sync.
  std::string fileName(int ino) const {
    for (const auto& [name, i] : entries_)
      if (i == ino) return name;
    for (const Entry& e : pendingEntries_)
      if (e.ino == ino) return e.name;
    return "an unnamed file";
  }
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
  e.SlotFile[1] = kSave;
  e.FileEdited = 1;
  e.OpenChosenSave();
  if (!e.tempfile) {
    ADD_FAILURE() << "game.sv0 did not open";
    return SaveOutcome::Going;
  }
  e.tempfile->seek(0);
  e.tempfile->put(edited.data(), edited.size());
  e.changes = 1;
  fs.events = 0;
  fs.log.clear();
  fs.crashAfter = crash;
  run.backend.keys({key::Enter});  // for a message, should there be one
  e.SaveBack();
  return e.SaveResult.outcome;
}

// The next start's look at the folder, as it runs before the slot menu.
// Returns its notices.
std::vector<std::string> tidy(SimFiles& fs, long crash = -1) {
  fs.events = 0;
  fs.log.clear();
  fs.crashAfter = crash;
  Files files(kFolder, fs);
  return tidyFolder(files);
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

bool isVersionName(const std::string& name) {
  const std::string prefix = kBackup + ".";
  return name == kBackup ||
         (name.compare(0, prefix.size(), prefix) == 0 &&
          name.find_first_not_of("0123456789", prefix.size()) ==
              std::string::npos);
}

// The name of the newest version (the highest number), or "".
std::string newestVersion(const SimFiles& fs) {
  const std::string prefix = kBackup + ".";
  std::string newest;
  unsigned highest = 0;
  for (const std::string& name : fs.names())
    if (isVersionName(name) && name != kBackup) {
      const auto n =
          static_cast<unsigned>(std::stoul(name.substr(prefix.size())));
      if (n > highest) {
        highest = n;
        newest = name;
      }
    }
  return newest;
}

// The bytes of the save and of every version in the folder.
std::multiset<std::vector<uint8_t>> contents(const SimFiles& fs) {
  std::multiset<std::vector<uint8_t>> all;
  for (const std::string& name : fs.names())
    if (name == kSave || isVersionName(name)) all.insert(fs.get(name));
  return all;
}

// The bytes of the files a crash leaves, each given a number once.
class Contents {
 public:
  int id(const std::vector<uint8_t>& bytes) {
    auto [it, added] = ids_.emplace(bytes, static_cast<int>(all_.size()));
    if (added) all_.push_back(&it->first);
    return it->second;
  }
  const std::vector<uint8_t>& bytes(int id) const { return *all_.at(id); }

 private:
  std::map<std::vector<uint8_t>, int> ids_;
  std::vector<const std::vector<uint8_t>*> all_;
};

// What every state a crash leaves must hold, in Contents' numbers.
struct Promise {
  int original = -1, bytes = -1;  // the save's bytes before, and the new
  std::multiset<int> had;         // the save's and the versions' before
  int dropped = -1;               // the version a rotation drops, or -1
  std::set<int> whole;            // had, and the new bytes
  // What the save-back said the save holds, once it said it, or -1.
  int reported = -1;
  // The save is written in place: it may be torn, but only with its old
  // bytes kept as a version (`had`).
  bool tearable = false;
  // The folder can be synced: its changes reach the disk in the order of
  // its syncs (those between two syncs in any order).
  bool ordered = true;
};

// A state of the disk as the checks see it: each name, the file it leads
// to (numbered as first met, so that two names of one file share it), and
// that file's bytes (Contents' number).
struct Named {
  std::string name;
  int file;
  int bytes;
  auto operator<=>(const Named&) const = default;
};
using State = std::vector<Named>;

// What is wrong with a state a crash left, or "". `ordered`: the folder's
// syncs ordered its changes on the disk, or nothing was lost (a kill); only
// then are the versions, and the save once said saved, promised.
std::string faultIn(const State& state, const Promise& p, bool ordered) {
  std::multiset<int> kept;  // under the save's and the versions' names
  int save = -1;
  for (const Named& n : state) {
    if (n.name == kSave || isVersionName(n.name)) {
      if (!p.whole.count(n.bytes) && !(p.tearable && n.name == kSave))
        return n.name + " is torn";
      kept.insert(n.bytes);
      if (n.name == kSave) save = n.bytes;
    } else if (!isLeftNewFile(n.name)) {
      return n.name + " is left, and is no new file's name";
    }
  }
  if (save == -1) return "the save is gone";
  if (save != p.original && save != p.bytes) {
    if (!p.tearable)
      return "the save holds neither its old bytes nor the new ones";
    if (kept.count(p.original) == 0)
      return "the save is torn, and no version holds its old bytes";
  }
  if (!ordered) return "";
  if (p.reported != -1 && save != p.reported)
    return save == p.bytes ? "the save holds the new bytes, not what was said"
                           : "the save holds its old bytes, not what was said";
  if (!p.had.empty() && save == p.bytes && save != p.original &&
      kept.count(p.original) == 0)
    return "the save was replaced with no version of its old bytes";
  for (const int had : p.had) {
    if (had == p.dropped) continue;
    auto it = kept.find(had);
    if (it == kept.end()) return "a version was lost";
    kept.erase(it);
  }
  return "";
}

// The next start on what a crash left, cut short at each of its events (a
// kill), then whole: it touches neither the save nor the versions, and
// leaves nothing else; then a save-back saves.
void expectNextStartThenSave(const SimFiles& disk) {
  ASSERT_TRUE(disk.has(kSave));
  const std::vector<uint8_t> save = disk.get(kSave);
  SimFiles counted = disk;
  ASSERT_TRUE(tidy(counted).empty());
  for (long j = 0; j <= counted.events; ++j) {
    SCOPED_TRACE(j == 0 ? std::string("the next start")
                        : "the next start, killed after \"" +
                              counted.log[static_cast<size_t>(j - 1)] + "\"");
    SimFiles next = disk;
    if (j > 0) {
      ASSERT_THROW(tidy(next, j), Crash);
      next = next.killed();
    }
    ASSERT_TRUE(tidy(next).empty());
    ASSERT_TRUE(next.has(kSave));
    ASSERT_EQ(next.get(kSave), save);
    ASSERT_EQ(contents(next), contents(disk));
    for (const std::string& name : next.names())
      ASSERT_TRUE(name == kSave || isVersionName(name)) << name;
    if (j > 0) continue;
    ASSERT_GT(save.size(), 300u);
    std::vector<uint8_t> later = save;
    later[300] ^= 0x0F;
    ASSERT_EQ(saveBack(next, later, -1), SaveOutcome::Saved);
    ASSERT_EQ(next.get(kSave), later);
    ASSERT_FALSE(newestVersion(next).empty());
    ASSERT_EQ(next.get(newestVersion(next)), save);
  }
}

// What the sweep went through: the states with the save new, old, and
// with litter; how many states, how many started from, and the most
// pending at once.
struct Tally {
  int news = 0, originals = 0, litter = 0;
  size_t states = 0, started = 0, mostPending = 0, mostChanges = 0;
};

// Exhaustive up to this many changes and blocks pending together (2^n
// subsets), and this many changes (every order of each subset). A save-back
// here leaves at most nine pending (on FAT, the copy's seven blocks with
// the two files made), and six changes (on FAT, where none is ever synced);
// more stops the sweep rather than try only some.
constexpr size_t kMostPending = 16;
constexpr size_t kMostChanges = 7;

// Every state a crash of `fs` can leave on the disk (see the top), each
// checked against `p`. Only the blocks of files with a name in the state
// are tried (the others are gone). From each state that differs from those
// seen in more than which blocks of a torn file (one under no save's or
// version's name, so never read) reached the disk, the next start and
// save-back are run too. A fault stops the sweep.
void everyCut(const SimFiles& fs, const Promise& p, Contents& contents,
              Tally& tally) {
  const std::vector<SimFiles::Entry>& changes = fs.pendingEntries();
  const std::vector<SimFiles::Block> blocks = fs.pendingBlocks();
  const size_t pending = changes.size() + blocks.size();
  tally.mostPending = std::max(tally.mostPending, pending);
  tally.mostChanges = std::max(tally.mostChanges, changes.size());
  ASSERT_LE(changes.size(), kMostChanges) << "too many to try every order";
  ASSERT_LE(pending, kMostPending) << "too many to try every subset";
  const uint64_t allChanges = (uint64_t{1} << changes.size()) - 1;
  const uint64_t allBlocks = (uint64_t{1} << blocks.size()) - 1;
  // A kill: everything stays, in order.
  std::vector<size_t> inOrder(changes.size());
  std::iota(inOrder.begin(), inOrder.end(), size_t{0});
  ASSERT_EQ(fs.entriesAfter(inOrder), fs.entries());

  std::map<std::pair<int, uint64_t>, int> bytesOf;  // (file, blocks kept)
  std::set<State> seen, started;
  // Returns false once a fault is found.
  auto visit = [&](const std::map<std::string, int>& names, uint64_t keptBlocks,
                   bool ordered, const std::function<std::string()>& words) {
    std::map<int, int> fileNumber, fileBytes;
    State state, shape;
    for (const auto& [name, ino] : names) {
      uint64_t own = 0;  // of the file's own pending pieces
      for (size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].ino == ino && ((keptBlocks >> i) & 1))
          own |= uint64_t{1} << blocks[i].piece;
      auto cached = bytesOf.find({ino, own});
      if (cached == bytesOf.end())
        cached = bytesOf
                     .emplace(std::pair{ino, own},
                              contents.id(fs.bytesAfter(ino, own)))
                     .first;
      fileBytes[ino] = cached->second;
      const int file =
          fileNumber.emplace(ino, static_cast<int>(fileNumber.size()))
              .first->second;
      state.push_back({name, file, cached->second});
      shape.push_back(
          {name, file, p.whole.count(cached->second) ? cached->second : -1});
    }
    if (!seen.insert(state).second) return true;
    ++tally.states;
    bool litter = false;
    for (const Named& n : state) {
      if (n.name == kSave)
        (n.bytes == p.bytes ? tally.news : tally.originals)++;
      if (n.name != kSave && !isVersionName(n.name)) litter = true;
    }
    if (litter) ++tally.litter;
    if (const std::string fault = faultIn(state, p, ordered); !fault.empty()) {
      ADD_FAILURE() << words() << ": " << fault;
      return false;
    }
    if (!started.insert(shape).second) return true;
    ++tally.started;
    SCOPED_TRACE(words());
    expectNextStartThenSave(fs.restarted(
        names, [&](int ino) { return contents.bytes(fileBytes.at(ino)); }));
    return !::testing::Test::HasFailure();
  };

  if (!visit(fs.entries(), allBlocks, true, [] { return std::string("kill"); }))
    return;
  for (uint64_t kept = 0; kept <= allChanges; ++kept) {
    std::vector<size_t> reached;  // in every order
    for (size_t i = 0; i < changes.size(); ++i)
      if ((kept >> i) & 1) reached.push_back(i);
    do {
      const std::map<std::string, int> names = fs.entriesAfter(reached);
      std::vector<size_t> named;  // the blocks of the files named
      for (size_t i = 0; i < blocks.size(); ++i)
        for (const auto& [name, ino] : names)
          if (ino == blocks[i].ino) {
            named.push_back(i);
            break;
          }
      for (uint64_t some = 0; some < (uint64_t{1} << named.size()); ++some) {
        uint64_t keptBlocks = 0;
        for (size_t b = 0; b < named.size(); ++b)
          if ((some >> b) & 1) keptBlocks |= uint64_t{1} << named[b];
        if (!visit(names, keptBlocks, p.ordered,
                   [&] { return fs.cutWords(reached, keptBlocks, blocks); }))
          return;
      }
    } while (std::next_permutation(reached.begin(), reached.end()));
  }
}

// One row of the table: the versions there before, and what the save-back
// writes.
struct Scene {
  std::string what;
  std::vector<std::vector<uint8_t>> versions;  // numbered 1, 2, ...
  std::vector<uint8_t> bytes;                  // the new bytes
  // Files of another user's planted at these version names (numbers past
  // the versions', or the earlier Quartermaster's newest): never read,
  // renamed over nor removed.
  std::vector<std::string> foreign = {};
  unsigned number = 0;  // the number the new version takes (0: the next)
  // The version the pruning drops (the oldest but the first), and its
  // number.
  std::vector<uint8_t> dropped = {};
  unsigned droppedNumber = 0;
};

// Every crash point of a save-back, a restore and a pruning, and the end of
// each, with every state a crash can leave (see the top), on a file system
// that links and syncs folders and on one that does neither.
TEST(Crash, AtEveryPointTheSaveIsWholeAndNoVersionIsLost) {
  const Saves saves;
  const KeptVersions three("3");
  std::vector<uint8_t> third = saves.original, fourth = saves.original,
                       planted = saves.original;
  third[500] ^= 0x33;
  fourth[600] ^= 0x44;
  planted[700] ^= 0x77;
  const std::vector<Scene> scenes = {
      {"a first save-back", {}, saves.edited},
      {"a save-back with a version there", {saves.older}, saves.edited},
      {"a restore of the newest version", {saves.older}, saves.older},
      {"a restore of an older version",
       {saves.older, saves.again},
       saves.older},
      {"a pruning that drops the oldest but the first",
       {saves.older, saves.again, third, fourth},
       saves.edited,
       {},
       0,
       saves.again,
       2},
      {"another user's files at the next version names and the earlier "
       "newest's",
       {saves.older},
       saves.edited,
       {kBackup + ".2", kBackup + ".3", kBackup},
       4},
  };
  Tally tally;
  for (const bool fatLike : {false, true}) {
    for (const Scene& scene : scenes) {
      SCOPED_TRACE(std::string(fatLike ? "FAT-like, " : "POSIX, ") +
                   scene.what);
      auto fresh = [&] {
        SimFiles fs;
        fs.fatLike = fatLike;
        fs.put(kSave, saves.original);
        for (size_t i = 0; i < scene.versions.size(); ++i)
          fs.put(kBackup + "." + std::to_string(i + 1), scene.versions[i]);
        for (const std::string& name : scene.foreign)
          fs.put(name, planted, kUser + 7);
        return fs;
      };
      const unsigned number =
          scene.number != 0 ? scene.number
                            : static_cast<unsigned>(scene.versions.size()) + 1;
      const std::string made = kBackup + "." + std::to_string(number);
      const SimFiles start = fresh();
      SimFiles clean = fresh();
      ASSERT_EQ(saveBack(clean, scene.bytes, -1), SaveOutcome::Saved);
      SaveBackWay way;
      way.links = !fatLike;
      way.noReplace = way.exchanges = !fatLike;
      way.number = number;
      way.dropped = scene.droppedNumber;
      const std::vector<std::string> points = clean.log;
      ASSERT_EQ(points, saveBackCalls(way));
      ASSERT_EQ(clean.get(kSave), scene.bytes);
      ASSERT_EQ(clean.get(made), saves.original);
      ASSERT_FALSE(clean.sameFile(made, kSave));
      for (const std::string& name : scene.foreign)
        ASSERT_EQ(clean.get(name), planted) << name;
      // Every version stays but the one dropped; the save's old bytes are
      // the newest.
      std::multiset<std::vector<uint8_t>> expected = contents(start);
      expected.insert(scene.bytes);
      if (!scene.dropped.empty()) expected.erase(expected.find(scene.dropped));
      ASSERT_EQ(contents(clean), expected);

      Contents numbers;
      Promise promise;
      promise.original = numbers.id(saves.original);
      promise.bytes = numbers.id(scene.bytes);
      for (const std::vector<uint8_t>& had : contents(start))
        promise.had.insert(numbers.id(had));
      if (!scene.dropped.empty()) promise.dropped = numbers.id(scene.dropped);
      promise.whole = {promise.had.begin(), promise.had.end()};
      promise.whole.insert(promise.bytes);
      promise.ordered = !fatLike;

      for (size_t k = 1; k <= points.size(); ++k) {
        SCOPED_TRACE("crash after \"" + points[k - 1] + "\"");
        SimFiles fs = fresh();
        ASSERT_THROW(saveBack(fs, scene.bytes, static_cast<long>(k)), Crash);
        everyCut(fs, promise, numbers, tally);
        if (HasFailure()) return;
      }
      // Said to be saved, the save is the new bytes whatever crash comes.
      SCOPED_TRACE("a crash once the save-back said it saved");
      promise.reported = promise.bytes;
      everyCut(clean, promise, numbers, tally);
      if (HasFailure()) return;
    }
  }
  // The sweep reached every kind of state.
  EXPECT_GT(tally.news, 0);
  EXPECT_GT(tally.originals, 0);
  EXPECT_GT(tally.litter, 0);
  // How far it went, in the test's XML report.
  RecordProperty("states", static_cast<int>(tally.states));
  RecordProperty("startedFrom", static_cast<int>(tally.started));
  RecordProperty("mostPending", static_cast<int>(tally.mostPending));
  RecordProperty("mostChanges", static_cast<int>(tally.mostChanges));
}

// A version that is a second name of the save's file (an earlier
// Quartermaster's save-back cut short between its link and its swap) is
// made a copy at the next start, whatever event that start is killed at:
// the save and the version keep their bytes, the version is a file of its
// own once a start has run whole, and nothing else is left.
TEST(Crash, AVersionThatIsTheSaveIsMadeACopyAtTheNextStart) {
  const Saves saves;
  for (const std::string& alias : {kBackup, kBackup + ".2"}) {
    SCOPED_TRACE(alias);
    auto fresh = [&] {
      SimFiles fs;
      fs.put(kSave, saves.original);
      fs.put(kBackup + ".1", saves.older);
      fs.alias(alias, kSave);
      return fs;
    };
    SimFiles whole = fresh();
    const std::vector<std::string> notices = tidy(whole);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find(alias), std::string::npos) << notices[0];
    ASSERT_FALSE(whole.sameFile(alias, kSave));
    ASSERT_EQ(whole.get(alias), saves.original);
    const long events = whole.events;
    ASSERT_GT(events, 0);
    for (long k = 1; k <= events; ++k) {
      SCOPED_TRACE("killed after \"" + whole.log[static_cast<size_t>(k - 1)] +
                   "\"");
      SimFiles fs = fresh();
      ASSERT_THROW(tidy(fs, k), Crash);
      SimFiles next = fs.killed();
      ASSERT_EQ(next.get(kSave), saves.original);
      ASSERT_EQ(next.get(alias), saves.original);
      ASSERT_EQ(next.get(kBackup + ".1"), saves.older);
      tidy(next);
      ASSERT_FALSE(next.sameFile(alias, kSave));
      for (const std::string& name : next.names())
        EXPECT_TRUE(name == kSave || isVersionName(name)) << name;
      // The game's next write into the save changes no version.
      std::vector<uint8_t> later = saves.original;
      later[300] ^= 0x0F;
      ASSERT_EQ(saveBack(next, later, -1), SaveOutcome::Saved);
      EXPECT_EQ(next.get(alias), saves.original);
    }
  }
}

// The save-back through the save core, writing in place where only that
// serves (as though the user agreed); a crash ends it early.
saveback::Result saveBackInPlace(SimFiles& fs, const Saves& saves, long crash,
                                 const FaultHook& fault = {}) {
  Files files(kFolder, fs);
  files.fault = fault;
  StreamPtr save = files.open(kSave, "r+b");
  EXPECT_TRUE(save->lock());
  fs.events = 0;
  fs.log.clear();
  fs.crashAfter = crash;
  return saveback::saveBack(files, save,
                            {saves.original, saves.edited, true, false, 3});
}

// A save written in place, where a new file cannot be made or cannot be
// given the save's owner: once the save-back has said what the save holds,
// it holds that whatever a crash then loses (the new bytes when it saved;
// the old ones when the write read back wrong and they were put back). A
// crash before can tear the save (that is why the user is asked), but
// where a version can be kept, only once it holds the old bytes.
TEST(Crash, WrittenInPlaceTheSaveIsWhatTheSaveBackSaid) {
  const Saves saves;
  struct Case {
    const char* what;
    bool closed;          // the folder takes no new file: no version
    bool readBackFails;   // the write reads back wrong once
    SaveOutcome outcome;  // and so it ends
  };
  for (const Case& c : {
           Case{"a folder that takes no new file", true, false,
                SaveOutcome::Saved},
           Case{"a folder that takes no new file, the write read back wrong",
                true, true, SaveOutcome::InPlaceFailed},
           Case{"a save whose owner a new file cannot be given", false, false,
                SaveOutcome::Saved},
       }) {
    SCOPED_TRACE(c.what);
    auto fresh = [&] {
      SimFiles fs;
      fs.put(kSave, saves.original, kUser + 1);
      fs.closed = c.closed;
      fs.ownersRefused = true;
      return fs;
    };
    bool failed = false;
    const FaultHook fault = [&](const Operation& o) {
      if (!c.readBackFails || failed || o.phase != Phase::ReadBack ||
          o.op != FileOp::Read)
        return Fault::None;
      failed = true;
      return Fault::Short;
    };
    SimFiles clean = fresh();
    const saveback::Result r = saveBackInPlace(clean, saves, -1, fault);
    ASSERT_EQ(r.outcome, c.outcome);
    ASSERT_NE(r.inPlaceWhy, InPlaceWhy::None);
    const bool putBack = c.outcome != SaveOutcome::Saved;
    if (putBack) {
      ASSERT_EQ(r.onDisk.what, OnDisk::Original);
    }
    ASSERT_EQ(clean.get(kSave), putBack ? saves.original : saves.edited);
    ASSERT_EQ(clean.has(kBackup + ".1"), !c.closed);

    Contents numbers;
    Promise promise;
    promise.original = numbers.id(saves.original);
    promise.bytes = numbers.id(saves.edited);
    promise.whole = {promise.original, promise.bytes};
    if (!c.closed) promise.had = {promise.original};
    promise.tearable = true;
    Tally tally;
    if (!c.closed) {
      const std::vector<std::string> points = clean.log;
      for (size_t k = 1; k <= points.size(); ++k) {
        SCOPED_TRACE("crash after \"" + points[k - 1] + "\"");
        SimFiles fs = fresh();
        ASSERT_THROW(saveBackInPlace(fs, saves, static_cast<long>(k)), Crash);
        everyCut(fs, promise, numbers, tally);
        if (HasFailure()) return;
      }
    }
    SCOPED_TRACE("a crash once the save-back said what the save holds");
    promise.reported = putBack ? promise.original : promise.bytes;
    everyCut(clean, promise, numbers, tally);
    if (HasFailure()) return;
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
  EXPECT_EQ(fs.get(kBackup + ".1"), saves.original);
  EXPECT_EQ(fs.names(), (std::vector<std::string>{"game.sv0", kBackup + ".1"}));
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
