#include "savefiles/versions.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "savefiles/names.h"
#include "savefiles/platform.h"

namespace qm::versions {

namespace {

bool isDigits(const std::string& s) {
  return !s.empty() && s.size() <= 9 &&
         std::all_of(s.begin(), s.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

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
  return "";
}

void removeQuietly(Files& files, const std::string& name) {
  try {
    files.remove(name);
  } catch (const StreamError&) {
    // The next start removes it.
  }
}

}  // namespace

unsigned keptCount() {
  const char* value = std::getenv(kKeptVariable);
  if (value == nullptr || !isDigits(value)) return kDefaultKept;
  const unsigned long n = std::strtoul(value, nullptr, 10);
  if (n < 1 || n > kMostKept) return kDefaultKept;
  return static_cast<unsigned>(n);
}

std::string Site::in(const std::string& name) const {
  return folder.empty() ? name : folder + "/" + name;
}

std::string Site::newest() const { return in(backupName(save)); }

std::string Site::older(unsigned number) const {
  return newest() + "." + std::to_string(number);
}

Site siteOf(const Files& files, const std::string& target) {
  const size_t slash = target.rfind('/');
  if (slash == std::string::npos) return {"", target};
  std::string folder = slash == 0 ? "/" : target.substr(0, slash);
  if (folder == files.absoluteFolder()) folder.clear();
  return {folder, target.substr(slash + 1)};
}

std::vector<Version> list(Files& files, const Site& site, unsigned saveOwner) {
  const std::string newest = backupName(site.save);
  const std::string prefix = newest + ".";
  std::vector<Version> all;
  unsigned highest = 0;
  bool hasNewest = false;
  std::vector<std::string> names;
  try {
    names = site.folder.empty() ? files.list() : files.list(site.folder);
  } catch (const StreamError& e) {
    // A folder this user may search but not list: only the newest, by its
    // name, can be found.
    if (e.error != EACCES) throw;
    try {
      files.lookAt(site.newest());
      names.push_back(newest);
    } catch (const StreamError& missing) {
      if (missing.error != ENOENT) throw;
    }
  }
  for (const std::string& name : names) {
    if (name == newest) {
      hasNewest = true;
      continue;
    }
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    if (!isDigits(digits) || digits[0] == '0') continue;
    Version v;
    v.number = static_cast<unsigned>(std::strtoul(digits.c_str(), nullptr, 10));
    v.name = name;
    highest = std::max(highest, v.number);
    all.push_back(v);
  }
  if (hasNewest) {
    Version v;
    v.number = highest + 1;
    v.name = newest;
    all.push_back(v);
  }
  for (Version& v : all) {
    v.path = site.in(v.name);
    try {
      v.status = files.lookAt(v.path);
      v.why = trustProblem(v.status, saveOwner, files.user());
    } catch (const StreamError& e) {
      v.why = e.reason();
    }
    v.trusted = v.why.empty();
  }
  std::sort(all.begin(), all.end(), [](const Version& a, const Version& b) {
    return a.number > b.number;
  });
  return all;
}

const Version* find(const std::vector<Version>& all, unsigned number) {
  for (const Version& v : all)
    if (v.number == number && v.trusted) return &v;
  return nullptr;
}

bool read(Files& files, const Version& v, unsigned saveOwner, long saveLength,
          bool named, bool (*knownLength)(long), std::vector<uint8_t>& bytes,
          std::string& why) {
  if (!v.trusted) {
    why = v.why;
    return false;
  }
  try {
    StreamPtr f = files.openOwnToRead(v.path);
    // What is open is what was listed, and still what a version must be.
    const FileSystem::Status st = f->status();
    why = trustProblem(st, saveOwner, files.user());
    if (why.empty() && !st.same(v.status))
      why = "it was replaced while it was being looked at";
    if (why.empty() &&
        (st.size > LONG_MAX || !knownLength(static_cast<long>(st.size))))
      why = "it holds " + std::to_string(st.size) +
            " bytes, no known layout's length";
    if (why.empty() && st.size != saveLength && !named)
      why = "it holds " + std::to_string(st.size) + " bytes, where the save " +
            "holds " + std::to_string(saveLength) +
            " (name its number to take it all the same)";
    if (!why.empty()) return false;
    bytes = readAll(*f);
    return true;
  } catch (const StreamError& e) {
    why = std::string(opName(e.op)) + " failed: " + e.reason();
    return false;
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

// Whether the newest version `top` (trusted) already holds what keep would
// keep: it is the save's own file (a save-back cut short after keeping it),
// or it holds the same bytes.
bool alreadyKept(Files& files, const Keep& k, const Version& top) {
  if (k.ownFile && top.status.same(k.status)) return true;
  std::vector<uint8_t> bytes;
  std::string why;
  return read(
             files, top, k.status.owner, static_cast<long>(k.bytes.size()),
             false, [](long) { return true; }, bytes, why) &&
         bytes == k.bytes;
}

// The new version under the temporary name `temp`: a second name of the
// save's own file where k.ownFile and the file system allow, otherwise a
// copy of its bytes, locked while it is written (a second Quartermaster
// starting meanwhile never takes it for litter), given the save's owner,
// group and mode, synced and read back. `made`: `temp` is there (and must
// go again if keep fails).
void makeVersionFile(Files& files, const Keep& k, const std::string& temp,
                     bool& made) {
  if (k.ownFile) {
    try {
      files.link(k.target, temp);
      made = true;
      return;
    } catch (const StreamError& e) {
      if (!platform::linkRefused(e.error)) throw;
    }
  }
  StreamPtr copy = files.create(temp);
  made = true;
  if (!copy->lock()) throw StreamError{FileOp::Lock, temp, EAGAIN};
  giveOwnerAndMode(*copy, k.status);
  copy->seek(0);
  if (!k.bytes.empty()) copy->put(k.bytes.data(), k.bytes.size());
  copy->sync();
  if (readAll(*copy) != k.bytes)
    throw StreamError{FileOp::Read, k.site.newest(), EIO};
}

// The previous newest `top` under its own number, a name nothing has, on
// the disk (the folder synced) before the new one takes its name; returns
// that name.
std::string renumberNewest(Files& files, const Site& site, const Version& top) {
  std::string older = site.older(top.number);
  bool taken = true;
  try {
    files.lookAt(older);
  } catch (const StreamError& e) {
    if (e.error != ENOENT) throw;
    taken = false;
  }
  if (taken) throw StreamError{FileOp::Rename, older, EEXIST};
  files.rename(site.newest(), older);
  syncFolder(files, site.folder);
  return older;
}

}  // namespace

Kept keep(Files& files, const Keep& k) {
  Kept result;
  const std::vector<Version> all = list(files, k.site, k.status.owner);
  const Version* top = !all.empty() &&
                               all.front().name == backupName(k.site.save) &&
                               all.front().trusted
                           ? &all.front()
                           : nullptr;
  if (top != nullptr && alreadyKept(files, k, *top)) {
    result.kept = true;
    return result;
  }
  const std::string temp = k.site.in(newFileName(backupName(k.site.save)));
  bool made = false;
  try {
    makeVersionFile(files, k, temp, made);
    if (top != nullptr) result.olderName = renumberNewest(files, k.site, *top);
    files.rename(temp, k.site.newest());
    made = false;
    syncFolder(files, k.site.folder);
  } catch (const StreamError&) {
    if (made) removeQuietly(files, temp);
    throw;
  }
  result.kept = true;
  result.made = true;
  return result;
}

void prune(Files& files, const Site& site, unsigned saveOwner, unsigned count,
           const std::vector<uint8_t>& save) {
  try {
    const std::vector<Version> all = list(files, site, saveOwner);
    unsigned seen = 0;
    for (const Version& v : all) {
      if (!v.trusted) continue;
      if (++seen <= count) continue;
      if (v.name == backupName(site.save)) continue;  // never the newest
      std::vector<uint8_t> bytes;
      std::string why;
      if (read(
              files, v, saveOwner, static_cast<long>(save.size()), false,
              [](long) { return true; }, bytes, why) &&
          bytes == save)
        continue;
      removeQuietly(files, v.path);
    }
  } catch (const StreamError&) {
    // Left for the next save-back.
  }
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
