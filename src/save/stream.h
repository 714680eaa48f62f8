// Binary file streams over the system's file calls. Every operation checks
// its result and throws StreamError on failure, so no caller can ignore one.
// Two seams serve the tests: a FaultHook, told what each operation is about
// to do (which file, what the program is doing, which bytes), can make it
// fail or a write come up short; and the calls themselves go through a
// FileSystem, which a test may replace with a simulated one.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qm {

enum class FileOp {
  Open,
  Temporary,
  Seek,
  Tell,
  Read,
  Write,
  Flush,
  Sync,
  Close,
  Create,      // a new file in the folder (the save's new version)
  Remove,      // a file's name taken out of the folder
  Lock,        // the advisory lock on a save
  SyncFolder,  // the folder's own entries reach the disk
  List,        // the names in the folder
  Status,      // what kind of file, its owner, mode, links and size
  Owner,       // a file's owner and group set
  Mode,        // a file's permission bits set
  Rename,      // a file renamed over another name, in one step
  Link         // a second name for a file
};

const char* opName(FileOp op);

struct StreamError {
  FileOp op;
  std::string path;  // the file's name as the user knows it
  int error;         // errno; 0 for a read that met the end of the file
  std::string reason() const;
};

// What the program is doing when it asks for an operation, for the fault
// hook; the program says so through Files::enter and PhaseScope.
enum class Phase {
  Listing,     // looking at the slots for the menu
  Opening,     // opening the chosen save and making its working copy
  Editing,     // the roster and the editors
  Reading,     // the save-back reads the working copy
  Check,       // is the save still as it was opened?
  Prepare,     // the new file beside the save: made, its owner and mode
  Backup,      // the save's bytes as they are kept as its backup
  Write,       // the new file (or, on the user's word, the save) written
  Sync,        // ... and made to reach the disk
  ReadBack,    // ... and read back from the disk
  Replace,     // the new file renamed over the save
  FolderSync,  // the folder's entries made to reach the disk
  Restore,     // after a write in place failed, the old bytes put back
  Report,      // what the save on disk holds, read back for the report
  Tidy,        // at start: new files left by a save-back cut short
  Closing      // the program ends: its files are closed
};

// One operation, as the fault hook is told of it. A read or a write covers
// the bytes [offset, offset + length) of the file; a seek goes to offset,
// a tell finds the stream at offset.
struct Operation {
  FileOp op;
  const std::string& file;
  Phase phase;
  long offset = 0;
  long length = 0;
  bool covers(long byte) const {
    return length > 0 && byte >= offset && byte < offset + length;
  }
};

// What a fault hook makes of an operation: nothing, a failure (EIO, or the
// errno it names), or for
// a write, a full disk after `kept` of its bytes have reached the file (for
// a read: the end of the file met).
struct Fault {
  enum class Kind { None, Fail, Short };
  Kind kind = Kind::None;
  long kept = -1;  // for Short: bytes of the write that get written; -1: half
  int error = 0;   // for Fail: the errno it fails with; 0: EIO
  static const Fault None;
  static const Fault Fail;
  static const Fault Short;
  // A failure with the system's reason `error` (EPERM, EINVAL, EACCES...).
  static Fault failWith(int error) { return {Kind::Fail, -1, error}; }
  int errorNumber() const { return error != 0 ? error : EIO; }
  // A full disk at byte `byte` of the file, for a write that covers it: the
  // bytes before it are written.
  static Fault shortAt(const Operation& o, long byte) {
    return {Kind::Short, byte - o.offset};
  }
  bool operator==(const Fault&) const = default;
};
inline const Fault Fault::None{Fault::Kind::None, -1, 0};
inline const Fault Fault::Fail{Fault::Kind::Fail, -1, 0};
inline const Fault Fault::Short{Fault::Kind::Short, -1, 0};

using FaultHook = std::function<Fault(const Operation&)>;

// Who holds a lock on a save that this program could not take: another
// Quartermaster (its lock: exclusive, on the whole file, of the open file),
// another program (any other write lock), or a program that only reads
// (a read lock, which no Quartermaster takes: the save is opened without a
// lock of its own then, since the save-back's checks keep the edits safe).
enum class LockHolder { Quartermaster, Program, Reader };

