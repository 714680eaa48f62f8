/*
 * Turns the FileSystem's calls, which answer with -errno on failure, into folder operations and
 * streams that throw StreamError. Files joins a name to its folder, asks the fault hook, makes the
 * call and hands an opened descriptor to a new Stream. The Stream owns that descriptor and keeps
 * its own position, which it passes to pread and pwrite. It reaches the hook, the phase and the
 * system's calls through a reference to its Files, so the Files must outlive it. The const lookups
 * of Files do not ask the hook and return what they found instead of throwing.
 */
#include "save/stream.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "save/platform.h"

namespace qm {

// The switch has no default, so a compiler can warn when a FileOp is added without a word here; a
// value outside the enumerators gets "use". Temporary and Create share one word, so the text alone
// does not tell them apart.
const char* opName(FileOp op) {
  switch (op) {
    case FileOp::Open:
      return "open";
    case FileOp::Temporary:
      return "create";
    case FileOp::Seek:
      return "seek";
    case FileOp::Tell:
      return "tell";
    case FileOp::Read:
      return "read";
    case FileOp::Write:
      return "write";
    case FileOp::Flush:
      return "flush";
    case FileOp::Sync:
      return "sync";
    case FileOp::Close:
      return "close";
    case FileOp::Create:
      return "create";
    case FileOp::Remove:
      return "delete";
    case FileOp::Lock:
      return "lock";
    case FileOp::SyncFolder:
      return "sync of the folder";
    case FileOp::List:
      return "list";
    case FileOp::Status:
      return "status";
    case FileOp::Owner:
      return "change of owner";
    case FileOp::Mode:
      return "change of mode";
    case FileOp::Rename:
      return "rename";
    case FileOp::Link:
      return "link";
  }
  return "use";
}

std::string StreamError::reason() const {
  if (error == 0) return "unexpected end of file";
  return systemErrorText(error);
}

// ---- The system's calls ----

// Without an exchanging rename the save-back renames (and says so in its
// documentation: a file renamed over the save in the gap is lost).
int FileSystem::exchange(const std::string&, const std::string&) {
  // Files::exchange takes this answer as a swap that is not offered and returns false instead of
  // throwing.
  return -ENOSYS;
}

LockHolder FileSystem::lockHolder(int) { return LockHolder::Quartermaster; }

// Without it, Files::renameNoReplace links.
int FileSystem::renameNoReplace(const std::string&, const std::string&) {
  return -ENOSYS;
}

// ---- Files ----

Fault Files::ask(FileOp op, const std::string& name, long offset, long length) {
  // Operation refers to the name and does not copy it, so a hook that wants to keep the name after
  // it returns must make its own copy.
  return fault ? fault(Operation{op, name, phase_, offset, length})
               : Fault::None;
}

std::string Files::path(const std::string& name) const {
  if (absoluteName(name)) return name;
  return folder_ + "/" + name;
}

// The lookup and the listing are both needed: the lookup tells whether the system finds the name,
// the listing how it is spelt. On a file system that minds case the lookup can fail while the
// listing still gives another spelling, which is then returned.
std::string Files::findName(const std::string& name) const {
  FileSystem::Status st;
  const bool found = fs_.lookAt(path(name), false, st) == 0;
  std::vector<std::string> names;
  fs_.list(folder_, names);  // a folder that cannot be listed has no other
  // A file found under the name may be spelt otherwise on disk (Windows
  // finds GAME.SV0 as game.sv0): the spelling the listing gives.
  const std::string listed = findName(name, names);
  // Found but not listed happens when the folder cannot be listed, or when the name is absolute,
  // since a listing holds bare names. The name as given is then the answer.
  return found && listed.empty() ? name : listed;
}

// An exact match wins wherever it stands in the list, so other spellings are only collected until
// one turns up. For GAME.SV0 among game.sv0 and Game.sv0 the answer is Game.sv0, because G sorts
// before g in byte order.
std::string Files::findName(const std::string& name,
                            const std::vector<std::string>& names) const {
  std::vector<std::string> found;
  for (const std::string& n : names) {
    if (n == name) return name;
    if (strcasecmp(n.c_str(), name.c_str()) == 0) found.push_back(n);
  }
  if (found.empty()) return "";
  return *std::min_element(found.begin(), found.end());
}

int Files::folderError() const {
  FileSystem::Status st;
  // The added "/." makes the system search the folder, and pass through a folder that is itself a
  // symbolic link, although this lookup follows none. A folder that may be listed but not searched
  // therefore fails here, before the listing is tried.
  if (const int r = fs_.lookAt(folder_ + "/.", false, st); r != 0) return -r;
  std::vector<std::string> names;
  return -fs_.list(folder_, names);
}

int Files::lookError(const std::string& name) const {
  FileSystem::Status st;
  const int r = fs_.lookAt(path(name), false, st);
  return r == -ENOENT ? 0 : -r;
}

std::string Files::absoluteFolder() const {
  std::string absolute;
  return fs_.resolve(folder_, absolute) == 0 ? absolute : folder_;
}

// Looks twice: at the name itself, then through any link. A first look that fails for whatever
// reason gives Missing (lookError tells the reasons apart); a first that succeeds and a second
// that fails means a link that cannot be followed to its end, so Other.
EntryKind Files::kind(const std::string& name) const {
  FileSystem::Status st;
  if (name.empty() || fs_.lookAt(path(name), false, st) != 0)
    return EntryKind::Missing;
  if (fs_.lookAt(path(name), true, st) != 0) return EntryKind::Other;
  return st.type == FileSystem::Type::Regular ? EntryKind::Regular
                                              : EntryKind::Other;
}

int Files::look(const std::string& name, FileSystem::Type& type) const {
  FileSystem::Status st;
  if (const int r = fs_.lookAt(path(name), true, st); r != 0) return -r;
  type = st.type;
  return 0;
}

int Files::unusable() const {
  FileSystem::Status st;
  if (const int r = fs_.lookAt(folder_, true, st); r != 0) return -r;
  // The type is tested before the permissions, because a regular file that may be read and
  // executed could pass the permission test too.
  if (st.type != FileSystem::Type::Folder) return ENOTDIR;
  return -fs_.mayList(folder_);
}

StreamPtr Files::open(const std::string& name, const char* mode) {
  const bool update = std::strchr(mode, '+') != nullptr;
  // call throws on a negative result, so the Stream below is only made with a descriptor that was
  // really opened, and from then on it alone closes it.
  const int fd = call(FileOp::Open, name, [&] {
    return fs_.open(path(name),
                    update ? FileSystem::Mode::Update : FileSystem::Mode::Read);
  });
  return StreamPtr(new Stream(*this, fd, name));
}

StreamPtr Files::openOwn(const std::string& name) {
  const int fd = call(FileOp::Open, name, [&] {
    return fs_.open(path(name), FileSystem::Mode::UpdateOwn);
  });
  return StreamPtr(new Stream(*this, fd, name));
}

StreamPtr Files::openOwnToRead(const std::string& name) {
  const int fd = call(FileOp::Open, name, [&] {
    return fs_.open(path(name), FileSystem::Mode::ReadOwn);
  });
  return StreamPtr(new Stream(*this, fd, name));
}

StreamPtr Files::create(const std::string& name) {
  const int fd = call(FileOp::Create, name, [&] {
    return fs_.open(path(name), FileSystem::Mode::CreateNew);
  });
  return StreamPtr(new Stream(*this, fd, name));
}

StreamPtr Files::temporary() {
  // A label for the hook and for error messages, not a path: the file has no name in the folder,
  // so stillNamed means nothing for this stream.
  const char* name = "the working copy";
  const int fd = call(FileOp::Temporary, name, [&] { return fs_.temporary(); });
  return StreamPtr(new Stream(*this, fd, name));
}

void Files::remove(const std::string& name) {
  call(FileOp::Remove, name, [&] { return fs_.remove(path(name)); });
}

// Streams already open on the file keep their old name until Stream::rename is called on them.
// Errors and the hook are given the name `from`.
void Files::rename(const std::string& from, const std::string& to) {
  call(FileOp::Rename, from, [&] { return fs_.rename(path(from), path(to)); });
}

// Does not go through call, because some of the failures here are an answer (false) and not an
// error. A failure the hook asks for is thrown even if its errno is one of those.
bool Files::exchange(const std::string& a, const std::string& b) {
  if (const Fault f = ask(FileOp::Rename, a); f != Fault::None)
    throw StreamError{FileOp::Rename, a, f.errorNumber()};
  const int rc = fs_.exchange(path(a), path(b));
  if (rc == 0) return true;
  // No such call, or a file system that does not swap (FAT, some network
  // ones): the caller renames instead.
  if (rc == -ENOSYS || rc == -EINVAL || rc == -EOPNOTSUPP || rc == -ENOTSUP)
    return false;
  throw StreamError{FileOp::Rename, a, -rc};
}

// Tries three ways in turn: the system's own rename, then link and remove, then a look followed by
// a plain rename. Each is tried only when the one before is not supported, while a real failure
// throws at once. When the name is taken the error carries `to`, the name in the way.
void Files::renameNoReplace(const std::string& from, const std::string& to) {
  if (const Fault f = ask(FileOp::Rename, from); f != Fault::None)
    throw StreamError{FileOp::Rename, from, f.errorNumber()};
  int rc = fs_.renameNoReplace(path(from), path(to));
  if (rc == -EEXIST) throw StreamError{FileOp::Rename, to, EEXIST};
  if (rc == 0) return;
  if (rc != -ENOSYS && rc != -EINVAL && rc != -EOPNOTSUPP && rc != -ENOTSUP)
    throw StreamError{FileOp::Rename, from, -rc};
  // A second name never replaces anything either.
  rc = fs_.link(path(from), path(to));
  if (rc == -EEXIST) throw StreamError{FileOp::Rename, to, EEXIST};
  if (rc == 0) {
    // Should the first name stay, it is a new file's name, which the next
    // start removes.
    (void)fs_.remove(path(from));
    return;
  }
  if (!platform::linkRefused(-rc)) throw StreamError{FileOp::Link, from, -rc};
  FileSystem::Status st;
  // Links are not followed, so a link that leads nowhere still counts as a name that is taken.
  // Only -ENOENT lets the rename go on: after any other failure it is unknown whether something
  // would be replaced.
  rc = fs_.lookAt(path(to), false, st);
  if (rc == 0) throw StreamError{FileOp::Rename, to, EEXIST};
  if (rc != -ENOENT) throw StreamError{FileOp::Status, to, -rc};
  // This asks the hook about the rename a second time, so a hook that counts operations sees two
  // on this path.
  rename(from, to);
}

void Files::link(const std::string& existing, const std::string& name) {
  call(FileOp::Link, existing,
       [&] { return fs_.link(path(existing), path(name)); });
}

FileSystem::Status Files::lookAt(const std::string& name) {
  FileSystem::Status st;
  call(FileOp::Status, name, [&] { return fs_.lookAt(path(name), false, st); });
  return st;
}

std::string Files::resolve(const std::string& name) {
  std::string target;
  call(FileOp::Status, name, [&] { return fs_.resolve(path(name), target); });
  return target;
}

void Files::syncFolder() { syncFolder(folder_); }

// The folder's name goes to the system as given, not through path(): a relative one is taken from
// the working directory, not from folder_. The same holds for list below.
void Files::syncFolder(const std::string& folder) {
  call(FileOp::SyncFolder, folder, [&] { return fs_.syncFolder(folder); });
}

std::vector<std::string> Files::list() { return list(folder_); }

std::vector<std::string> Files::list(const std::string& folder) {
  std::vector<std::string> names;
  call(FileOp::List, folder, [&] { return fs_.list(folder, names); });
  std::sort(names.begin(), names.end());
  return names;
}

// ---- Stream ----

Stream::~Stream() {
  // A destructor must not throw, so the result is dropped and the hook is not asked; a caller who
  // needs to know whether closing worked calls close(). After close() fd_ is -1 and nothing is
  // closed twice.
  if (fd_ >= 0) files_.fs_.close(fd_);
}

Fault Stream::ask(FileOp op, long offset, long length) {
  return files_.ask(op, name_, offset, length);
}

void Stream::fail(FileOp op, int error) { throw StreamError{op, name_, error}; }

// Only pos_ changes; the descriptor's own offset is never moved. With a file of 100 bytes,
// seek(-4, SEEK_END) sets pos_ to 96. A position past the end is accepted, one before the start
// fails with EINVAL, and on failure pos_ stays as it was.
void Stream::seek(long offset, int whence) {
  long base = 0;
  if (whence == SEEK_CUR) base = pos_;
  int error = 0;
  if (whence == SEEK_END) {
    base = files_.fs_.size(fd_);
    // Kept until the hook has been asked, so that the hook sees the seek even when the size could
    // not be read.
    if (base < 0) error = static_cast<int>(-base);
  }
  // The hook is told where the seek goes.
  if (ask(FileOp::Seek, error == 0 ? base + offset : offset) != Fault::None)
    fail(FileOp::Seek, EIO);
  if (error != 0) fail(FileOp::Seek, error);
  if (base + offset < 0) fail(FileOp::Seek, EINVAL);
  pos_ = base + offset;
}

long Stream::tell() {
  if (const Fault f = ask(FileOp::Tell, pos_); f != Fault::None)
    fail(FileOp::Tell, f.errorNumber());
  return pos_;
}

uint8_t Stream::get() {
  uint8_t b;
  get(&b, 1);
  return b;
}

// Reads exactly n bytes or throws. pread may give fewer than asked, so the loop goes on from what
// is done. pos_ moves only once all the bytes are there; after a failure it is unchanged, though
// part of the buffer may have been filled.
void Stream::get(void* buffer, size_t n) {
  const Fault f = ask(FileOp::Read, pos_, static_cast<long>(n));
  if (f.kind == Fault::Kind::Fail) fail(FileOp::Read, f.errorNumber());
  if (f.kind == Fault::Kind::Short) fail(FileOp::Read, 0);
  size_t done = 0;
  while (done < n) {
    const long got = files_.fs_.pread(fd_, static_cast<uint8_t*>(buffer) + done,
                                      n - done, pos_ + static_cast<long>(done));
    if (got == -EINTR) continue;
    if (got < 0) fail(FileOp::Read, static_cast<int>(-got));
    // Error 0 marks the end of the file, which reason() puts into words.
    if (got == 0) fail(FileOp::Read, 0);
    done += static_cast<size_t>(got);
  }
  pos_ += static_cast<long>(n);
}

void Stream::put(uint8_t b) { put(&b, 1); }

// Writes all n bytes or throws. After a failure pos_ is unchanged, but some of the bytes may
// already be in the file.
void Stream::put(const void* buffer, size_t n) {
  const Fault f = ask(FileOp::Write, pos_, static_cast<long>(n));
  if (f.kind == Fault::Kind::Fail) fail(FileOp::Write, f.errorNumber());
  size_t wanted = n;
  // The part that still gets written before the simulated full disk. With n = 8 at offset 96,
  // shortAt for byte 100 gives kept = 4, so bytes 96 to 99 are written; kept = -1 gives half, also
  // 4. A kept above n is cut to n, and the write still fails with ENOSPC below.
  if (f.kind == Fault::Kind::Short)
    wanted = f.kept < 0
                 ? n / 2
                 : std::min(n, static_cast<size_t>(std::max(0L, f.kept)));
  size_t done = 0;
  while (done < wanted) {
    const long put =
        files_.fs_.pwrite(fd_, static_cast<const uint8_t*>(buffer) + done,
                          wanted - done, pos_ + static_cast<long>(done));
    if (put == -EINTR) continue;
    if (put < 0) fail(FileOp::Write, static_cast<int>(-put));
    // A write that takes nothing and gives no error would otherwise keep this loop running for
    // ever.
    if (put == 0) fail(FileOp::Write, EIO);
    done += static_cast<size_t>(put);
  }
  if (f.kind == Fault::Kind::Short) fail(FileOp::Write, ENOSPC);
  pos_ += static_cast<long>(n);
}

void Stream::flush() {
  if (const Fault f = ask(FileOp::Flush); f != Fault::None)
    fail(FileOp::Flush, f.errorNumber());
}

void Stream::sync() {
  if (const Fault f = ask(FileOp::Sync); f != Fault::None)
    fail(FileOp::Sync, f.errorNumber());
  if (const int rc = files_.fs_.sync(fd_); rc < 0) fail(FileOp::Sync, -rc);
}

bool Stream::lock() {
  if (const Fault f = ask(FileOp::Lock); f != Fault::None)
    fail(FileOp::Lock, f.errorNumber());
  const int rc = files_.fs_.lock(fd_);
  // Only -EAGAIN means that another holds the lock; other failures throw, so false is never a
  // hidden error.
  if (rc == -EAGAIN) return false;
  if (rc < 0) fail(FileOp::Lock, -rc);
  return true;
}

LockHolder Stream::lockHolder() { return files_.fs_.lockHolder(fd_); }

Stream::Locking Stream::lockSave() {
  if (lock()) return Locking::Taken;
  // Asked only after the refusal, since lockHolder describes the lock that stood in the way.
  switch (lockHolder()) {
    case LockHolder::Reader:
      return Locking::Reader;
    case LockHolder::Program:
      return Locking::Program;
    case LockHolder::Quartermaster:
      break;
  }
  return Locking::Quartermaster;
}

void Stream::close() {
  const int fd = fd_;
  // Cleared before anything can throw, so the destructor does not close the same number again,
  // which by then may belong to another file. A failure from the hook is thrown only after the
  // real close, so no descriptor leaks.
  fd_ = -1;
  const bool failed = ask(FileOp::Close) != Fault::None;
  const int rc = files_.fs_.close(fd);
  if (failed) fail(FileOp::Close, EIO);
  if (rc < 0) fail(FileOp::Close, -rc);
}

bool Stream::stillNamed() const { return named(name_); }

bool Stream::named(const std::string& name) const {
  return fd_ >= 0 && files_.fs_.named(fd_, files_.path(name));
}

FileSystem::Status Stream::status() {
  if (const Fault f = ask(FileOp::Status); f != Fault::None)
    fail(FileOp::Status, f.errorNumber());
  FileSystem::Status st;
  if (const int rc = files_.fs_.status(fd_, st); rc < 0)
    fail(FileOp::Status, -rc);
  return st;
}

void Stream::setOwner(unsigned owner, unsigned group) {
  if (const Fault f = ask(FileOp::Owner); f != Fault::None)
    fail(FileOp::Owner, f.errorNumber());
  if (const int rc = files_.fs_.setOwner(fd_, owner, group); rc < 0)
    fail(FileOp::Owner, -rc);
}

void Stream::setMode(unsigned mode) {
  if (const Fault f = ask(FileOp::Mode); f != Fault::None)
    fail(FileOp::Mode, f.errorNumber());
  if (const int rc = files_.fs_.setMode(fd_, mode); rc < 0)
    fail(FileOp::Mode, -rc);
}

// Leaves the stream at the end of the file, so a caller that goes on reading or writing must seek
// first. The hook is asked twice, for the seek and for the tell.
long Stream::length() {
  seek(0, SEEK_END);
  return tell();
}

}  // namespace qm
