// Buffered binary file streams. Every operation checks its result and throws
// StreamError on failure, so no caller can ignore one. A FaultHook lets a test
// make any single operation fail (or a write come up short).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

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
  Close
};

const char* opName(FileOp op);

struct StreamError {
  FileOp op;
  std::string path;  // the file's name as the user knows it
  int error;         // errno
  std::string reason() const;
};

enum class Fault { None, Fail, Short };
// Asked before every operation: the operation, the file, and how many
// operations of this kind this file has had before (opens are counted per
// name, the other operations per stream).
using FaultHook = std::function<Fault(FileOp, const std::string&, int)>;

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
  // Everything written so far reaches the disk.
  void flush();
  void sync();
  void close();
  // Size of the file in bytes (seeks to its end).
  long length();
  // The folder still holds this very file under its name: it has not been
  // deleted, or replaced by another file renamed over it. A name that is a
  // symbolic link is followed: the file it now leads to must be this one.
  bool stillNamed() const;

 private:
  friend class Files;
  Stream(Files& files, std::FILE* f, std::string name)
      : files_(files), f_(f), name_(std::move(name)) {}
  Fault ask(FileOp op);
  [[noreturn]] void fail(FileOp op, int error);

  Files& files_;
  std::FILE* f_;
  std::string name_;
  int counts_[9] = {};
};

using StreamPtr = std::unique_ptr<Stream>;

// What a name in the folder leads to, symbolic links followed: nothing at
// all, a regular file, or something else (a folder, a FIFO, a device, a
// link that leads nowhere or round in a loop).
enum class EntryKind { Missing, Regular, Other };

// Opens streams in one folder (the game's folder).
class Files {
 public:
  explicit Files(std::string folder = ".") : folder_(std::move(folder)) {}
  const std::string& folder() const { return folder_; }

  // mode: "rb" or "r+b". Throws StreamError when the file cannot be opened
  // or is not a regular file. A symbolic link is followed.
  StreamPtr open(const std::string& name, const char* mode);
  // An anonymous temporary file for reading and writing, gone once closed:
  // a file in memory (memfd), or where that is not available, an unnamed
  // file in the system's temporary folder.
  StreamPtr temporary();
  // The name under which a file is found in the folder, compared without
  // regard to case: the name itself when it exists, otherwise the one other
  // spelling found (the first in byte order when there are several), or ""
  // when there is none.
  std::string findName(const std::string& name) const;
  EntryKind kind(const std::string& name) const;

  FaultHook fault;

 private:
  friend class Stream;
  std::string path(const std::string& name) const;
  Fault ask(FileOp op, const std::string& name, int count);

  std::string folder_;
  std::map<std::string, int> opens_;
};

}  // namespace qm
