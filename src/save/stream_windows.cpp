// The file-system seam on Windows: the same FileSystem as the POSIX one
// (save/stream.h), on the Windows calls.
//
// - Names are UTF-8 in the program and UTF-16 for Windows; '/' and '\' both
//   separate folders, and a name too long for the old limit of 260 is
//   handed over as \\?\ and its absolute form.
// - Every handle of ours lets others read, write and delete (rename) the
//   file, so that our own open save never stands in the way of the rename
//   that replaces it. A file another program holds open without letting it
//   be deleted (the game) cannot be replaced: that fails with EBUSY, whose
//   words say so.
// - The lock is LockFileEx on one byte far beyond any save's end, so that it
//   keeps other Quartermasters out as the POSIX advisory lock does and never
//   stands in the way of the game reading or writing the save.
// - A version is a copy, never a second name of the save's file, given its
//   number with MoveFileExW(MOVEFILE_WRITE_THROUGH), which replaces nothing.
// - The replace is MoveFileExW(MOVEFILE_REPLACE_EXISTING |
//   MOVEFILE_WRITE_THROUGH): one rename on the volume, which returns once
//   the rename is on the disk. ReplaceFileW was not used: it moves the old
//   file aside under a backup name and the new one in, in steps, and one
//   of its failures leaves no file under the save's name. Where the old
//   save is still open (our own handle, even one that allows deleting) the
//   rename is made with POSIX semantics (FileRenameInfoEx, Windows 10 1709
//   and later), which replaces a file that is open.
// - Windows has no sync of a folder: syncFolder says EINVAL, which the
//   save-back takes as a file system that cannot (the rename's write-through
//   stands in). FlushFileBuffers syncs a file; its pages stay in the cache,
//   so the read-back reads them there.
// - Windows has no owners and permission bits in the POSIX sense: every
//   file is the user's own (owner 0, user 0), its mode 0666, or 0444 with
//   the read-only attribute, which setMode sets and clears.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "save/stream.h"
#include "text/utf16_windows.h"

namespace qm {

namespace {

// The name as Windows takes it: backslashes, and past the old limit of
// MAX_PATH the absolute name behind \\?\.
std::wstring systemName(const std::string& name) {
  std::wstring w = wide(name);
  std::replace(w.begin(), w.end(), L'/', L'\\');
  if (w.size() < MAX_PATH - 12 || w.rfind(L"\\\\?\\", 0) == 0) return w;
  const DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
  if (n == 0) return w;
  std::wstring full(n, L'\0');
  const DWORD got = GetFullPathNameW(w.c_str(), n, full.data(), nullptr);
  full.resize(got);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The errno a Windows error stands for, as the program's messages and
// decisions know them.
int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_TOO_MANY_LINKS:
      return EMLINK;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
    case ERROR_CALL_NOT_IMPLEMENTED:
      return EOPNOTSUPP;
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    default:
      return EIO;
  }
}

int lastError() { return -errnoOf(GetLastError()); }

constexpr DWORD kShareAll =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Windows 10's rename with POSIX semantics (winbase.h and minwinbase.h
// have them only for a later _WIN32_WINNT than the program needs).
constexpr DWORD kRenameReplaceIfExists = 0x1, kRenamePosixSemantics = 0x2;
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// The byte the lock is taken on: far past the end of any save, so that the
// lock keeps only other Quartermasters out.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

// A name of the save-back's own files, which start with a dot
// (save/names.h): hidden, as such names are on POSIX, so that what a
// save-back cut short leaves is not shown in Explorer.
bool hiddenName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  return base < path.size() && path[base] == '.';
}

// A hidden file of ours shown again, as it takes a name to be seen by (the
// new save, a version's copy).
void unhide(const std::wstring& name) {
  const DWORD a = GetFileAttributesW(name.c_str());
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_HIDDEN) != 0)
    SetFileAttributesW(name.c_str(),
                       a & ~static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
}