// The system's file calls, as the streams use them. Each returns what the
// call returns (a descriptor, a count, 0) or -errno on failure.
class FileSystem {
 public:
  // Read, Update: an existing regular file, a symbolic link followed.
  // CreateNew: a new file for reading and writing, never one already there
  // and never through a link, readable and writable by its owner only.
  // UpdateOwn: like Update, but a symbolic link is never followed.
  // ReadOwn: like Read, but a symbolic link is never followed.
  enum class Mode { Read, Update, CreateNew, UpdateOwn, ReadOwn };
  // What a file is; a symbolic link only when a name is looked at without
  // following it.
  enum class Type { Regular, Folder, Link, Other };
  // What the system tells of a file (fstat, stat, lstat).
  struct Status {
    Type type = Type::Other;
    unsigned mode = 0;               // its permission bits, 07777
    unsigned owner = 0;              // its user
    unsigned group = 0;              // its group
    unsigned long links = 0;         // how many names it has
    long long size = 0;              // (a long is 32 bits on Windows)
    uint64_t device = 0, inode = 0;  // which file it is
    long long modified = 0;  // when its bytes were last written (seconds)
    bool same(const Status& o) const {
      return device == o.device && inode == o.inode;
    }
  };
  virtual ~FileSystem() = default;
  // A regular file (a link is followed but by UpdateOwn), or -EINVAL for
  // anything else.
  virtual int open(const std::string& path, Mode mode) = 0;
  // An anonymous file for reading and writing, gone once closed.
  virtual int temporary() = 0;
  virtual long pread(int fd, void* buffer, size_t n, long at) = 0;
  virtual long pwrite(int fd, const void* buffer, size_t n, long at) = 0;
  virtual long size(int fd) = 0;
  // Everything written reaches the disk, and later reads come from the
  // disk, not from what the system still keeps in memory.
  virtual int sync(int fd) = 0;
  // An exclusive advisory lock, held as long as the descriptor is open;
  // -EAGAIN when another open of the file holds it.
  virtual int lock(int fd) = 0;
  // After lock refused: who holds the lock that stands in the way, as far
  // as the system can tell (a Quartermaster where it cannot).
  virtual LockHolder lockHolder(int fd);
  virtual int close(int fd) = 0;
  virtual int remove(const std::string& path) = 0;
  virtual int syncFolder(const std::string& folder) = 0;
  virtual int list(const std::string& folder,
                   std::vector<std::string>& names) = 0;
  // The name (links followed) leads to the very file held open as fd.
  virtual bool named(int fd, const std::string& path) = 0;

  // What the save-back's atomic replace needs.
  virtual int status(int fd, Status& st) = 0;  // fstat
  // What a name leads to (stat), or with followLinks false, what the name
  // itself is (lstat): 0 and its status, or -errno.
  virtual int lookAt(const std::string& path, bool followLinks, Status& st) = 0;
  virtual int setOwner(int fd, unsigned owner, unsigned group) = 0;
  virtual int setMode(int fd, unsigned mode) = 0;
  // `from` takes the place of `to` in one step (rename).
  virtual int rename(const std::string& from, const std::string& to) = 0;
  // The two names swap their files in one step (renameat2 with
  // RENAME_EXCHANGE); -ENOSYS where the system has no such call, -EINVAL
  // (and the like) where the file system refuses it.
  virtual int exchange(const std::string& a, const std::string& b);
  // `from` takes the name `to` in one step, only where nothing has that
  // name (renameat2 with RENAME_NOREPLACE): -EEXIST where something has;
  // -ENOSYS where the system has no such call, -EINVAL (and the like)
  // where the file system refuses it.
  virtual int renameNoReplace(const std::string& from, const std::string& to);
  // `name` becomes a second name of the file `existing` (never a link to
  // it); -EPERM, -EXDEV or -EMLINK where the file system refuses.
  virtual int link(const std::string& existing, const std::string& name) = 0;
  // The file a name leads to, every symbolic link followed: its absolute
  // name (realpath).
  virtual int resolve(const std::string& path, std::string& target) = 0;
  virtual unsigned user() = 0;  // the effective user (geteuid)
  // This process may list the folder's names and search it: 0 or -errno.
  // (This looks at the real folder unless a simulated file system
  // overrides it.)
  virtual int mayList(const std::string& folder);
};

