#include "save/versions.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "save/names.h"
#include "save/platform.h"

namespace qm::versions {

namespace {

bool isDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(),
                                   [](char c) { return c >= '0' && c <= '9'; });
}

// A number this program gives: one to nine digits, no leading zero.
bool isNumber(const std::string& s) {
  return isDigits(s) && s.size() <= 9 && s[0] != '0';
}

// How many numbers in a row may be missing where the names are looked up
// one by one (a folder that cannot be listed) before the look ends.
constexpr unsigned kMostMissing = 64;

void syncFolder(Files& files, const std::string& folder) {
  try {
    if (folder.empty())
      files.syncFolder();
    else
      files.syncFolder(folder);
  } catch (const StreamError& e) {
    if (!platform::folderSyncRefused(e.error)) throw;
  }
}

// A file system without modes or owners refuses to set them.
bool settingRefused(int error) {
  // ENOTSUP is its own number on macOS and the BSDs.
  return error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP ||
         error == EPERM;
}

std::vector<uint8_t> readAll(Stream& s) {
  std::vector<uint8_t> bytes(static_cast<size_t>(s.length()));
  s.seek(0);
  if (!bytes.empty()) s.get(bytes.data(), bytes.size());
  return bytes;
}

std::string trustProblem(const FileSystem::Status& st, unsigned saveOwner,
                         unsigned user) {
  if (st.type == FileSystem::Type::Link) return "it is a symbolic link";
  if (st.type != FileSystem::Type::Regular) return "it is no ordinary file";
  if (st.owner != saveOwner && st.owner != user)
    return "it belongs to user " + std::to_string(st.owner) +
           ", neither the save's owner nor you";
  // A version is a file of its own: a second name of another file (the
  // save's, or any other of a known length) is none.
  if (st.links > 1)
    return "it has " + std::to_string(st.links) +
           " names: it is a second name of another file, not a copy";
  return "";
}

void removeQuietly(Files& files, const std::string& name) {
  try {
    files.remove(name);
  } catch (const StreamError&) {
    // The next start removes it.
  }
}

bool exists(Files& files, const std::string& name) {
  try {
    files.lookAt(name);
    return true;
  } catch (const StreamError& e) {
    if (e.error != ENOENT) throw;
    return false;
  }
}

// The names of a version's pattern in a folder this user may search but
// not list: the earlier Quartermaster's newest, then the numbers one after
// another from 1 until kMostMissing in a row are missing (pruning drops
// nothing there, so the numbers leave no longer gap).
std::vector<std::string> lookedUp(Files& files, const Site& site) {
  std::vector<std::string> names;
  if (exists(files, site.earlier())) names.push_back(backupName(site.save));
  unsigned missing = 0;
  for (unsigned n = 1; n <= kHighestNumber && missing < kMostMissing; ++n) {
    if (!exists(files, site.numbered(n))) {
      ++missing;
      continue;
    }
    missing = 0;
    names.push_back(backupName(site.save) + "." + std::to_string(n));
  }
  return names;
}

}  // namespace

std::string keptProblem() {
  const char* value = std::getenv(kKeptVariable);
  if (value == nullptr) return "";
  const std::string s = value;
  if (isNumber(s)) {
    const unsigned long n = std::strtoul(value, nullptr, 10);
    if (n >= 1 && n <= kMostKept) return "";
  }
  return std::string(kKeptVariable) + " is \"" + s +
         "\", not a number from 1 to " + std::to_string(kMostKept);
}

unsigned keptCount() {
  const char* value = std::getenv(kKeptVariable);
  if (value == nullptr) return kDefaultKept;
  if (!keptProblem().empty()) return 0;
  return static_cast<unsigned>(std::strtoul(value, nullptr, 10));
}

std::string Site::in(const std::string& name) const {
  return folder.empty() ? name : folder + "/" + name;
}

std::string Site::numbered(unsigned number) const {
  return in(backupName(save) + "." + std::to_string(number));
}

std::string Site::earlier() const { return in(backupName(save)); }

Site siteOf(const Files& files, const std::string& target) {
  const size_t slash = target.rfind('/');
  if (slash == std::string::npos) return {"", target};
  std::string folder = slash == 0 ? "/" : target.substr(0, slash);
  if (folder == files.absoluteFolder()) folder.clear();
  return {folder, target.substr(slash + 1)};
}

namespace {

// A name of a version's pattern at `site` as a version, its number read
// (0, with why, for digits that are no number this program gives); false
// for a name of no such pattern.
bool asVersion(const Site& site, const std::string& name, Version& v) {
  const std::string earlier = backupName(site.save);
  const std::string prefix = earlier + ".";
  v.name = name;
  if (name == earlier) return true;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string digits = name.substr(prefix.size());
  if (!isDigits(digits)) return false;
  if (isNumber(digits))
    v.number = static_cast<unsigned>(std::strtoul(digits.c_str(), nullptr, 10));
  else
    v.why =
        "its number is none Quartermaster gives (one to nine digits, no "
        "leading 0)";
  return true;
}

}  // namespace