class WindowsFiles final : public FileSystem {
 public:
  int open(const std::string& path, Mode mode) override {
    DWORD access = GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    // Folders open too, so that they are told apart (EINVAL, as on POSIX).
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
    if (mode != Mode::Read) access |= GENERIC_WRITE;
    if (mode == Mode::UpdateOwn) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    if (mode == Mode::CreateNew) {
      access |= DELETE;
      disposition = CREATE_NEW;
      flags =
          (hiddenName(path) ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL) |
          FILE_FLAG_OPEN_REPARSE_POINT;
    }
    const std::wstring name = systemName(path);
    HANDLE h = CreateFileW(name.c_str(), access, kShareAll, nullptr,
                           disposition, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      // A folder opened for writing says so as access denied.
      const int error = lastError();
      Status st;
      if (error == -EACCES && lookAt(path, mode != Mode::UpdateOwn, st) == 0 &&
          st.type != Type::Regular)
        return -EINVAL;
      return error;
    }
    // Only a regular file of a disk: no folder, link, device or pipe.
    BY_HANDLE_FILE_INFORMATION info;
    int error = 0;
    if (GetFileType(h) != FILE_TYPE_DISK)
      error = EINVAL;
    else if (!GetFileInformationByHandle(h, &info))
      error = errnoOf(GetLastError());
    constexpr DWORD kNotRegular =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if (error == 0 && (info.dwFileAttributes & kNotRegular) != 0)
      error = EINVAL;
    if (error != 0) {
      CloseHandle(h);
      return -error;
    }
    return keep(h, name, access);
  }