// The real one: POSIX calls (stream.cpp), or Windows' (stream_windows.cpp).
FileSystem& systemFiles();
// Whether a name is absolute on this system ('/...'; on Windows also
// 'C:/...', 'C:\...' and '\\server\...'), so used as it is.
bool absoluteName(const std::string& name);
// The system's words for an errno (strerror, and on Windows the words for
// the failures its own errors are made into).
std::string systemErrorText(int error);

class Files;

class Stream {
 public:
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  const std::string& name() const { return name_; }
  void seek(long offset, int whence = SEEK_SET);
  long tell();
  uint8_t get();
  void get(void* buffer, size_t n);
  void put(uint8_t b);
  void put(const void* buffer, size_t n);
  // Everything written so far is in the file (the stream keeps no buffer
  // of its own, so this only checks).
  void flush();
  // Everything written so far reaches the disk; later reads come from it.
  void sync();
  void close();
  // Size of the file in bytes (seeks to its end).
  long length();
  // Takes the exclusive advisory lock on the file, held until the stream
  // is closed. False when another holds a lock on it (lockHolder says who).
  bool lock();
  LockHolder lockHolder();
  // The lock on a save opened to be changed: taken, or refused by a read
  // lock only (the save goes on without it: Reader), or refused (the
  // holder).
  enum class Locking { Taken, Reader, Quartermaster, Program };
  Locking lockSave();
  // The folder still holds this very file under its name: it has not been
  // deleted, or replaced by another file renamed over it. A name that is a
  // symbolic link is followed: the file it now leads to must be this one.
  bool stillNamed() const;
  // The same, for another name of the file (an absolute one, or one in
  // the folder).
  bool named(const std::string& name) const;
  // The file was renamed: from now on it goes by `name`.
  void rename(const std::string& name) { name_ = name; }
  FileSystem::Status status();
  void setOwner(unsigned owner, unsigned group);
  void setMode(unsigned mode);

 private:
  friend class Files;
  Stream(Files& files, int fd, std::string name)
      : files_(files), fd_(fd), name_(std::move(name)) {}
  Fault ask(FileOp op, long offset = 0, long length = 0);
  [[noreturn]] void fail(FileOp op, int error);

  Files& files_;
  int fd_;
  long pos_ = 0;
  std::string name_;
};

using StreamPtr = std::unique_ptr<Stream>;

// What a name in the folder leads to, symbolic links followed: nothing at
// all, a regular file, or something else (a folder, a FIFO, a device, a
// link that leads nowhere or round in a loop).
enum class EntryKind { Missing, Regular, Other };

// Opens streams in one folder (the game's folder).
class Files {
 public:
  explicit Files(std::string folder = ".", FileSystem& fs = systemFiles())
      : folder_(std::move(folder)), fs_(fs) {}
  const std::string& folder() const { return folder_; }
  // The user this program runs as.
  unsigned user() const { return fs_.user(); }