std::vector<Version> list(Files& files, const Site& site, unsigned saveOwner) {
  const std::string earlier = backupName(site.save);
  std::vector<std::string> names;
  try {
    names = site.folder.empty() ? files.list() : files.list(site.folder);
  } catch (const StreamError& e) {
    // A folder this user may search but not list (mode 1733).
    if (e.error != EACCES) throw;
    names = lookedUp(files, site);
  }
  std::vector<Version> all;
  for (const std::string& name : names) {
    Version v;
    if (!asVersion(site, name, v)) continue;
    v.path = site.in(v.name);
    try {
      v.status = files.lookAt(v.path);
      if (v.why.empty())
        v.why = trustProblem(v.status, saveOwner, files.user());
    } catch (const StreamError& e) {
      if (v.why.empty()) v.why = e.reason();
    }
    v.trusted = v.why.empty();
    all.push_back(v);
  }
  // Newest first; then the earlier Quartermaster's newest; then the names
  // of no number.
  auto rank = [&](const Version& v) {
    return v.number != 0 ? 2 : v.name == earlier ? 1 : 0;
  };
  std::sort(all.begin(), all.end(), [&](const Version& a, const Version& b) {
    if (rank(a) != rank(b)) return rank(a) > rank(b);
    if (a.number != b.number) return a.number > b.number;
    return a.name < b.name;
  });
  return all;
}

const Version* find(const std::vector<Version>& all, unsigned number) {
  for (const Version& v : all)
    if (v.number == number && v.trusted) return &v;
  return nullptr;
}

Outcome<std::vector<uint8_t>> read(Files& files, const Version& v,
                                   const ReadRequest& request) {
  using Read = Outcome<std::vector<uint8_t>>;
  if (!v.trusted) return Read::failure(v.why);
  try {
    StreamPtr f = files.openOwnToRead(v.path);
    // What is open is what was listed, and still what a version must be.
    const FileSystem::Status st = f->status();
    std::string why = trustProblem(st, request.saveOwner, files.user());
    if (why.empty() && !st.same(v.status))
      why = "it was replaced while it was being looked at";
    if (why.empty() && (st.size > LONG_MAX ||
                        !request.knownLength(static_cast<long>(st.size))))
      why = "it holds " + std::to_string(st.size) +
            " bytes, no known layout's length";
    if (why.empty() && st.size != request.saveLength && !request.named)
      why = "it holds " + std::to_string(st.size) + " bytes, where the save " +
            "holds " + std::to_string(request.saveLength) +
            " (name its number to take it all the same)";
    if (!why.empty()) return Read::failure(why);
    return Read::success(readAll(*f));
  } catch (const StreamError& e) {
    return Read::failure(std::string(opName(e.op)) + " failed: " + e.reason());
  }
}

bool giveOwnerAndMode(Stream& file, const FileSystem::Status& want) {
  const FileSystem::Status mine = file.status();
  if (mine.owner != want.owner || mine.group != want.group) {
    try {
      file.setOwner(want.owner, want.group);
    } catch (const StreamError& e) {
      if (e.error == EPERM) {
        // Refused by a file system that keeps owners: another owner needs
        // root. One that keeps none gives every file the same owner.
        const FileSystem::Status now = file.status();
        if (now.owner != want.owner) return false;
      } else if (!settingRefused(e.error)) {
        throw;
      }
    }
  }
  if (mine.mode != want.mode) {
    try {
      file.setMode(want.mode);
    } catch (const StreamError& e) {
      // A file system without modes: the new file has what it can hold.
      if (!settingRefused(e.error)) throw;
    }
  }
  return true;
}

namespace {

// What a version holds, compared with some bytes.
enum class Compared { Same, Differs, Unknown };

Compared compare(Files& files, const Version& v, unsigned saveOwner,
                 const std::vector<uint8_t>& bytes) {
  // Of another length it differs, unread (it may be a huge file).
  if (v.status.size != static_cast<long long>(bytes.size()))
    return Compared::Differs;
  // A read that fails tells nothing (the failure may pass).
  const Outcome<std::vector<uint8_t>> held = read(
      files, v, {saveOwner, static_cast<long>(bytes.size()), false, [](long) {
                   return true;
                 }});
  if (!held) return Compared::Unknown;
  return held.value == bytes ? Compared::Same : Compared::Differs;
}

// The newest trusted version (the highest number), or nullptr.
const Version* newestTrusted(const std::vector<Version>& all) {
  for (const Version& v : all)
    if (v.trusted && v.number != 0) return &v;
  return nullptr;
}

// A copy of the save's bytes in the new file `temp`, made there (never over
// anything), locked at once and held so until the caller lets it go (a
// second Quartermaster starting meanwhile never takes it for litter),
// given the save's owner, group and mode, synced and read back.
StreamPtr makeCopy(Files& files, const Keep& k, const std::string& temp) {
  StreamPtr copy = files.create(temp);
  try {
    if (!copy->lock()) throw StreamError{FileOp::Lock, temp, EAGAIN};
    giveOwnerAndMode(*copy, k.status);
    copy->seek(0);
    if (!k.bytes.empty()) copy->put(k.bytes.data(), k.bytes.size());
    copy->sync();
    if (readAll(*copy) != k.bytes) throw StreamError{FileOp::Read, temp, EIO};
  } catch (const StreamError&) {
    copy.reset();
    removeQuietly(files, temp);
    throw;
  }
  return copy;
}

// A new version's file (`temp`) and the first number it may take.
struct Numbering {
  const Site& site;
  const std::string& temp;
  unsigned from = 1;
};

// The file given the first free number from `n.from` on: a rename that
// replaces nothing, the next number tried for a name that is taken.
// `kept.name` is the name it took (the last tried, when it throws).
void giveNumber(Files& files, const Numbering& n, Kept& kept) {
  for (unsigned number = n.from;; ++number) {
    kept.name = n.site.numbered(number);
    try {
      files.renameNoReplace(n.temp, kept.name);
      return;
    } catch (const StreamError& e) {
      if (e.error != EEXIST || number >= kHighestNumber) throw;
    }
  }
}

}  // namespace