  int temporary() override {
    // An unnamed file of the temporary folder, deleted when closed, and
    // kept in memory as long as there is memory for it.
    wchar_t folder[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
    if (n == 0 || n > MAX_PATH) return lastError();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::wstring name = std::wstring(folder) + L"quartermaster-" +
                                std::to_wstring(random()) + L".tmp";
      HANDLE h =
          CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                      nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN |
                          FILE_FLAG_DELETE_ON_CLOSE,
                      nullptr);
      if (h != INVALID_HANDLE_VALUE) return keep(h, {}, 0);
      if (GetLastError() != ERROR_FILE_EXISTS) return lastError();
    }
    return -EEXIST;
  }

  long pread(int fd, void* buffer, size_t n, long at) override {
    OVERLAPPED where = at64(at);
    DWORD got = 0;
    if (!ReadFile(handle(fd), buffer, chunk(n), &got, &where)) {
      if (GetLastError() == ERROR_HANDLE_EOF) return 0;
      return lastError();
    }
    return static_cast<long>(got);
  }

  long pwrite(int fd, const void* buffer, size_t n, long at) override {
    OVERLAPPED where = at64(at);
    DWORD put = 0;
    if (!WriteFile(handle(fd), buffer, chunk(n), &put, &where))
      return lastError();
    return static_cast<long>(put);
  }

  long size(int fd) override {
    LARGE_INTEGER s;
    if (!GetFileSizeEx(handle(fd), &s)) return lastError();
    // A long is 32 bits here: a larger file is as long as a long can say,
    // longer than any save, never cut to its low bits.
    return s.QuadPart > LONG_MAX ? LONG_MAX : static_cast<long>(s.QuadPart);
  }

  int sync(int fd) override {
    return FlushFileBuffers(handle(fd)) ? 0 : lastError();
  }

  int lock(int fd) override {
    if (lockHandle(handle(fd))) {
      held(fd)->locked = true;
      return 0;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
      return -EAGAIN;
    return -errnoOf(error);
  }

  int close(int fd) override {
    Held* f = held(fd);
    if (f == nullptr || !f->open) return -EBADF;
    f->open = false;
    if (f->gone) return 0;  // closed for a rename over its file (below)
    return CloseHandle(f->h) ? 0 : lastError();
  }

  int remove(const std::string& path) override {
    return DeleteFileW(systemName(path).c_str()) ? 0 : lastError();
  }

  int syncFolder(const std::string&) override {
    // Windows cannot sync a folder's entries (the rename is written
    // through instead).
    return -EINVAL;
  }

  int list(const std::string& folder,
           std::vector<std::string>& names) override {
    std::string pattern = folder;
    if (pattern.empty() || (pattern.back() != '/' && pattern.back() != '\\'))
      pattern += '/';
    pattern += '*';
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileExW(systemName(pattern).c_str(), FindExInfoBasic,
                                &found, FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) {
      // An empty drive's root has no entries at all.
      return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : lastError();
    }
    do {
      const std::string name =
          narrow(found.cFileName, std::wcslen(found.cFileName));
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(h, &found));
    const DWORD error = GetLastError();
    FindClose(h);
    return error == ERROR_NO_MORE_FILES ? 0 : -errnoOf(error);
  }

  bool named(int fd, const std::string& path) override {
    BY_HANDLE_FILE_INFORMATION held, now;
    if (!GetFileInformationByHandle(handle(fd), &held)) return false;
    HANDLE h = openToLook(path, true);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(h, &now);
    CloseHandle(h);
    return ok && held.dwVolumeSerialNumber == now.dwVolumeSerialNumber &&
           held.nFileIndexHigh == now.nFileIndexHigh &&
           held.nFileIndexLow == now.nFileIndexLow;
  }

  int status(int fd, Status& st) override {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle(fd), &info)) return lastError();
    st = from(info, false);
    return 0;
  }

  int lookAt(const std::string& path, bool followLinks, Status& st) override {
    HANDLE h = openToLook(path, followLinks);
    if (h == INVALID_HANDLE_VALUE) return lastError();
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info);
    const int error = ok ? 0 : lastError();
    CloseHandle(h);
    if (!ok) return error;
    st = from(info, !followLinks);
    return 0;
  }

  int setOwner(int, unsigned, unsigned) override {
    // Every file is the user's own (status says owner 0, as user() does),
    // so the save-back never asks for another owner.
    return -EPERM;
  }

  int setMode(int fd, unsigned mode) override {
    FILE_BASIC_INFO basic;
    HANDLE h = handle(fd);
    if (!GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic))
      return lastError();
    if ((mode & 0222) == 0)
      basic.FileAttributes |= FILE_ATTRIBUTE_READONLY;
    else
      basic.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic)
               ? 0
               : lastError();
  }

  int rename(const std::string& from, const std::string& to) override {
    const std::wstring source = systemName(from), target = systemName(to);
    if (!hiddenName(to)) unhide(source);
    if (MoveFileExW(source.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return 0;
    const DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
      return -errnoOf(error);
    // A folder by that name (planted, say): no file is renamed over it, as
    // on POSIX.
    const DWORD kind = GetFileAttributesW(target.c_str());
    if (kind != INVALID_FILE_ATTRIBUTES &&
        (kind & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return -EISDIR;
    // The target is open (by us, letting it be deleted, or by another
    // program): a rename with POSIX semantics replaces it where every
    // handle on it allows that (NTFS on Windows 10).
    const int posix = renameOverOpen(source, target);
    if (posix != 1) return posix;
    // Where there is none (FAT, exFAT, wine), our own handles on the old
    // file are closed first: the file they lead to is gone after the
    // rename anyway, and the new file holds the lock already. If the
    // rename still fails, they are opened again, the lock taken again.
    std::vector<Held*> own = heldOn(target);
    for (Held* f : own) {
      CloseHandle(f->h);
      f->gone = true;
    }
    if (MoveFileExW(source.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return 0;
    const DWORD again = GetLastError();
    for (Held* f : own) {
      f->h = CreateFileW(f->path.c_str(), f->access, kShareAll, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
      if (f->h == INVALID_HANDLE_VALUE) continue;  // stays gone
      f->gone = false;
      if (f->locked) lockHandle(f->h);
    }
    // Denied with our handles closed: another program holds the save open
    // without letting it be replaced (the game), unless it is read-only.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if ((again == ERROR_ACCESS_DENIED || again == ERROR_SHARING_VIOLATION) &&
        (attributes == INVALID_FILE_ATTRIBUTES ||
         (attributes & FILE_ATTRIBUTE_READONLY) == 0))
      return -EBUSY;
    return -errnoOf(again);
  }

  // A version given its number: MoveFileExW without
  // MOVEFILE_REPLACE_EXISTING never replaces anything there (a file or a
  // folder by that name is refused, EEXIST, and the next number tried).
  // The copy is shown again as it takes its name, as rename does, and
  // hidden again where the name was taken.
  int renameNoReplace(const std::string& from, const std::string& to) override {
    const std::wstring source = systemName(from), target = systemName(to);
    const DWORD attributes = GetFileAttributesW(source.c_str());
    if (!hiddenName(to)) unhide(source);
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
      return 0;
    const DWORD error = GetLastError();
    if (attributes != INVALID_FILE_ATTRIBUTES)
      SetFileAttributesW(source.c_str(), attributes);
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ||
        GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES)
      return -EEXIST;
    return -errnoOf(error);
  }

  int link(const std::string& existing, const std::string& name) override {
    // A file another program holds open without letting it be deleted (the
    // game) could be given the name, but the name could then be neither
    // renamed nor deleted again: refused before it is made.
    const std::wstring file = systemName(existing);
    HANDLE h = CreateFileW(
        file.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION)
      return -EBUSY;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return CreateHardLinkW(systemName(name).c_str(), file.c_str(), nullptr)
               ? 0
               : lastError();
  }

  int resolve(const std::string& path, std::string& target) override {
    HANDLE h = openToLook(path, true);
    if (h == INVALID_HANDLE_VALUE) return lastError();
    std::wstring full(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(
        h, full.data(), static_cast<DWORD>(full.size()), FILE_NAME_NORMALIZED);
    if (n >= full.size()) {
      full.resize(n + 1);
      n = GetFinalPathNameByHandleW(h, full.data(),
                                    static_cast<DWORD>(full.size()),
                                    FILE_NAME_NORMALIZED);
    }
    // Wine cannot say a name longer than MAX_PATH, however large the
    // buffer (ERROR_MORE_DATA): the absolute form of the name itself, then,
    // whose links (junctions, rare in a game's folder) are not followed.
    if (n == 0 && GetLastError() == ERROR_MORE_DATA) {
      const std::wstring given = systemName(path);
      full.assign(GetFullPathNameW(given.c_str(), 0, nullptr, nullptr), L'\0');
      n = full.empty()
              ? 0
              : GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()),
                                 full.data(), nullptr);
      if (n >= full.size()) n = 0;
    }
    const int error = n == 0 ? lastError() : 0;
    CloseHandle(h);
    if (error != 0) return error;
    full.resize(n);
    // \\?\C:\x is C:/x, \\?\UNC\host\x is //host/x: the program's own
    // spelling, with '/' between the folders.
    if (full.rfind(L"\\\\?\\UNC\\", 0) == 0)
      full = L"\\\\" + full.substr(8);
    else if (full.rfind(L"\\\\?\\", 0) == 0)
      full = full.substr(4);
    std::replace(full.begin(), full.end(), L'\\', L'/');
    target = narrow(full.data(), full.size());
    return 0;
  }

  unsigned user() override { return 0; }

 private:
  static constexpr int kFirst = 3;  // never 0, 1, 2

  // A handle of ours, with what it takes to open it again.
  struct Held {
    HANDLE h = INVALID_HANDLE_VALUE;
    std::wstring path;  // "" for the working copy
    DWORD access = 0;
    bool locked = false;
    bool open = false;  // the descriptor is in use
    bool gone = false;  // closed for a rename over its file
  };

  int keep(HANDLE h, const std::wstring& path, DWORD access) {
    size_t i = 0;
    while (i < handles_.size() && handles_[i].open) ++i;
    if (i == handles_.size()) handles_.emplace_back();
    handles_[i] = Held{h, path, access, false, true, false};
    return static_cast<int>(i) + kFirst;
  }

  Held* held(int fd) {
    const long i = static_cast<long>(fd) - kFirst;
    if (i < 0 || static_cast<size_t>(i) >= handles_.size()) return nullptr;
    return &handles_[static_cast<size_t>(i)];
  }

  HANDLE handle(int fd) {
    const Held* f = held(fd);
    return f == nullptr || !f->open || f->gone ? INVALID_HANDLE_VALUE : f->h;
  }

  // Our open handles on the file a name leads to.
  std::vector<Held*> heldOn(const std::wstring& name) {
    std::vector<Held*> found;
    HANDLE h =
        CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return found;
    BY_HANDLE_FILE_INFORMATION target, mine;
    const bool ok = GetFileInformationByHandle(h, &target);
    CloseHandle(h);
    if (!ok) return found;
    for (Held& f : handles_)
      if (f.open && !f.gone && GetFileInformationByHandle(f.h, &mine) &&
          mine.dwVolumeSerialNumber == target.dwVolumeSerialNumber &&
          mine.nFileIndexHigh == target.nFileIndexHigh &&
          mine.nFileIndexLow == target.nFileIndexLow)
        found.push_back(&f);
    return found;
  }

  static bool lockHandle(HANDLE h) {
    OVERLAPPED where{};
    where.OffsetHigh = kLockOffsetHigh;
    return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                      1, 0, &where) != 0;
  }

  static OVERLAPPED at64(long at) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(at);
    o.OffsetHigh = 0;
    return o;
  }

  static DWORD chunk(size_t n) {
    return static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
  }

  // A handle that only looks at a file or folder (no access to its bytes,
  // so no other program's sharing stands in the way); a link itself with
  // followLinks false.
  static HANDLE openToLook(const std::string& path, bool followLinks) {
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
    if (!followLinks) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    return CreateFileW(systemName(path).c_str(), FILE_READ_ATTRIBUTES,
                       kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
  }

  // 0 when renamed, -errno, or 1 where the system has no such rename.
  static int renameOverOpen(const std::wstring& source,
                            const std::wstring& target) {
    HANDLE h = CreateFileW(
        source.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (h == INVALID_HANDLE_VALUE) return lastError();
    const size_t bytes =
        sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(bytes, 0);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->Flags = kRenameReplaceIfExists | kRenamePosixSemantics;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, target.data(), info->FileNameLength);
    const bool ok = SetFileInformationByHandle(h, kFileRenameInfoEx, info,
                                               static_cast<DWORD>(bytes));
    const DWORD error = ok ? 0 : GetLastError();
    if (ok) FlushFileBuffers(h);
    CloseHandle(h);
    if (ok) return 0;
    if (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
        error == ERROR_INVALID_FUNCTION)
      return 1;
    return -errnoOf(error);
  }

  static Status from(const BY_HANDLE_FILE_INFORMATION& info, bool linkItself) {
    Status st;
    const DWORD a = info.dwFileAttributes;
    st.type = linkItself && (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? Type::Link
              : (a & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Type::Folder
              : (a & FILE_ATTRIBUTE_DEVICE) != 0    ? Type::Other
                                                    : Type::Regular;
    st.mode = (a & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
    if (st.type == Type::Folder) st.mode |= 0111;
    st.owner = 0;
    st.group = 0;
    st.links = info.nNumberOfLinks;
    const unsigned long long size =
        (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) |
        info.nFileSizeLow;
    st.size = static_cast<long long>(size);
    // FILETIME counts 100 ns from 1601; the program counts seconds from
    // 1970.
    const unsigned long long written =
        (static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime)
         << 32) |
        info.ftLastWriteTime.dwLowDateTime;
    st.modified = static_cast<long long>(written / 10000000ULL) - 11644473600LL;
    st.device = info.dwVolumeSerialNumber;
    st.inode =
        (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return st;
  }

  std::vector<Held> handles_;
};

}  // namespace

bool absoluteName(const std::string& name) {
  if (name.empty()) return false;
  if (name[0] == '/' || name[0] == '\\') return true;
  return name.size() >= 3 && name[1] == ':' &&
         (name[2] == '/' || name[2] == '\\');
}

std::string systemErrorText(int error) {
  switch (error) {
    case EBUSY:
      return "it is held open by another program (is the game running?)";
    case EOPNOTSUPP:
      return "Operation not supported";
    case ELOOP:
      return "Too many levels of symbolic links";
    default:
      return std::strerror(error);
  }
}

int FileSystem::mayList(const std::string& folder) {
  std::vector<std::string> names;
  return list(folder, names);
}

FileSystem& systemFiles() {
  static WindowsFiles windows;
  return windows;
}

}  // namespace qm