  // Every name below is a name in the folder, or an absolute one
  // (absoluteName), used as it is.
  //
  // mode: "rb" or "r+b". Throws StreamError when the file cannot be opened
  // or is not a regular file. A symbolic link is followed.
  StreamPtr open(const std::string& name, const char* mode);
  // A regular file of the folder opened for update without following a
  // link; fails for anything else.
  StreamPtr openOwn(const std::string& name);
  // A regular file opened for reading without following a link; fails for
  // anything else.
  StreamPtr openOwnToRead(const std::string& name);
  // A new file, for reading and writing, readable and writable only by its
  // owner; fails when the name is taken (a link too: it is never followed).
  StreamPtr create(const std::string& name);
  // An anonymous temporary file for reading and writing, gone once closed:
  // a file in memory (memfd), so that a full disk cannot refuse a write
  // into it, or where that is not available, an unnamed file in the
  // system's temporary folder.
  StreamPtr temporary();
  void remove(const std::string& name);
  // `from` renamed over `to`, in one step.
  void rename(const std::string& from, const std::string& to);
  // The two names swap their files in one step; false, doing nothing,
  // where the system or the file system cannot (the caller renames then).
  bool exchange(const std::string& a, const std::string& b);
  // `from` given the name `to`, never replacing anything there: a
  // StreamError with EEXIST when something has that name. Where the system
  // has no such rename, a second name (link, which never replaces either)
  // and the first removed; where the file system has neither (FAT through
  // FUSE), `to` looked at and `from` renamed: a name made in that instant
  // by another program of the same user (such a file system has no other
  // owners) would be replaced.
  void renameNoReplace(const std::string& from, const std::string& to);
  // `name` made a second name of the file `existing`.
  void link(const std::string& existing, const std::string& name);
  // What the name itself is (a link not followed).
  FileSystem::Status lookAt(const std::string& name);
  // The absolute name of the file a name leads to, links followed.
  std::string resolve(const std::string& name);
  // The folder's entries (files made or removed) reach the disk; with a
  // folder's name, that folder's.
  void syncFolder();
  void syncFolder(const std::string& folder);
  // The names in the folder, sorted; with a folder's name, that folder's.
  std::vector<std::string> list();
  std::vector<std::string> list(const std::string& folder);
  // The name under which a file is found in the folder, compared without
  // regard to case: the name itself when it exists as spelt, otherwise the
  // one other spelling found (the first in byte order when there are
  // several), or "" when there is none.
  std::string findName(const std::string& name) const;
  // The same, from the folder's names as listed once by the caller.
  std::string findName(const std::string& name,
                       const std::vector<std::string>& names) const;
  EntryKind kind(const std::string& name) const;
  // Why the folder cannot be searched or listed, as an errno, or 0.
  int folderError() const;
  // Why a name in the folder cannot be looked at, as an errno; 0 when it
  // can, or when nothing has that name.
  int lookError(const std::string& name) const;
  // The folder's absolute name (as given when it cannot be resolved).
  std::string absoluteFolder() const;
  // What a name in the folder leads to, links followed: 0 and its type, or
  // the errno of looking it up.
  int look(const std::string& name, FileSystem::Type& type) const;
  // Why the folder cannot be the game's folder, as an errno, or 0: it must
  // be a folder (a link to one is followed) whose names this process may
  // list and search.
  int unusable() const;

  // The system's name for a name of the folder (an absolute one as it is).
  std::string path(const std::string& name) const;

  FaultHook fault;

  // The step the program is in, as the fault hook is told it.
  Phase phase() const { return phase_; }
  // The program goes on to step `p` and stays there until it says another:
  // a step that hands over to the next, as the save-back's do one after
  // another, and the opening of a save, which ends in Editing or, refused,
  // back at Listing. The operations that tidy up after a step (the new file
  // dropped, the versions pruned, the report's read back) are told as the
  // step where the run stopped, so that a test can fail them there.
  void enter(Phase p) { phase_ = p; }

 private:
  friend class Stream;
  Fault ask(FileOp op, const std::string& name, long offset = 0,
            long length = 0);
  // The hook asked about op on name first; then the system's call, whose
  // -errno is thrown as a StreamError. Its result otherwise.
  template <typename Call>
  int call(FileOp op, const std::string& name, Call system) {
    if (const Fault f = ask(op, name); f != Fault::None)
      throw StreamError{op, name, f.errorNumber()};
    const int rc = system();
    if (rc < 0) throw StreamError{op, name, -rc};
    return rc;
  }

  std::string folder_;
  FileSystem& fs_;
  Phase phase_ = Phase::Listing;
};

// A step after which the program is back in the step it was in, whichever
// return or exception leaves the scope: `p` for the scope's life, then the
// phase before it.
class PhaseScope {
 public:
  PhaseScope(Files& files, Phase p) : files_(files), before_(files.phase()) {
    files.enter(p);
  }
  ~PhaseScope() { files_.enter(before_); }
  PhaseScope(const PhaseScope&) = delete;
  PhaseScope& operator=(const PhaseScope&) = delete;

 private:
  Files& files_;
  Phase before_;
};

}  // namespace qm