void keep(Files& files, const Keep& k, Kept& kept) {
  const std::vector<Version> all = list(files, k.site, k.status.owner);
  const Version* top = newestTrusted(all);
  const unsigned number = top != nullptr ? top->number + 1 : 1;
  kept.name = k.site.numbered(number);
  if (top != nullptr &&
      compare(files, *top, k.status.owner, k.bytes) == Compared::Same) {
    kept.kept = true;
    kept.name = top->path;
    return;
  }
  if (number > kHighestNumber)
    throw StreamError{FileOp::Rename, kept.name, EEXIST};
  const std::string temp = k.site.in(newFileName(backupName(k.site.save)));
  StreamPtr copy = makeCopy(files, k, temp);
  try {
    giveNumber(files, {k.site, temp, number}, kept);
  } catch (const StreamError&) {
    copy.reset();
    removeQuietly(files, temp);
    throw;
  }
  copy.reset();
  kept.made = true;
  kept.kept = true;
  syncFolder(files, k.site.folder);
}

void prune(Files& files, const Prune& p) {
  const Site& site = p.site;
  const unsigned saveOwner = p.saveOwner;
  const unsigned count = p.count;
  const std::vector<uint8_t>& save = p.save;
  if (count == 0) return;
  try {
    // Where the names can only be looked up one by one, a gap would hide
    // the versions after it: nothing is dropped there.
    if (site.folder.empty())
      files.list();
    else
      files.list(site.folder);
    const std::vector<Version> all = list(files, site, saveOwner);
    std::vector<const Version*> numbered;
    for (const Version& v : all)
      if (v.trusted && v.number != 0) numbered.push_back(&v);
    // The first version (the oldest), and the newest `count` before it.
    if (numbered.size() <= static_cast<size_t>(count) + 1) return;
    for (size_t i = count; i + 1 < numbered.size(); ++i)
      if (compare(files, *numbered[i], saveOwner, save) == Compared::Differs)
        removeQuietly(files, numbered[i]->path);
  } catch (const StreamError&) {
    // Left for the next save-back.
  }
}

std::vector<std::string> breakAliases(Files& files, const Site& site,
                                      const FileSystem::Status& save) {
  std::vector<std::string> mended;
  try {
    for (const Version& v : list(files, site, save.owner)) {
      if (v.status.type != FileSystem::Type::Regular || !v.status.same(save) ||
          (v.status.owner != save.owner && v.status.owner != files.user()))
        continue;
      // The bytes the save holds now: all that is left of that version.
      StreamPtr file = files.openOwnToRead(v.path);
      if (!file->status().same(save)) continue;
      const std::vector<uint8_t> bytes = readAll(*file);
      file.reset();
      const std::string temp = site.in(newFileName(backupName(site.save)));
      StreamPtr copy = makeCopy(files, {site, save, bytes}, temp);
      // The name is the save's own file's (looked at just now): given the
      // copy in its place, the save keeps its file under its own name.
      if (!files.lookAt(v.path).same(save)) {
        copy.reset();
        removeQuietly(files, temp);
        continue;
      }
      files.rename(temp, v.path);
      mended.push_back(v.name);
    }
    if (!mended.empty()) syncFolder(files, site.folder);
  } catch (const StreamError&) {
    // Left, untrusted, for the next start.
  }
  return mended;
}

std::string linkRefusal(Files& files, const std::string& name) {
  FileSystem::Status st;
  try {
    st = files.lookAt(name);
  } catch (const StreamError& e) {
    if (e.error == ENOENT) return "";  // gone: the caller sees it so
    throw;
  }
  if (st.type != FileSystem::Type::Link) return "";
  if (st.owner == files.user() || st.owner == 0) return "";
  return name + " is a symbolic link of user " + std::to_string(st.owner) +
         "'s, neither yours nor root's: it is not followed, since its " +
         "owner could lead it to a file of yours";
}

}  // namespace qm::versions
