// Linked into quartermaster_watch.exe, a build of the program for the tests
// only (never installed, never in the zip): Windows has no LD_PRELOAD, so
// before main() this puts its own functions in the exe's import table in
// place of the Windows calls that change a file, as the Linux tests'
// interposer (tests/e2e/interposer/watch.cpp) does for the C library's. Every
// such call on a file of one folder is logged, one line each, and the
// program can be ended at the nth of them with TerminateProcess (no
// destructor, no buffer flushed, no handle closed first: a kill).
//
//   QM_WATCH_FOLDER  the folder watched
//   QM_WATCH_LOG     the log, appended to: "<call> <name>[ <name>]" with the
//                    names relative to the folder, '/' between folders
//   QM_WATCH_KILL    n: end the program at the nth call logged (from 1)
//   QM_WATCH_AFTER   set: end it after that call, not before it
//   QM_WATCH_NO_LINKS  set: CreateHardLinkW in the folder fails as on FAT
//                    (ERROR_INVALID_FUNCTION), so that the backup is a copy
//   QM_WATCH_OWN_WINDOW  set: the console seems a window made for the
//                    program alone, as when Explorer starts it: the console
//                    has one process (GetConsoleProcessList), and a window
//                    (GetConsoleWindow) that is shown (IsWindowVisible).
//                    Wine's console on a terminal has no window shown.
//
// The calls watched: CreateFileW making a file (any disposition but
// OPEN_EXISTING), WriteFile, FlushFileBuffers, SetFileInformationByHandle
// (attributes, a rename, a deletion, a length), CreateHardLinkW,
// MoveFileExW and DeleteFileW. A handle is known by the name it was opened
// with, until it is closed.
#include <windows.h>

#include <cwctype>
#include <map>
#include <string>
#include <type_traits>

namespace {

// The exit status of a program ended here, 128 + SIGKILL as a shell shows a
// killed program's on Linux.
constexpr UINT kKilled = 137;

decltype(&CreateFileW) realCreateFile = nullptr;
decltype(&WriteFile) realWriteFile = nullptr;
decltype(&FlushFileBuffers) realFlush = nullptr;
decltype(&SetFileInformationByHandle) realSetInformation = nullptr;
decltype(&CreateHardLinkW) realHardLink = nullptr;
decltype(&MoveFileExW) realMove = nullptr;
decltype(&DeleteFileW) realDelete = nullptr;
decltype(&CloseHandle) realClose = nullptr;

SRWLOCK guard = SRWLOCK_INIT;
std::map<HANDLE, std::string>* opened = nullptr;  // handle: its name
long counted = 0;

std::wstring environment(const wchar_t* name) {
  wchar_t value[2048];
  const DWORD n = GetEnvironmentVariableW(name, value, 2048);
  return n == 0 || n >= 2048 ? std::wstring() : std::wstring(value, n);
}

std::string utf8(const std::wstring& w) {
  if (w.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()),
                          nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()),
                      s.data(), n, nullptr, nullptr);
  return s;
}

// The absolute name, '\' between folders, without \\?\.
std::wstring absolute(const std::wstring& name) {
  const DWORD n = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (n == 0) return {};
  std::wstring full(n, L'\0');
  full.resize(GetFullPathNameW(name.c_str(), n, full.data(), nullptr));
  if (full.rfind(L"\\\\?\\", 0) == 0) full.erase(0, 4);
  for (wchar_t& c : full) c = c == L'/' ? L'\\' : c;
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  return full;
}

// In small letters: NTFS and FAT compare names so.
std::wstring lowered(std::wstring name) {
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
  return name;
}

// The name relative to the watched folder ("." for the folder itself), '/'
// between folders, or "" when outside it.
std::string inFolder(const wchar_t* name) {
  static const std::wstring folder =
      lowered(absolute(environment(L"QM_WATCH_FOLDER")));
  if (name == nullptr || folder.empty()) return {};
  const std::wstring full = absolute(name);
  const std::wstring compared = lowered(full);
  if (compared == folder) return ".";
  if (compared.size() <= folder.size() + 1 ||
      compared.compare(0, folder.size(), folder) != 0 ||
      compared[folder.size()] != L'\\')
    return {};
  std::wstring relative = full.substr(folder.size() + 1);
  for (wchar_t& c : relative) c = c == L'\\' ? L'/' : c;
  return utf8(relative);
}

std::string ofHandle(HANDLE h) {
  AcquireSRWLockShared(&guard);
  std::string name;
  if (opened != nullptr) {
    const auto found = opened->find(h);
    if (found != opened->end()) name = found->second;
  }
  ReleaseSRWLockShared(&guard);
  return name;
}

long killAt() {
  const std::wstring n = environment(L"QM_WATCH_KILL");
  return n.empty() ? 0 : std::wcstol(n.c_str(), nullptr, 10);
}

bool killAfter() { return !environment(L"QM_WATCH_AFTER").empty(); }

// Logs the call when it concerns the folder, returning whether it does; the
// program ends first when this is the call to end before.
bool before(const char* call, const std::string& a, const std::string& b = "") {
  if (a.empty()) return false;
  const long number = InterlockedIncrement(&counted);
  const std::wstring log = environment(L"QM_WATCH_LOG");
  if (!log.empty()) {
    HANDLE h = realCreateFile(log.c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      std::string line = std::string(call) + " " + a;
      if (!b.empty()) line += " " + b;
      line += "\n";
      DWORD put = 0;
      realWriteFile(h, line.data(), static_cast<DWORD>(line.size()), &put,
                    nullptr);
      realClose(h);
    }
  }
  if (killAt() == number && !killAfter())
    TerminateProcess(GetCurrentProcess(), kKilled);
  return true;
}

// After the call: the program ends when this is the call to end after.
// What the call left in GetLastError stays there for the program.
void after(bool logged) {
  const DWORD error = GetLastError();
  if (logged && killAt() == counted && killAfter())
    TerminateProcess(GetCurrentProcess(), kKilled);
  SetLastError(error);
}

// The system's call, made once before() has logged it (or not), then
// after().
template <typename R, typename... A>
R passOn(R (*next)(A...), bool logged, std::type_identity_t<A>... args) {
  const R result = next(args...);
  after(logged);
  return result;
}

HANDLE WINAPI watchedCreateFile(LPCWSTR name, DWORD access, DWORD share,
                                LPSECURITY_ATTRIBUTES security,
                                DWORD disposition, DWORD flags,
                                HANDLE templateFile) {
  const std::string relative = inFolder(name);
  const bool logged =
      disposition != OPEN_EXISTING && before("CreateFileW", relative);
  HANDLE h = realCreateFile(name, access, share, security, disposition, flags,
                            templateFile);
  if (h != INVALID_HANDLE_VALUE && !relative.empty()) {
    const DWORD error = GetLastError();  // ERROR_ALREADY_EXISTS, say
    AcquireSRWLockExclusive(&guard);
    (*opened)[h] = relative;
    ReleaseSRWLockExclusive(&guard);
    SetLastError(error);
  }
  after(logged);
  return h;
}

BOOL WINAPI watchedWriteFile(HANDLE h, LPCVOID buffer, DWORD n, LPDWORD put,
                             LPOVERLAPPED where) {
  return passOn(realWriteFile, before("WriteFile", ofHandle(h)), h, buffer, n,
                put, where);
}

BOOL WINAPI watchedFlush(HANDLE h) {
  return passOn(realFlush, before("FlushFileBuffers", ofHandle(h)), h);
}

BOOL WINAPI watchedSetInformation(HANDLE h, FILE_INFO_BY_HANDLE_CLASS kind,
                                  LPVOID info, DWORD size) {
  const std::string name = ofHandle(h);
  bool logged = false;
  switch (static_cast<int>(kind)) {
    case FileBasicInfo:
      logged = before("SetFileInformationByHandle(FileBasicInfo)", name);
      break;
    case FileRenameInfo:
    case 22: {  // FileRenameInfoEx
      const auto* rename = static_cast<const FILE_RENAME_INFO*>(info);
      const std::wstring to(rename->FileName,
                            rename->FileNameLength / sizeof(wchar_t));
      logged = before("SetFileInformationByHandle(FileRenameInfo)", name,
                      inFolder(to.c_str()));
      break;
    }
    case FileDispositionInfo:
    case 21:  // FileDispositionInfoEx
      logged = before("SetFileInformationByHandle(FileDispositionInfo)", name);
      break;
    case FileEndOfFileInfo:
    case FileAllocationInfo:
      logged = before("SetFileInformationByHandle(FileEndOfFileInfo)", name);
      break;
    default:
      break;
  }
  return passOn(realSetInformation, logged, h, kind, info, size);
}

BOOL WINAPI watchedHardLink(LPCWSTR name, LPCWSTR existing,
                            LPSECURITY_ATTRIBUTES security) {
  const bool logged =
      before("CreateHardLinkW", inFolder(existing), inFolder(name));
  if (logged && !environment(L"QM_WATCH_NO_LINKS").empty()) {
    after(logged);
    SetLastError(ERROR_INVALID_FUNCTION);  // what FAT says
    return FALSE;
  }
  return passOn(realHardLink, logged, name, existing, security);
}

BOOL WINAPI watchedMove(LPCWSTR from, LPCWSTR to, DWORD flags) {
  return passOn(realMove, before("MoveFileExW", inFolder(from), inFolder(to)),
                from, to, flags);
}

BOOL WINAPI watchedDelete(LPCWSTR name) {
  return passOn(realDelete, before("DeleteFileW", inFolder(name)), name);
}

BOOL WINAPI watchedClose(HANDLE h) {
  AcquireSRWLockExclusive(&guard);
  if (opened != nullptr) opened->erase(h);
  ReleaseSRWLockExclusive(&guard);
  return realClose(h);
}

// The console as a window of the program's own (QM_WATCH_OWN_WINDOW).
// The window, an address of the watcher's own, stands for one where wine's
// console has none; no call of the program's but IsWindowVisible is given
// it.
char shownWindowStandIn = 0;
HWND const kShownWindow = reinterpret_cast<HWND>(&shownWindowStandIn);

DWORD WINAPI ownProcessList(LPDWORD ids, DWORD room) {
  if (room >= 1) ids[0] = GetCurrentProcessId();
  return 1;
}

HWND WINAPI ownConsoleWindow() { return kShownWindow; }

BOOL WINAPI ownWindowVisible(HWND window) { return window == kShownWindow; }

// The exe's import table entry for `function` made to lead to `hook`; the
// system's function, which it led to, goes into `real`.
template <typename F>
void replaceImport(const char* function, F hook, F& real) {
  auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt =
      reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* dll = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(
           base + imports.VirtualAddress);
       dll->Name != 0; ++dll) {
    if (dll->OriginalFirstThunk == 0) continue;  // no names to go by
    auto* names =
        reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->OriginalFirstThunk);
    auto* entries = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++entries) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* named = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(
          base + names->u1.AddressOfData);
      if (std::string(reinterpret_cast<const char*>(named->Name)) != function)
        continue;
      DWORD was = 0;
      VirtualProtect(&entries->u1.Function, sizeof entries->u1.Function,
                     PAGE_READWRITE, &was);
      real = reinterpret_cast<F>(entries->u1.Function);
      entries->u1.Function = reinterpret_cast<ULONG_PTR>(hook);
      VirtualProtect(&entries->u1.Function, sizeof entries->u1.Function, was,
                     &was);
    }
  }
  // A call the exe does not import is never made by it: nothing to watch,
  // but the watcher's own uses need the system's.
  if (real == nullptr) {
    real = reinterpret_cast<F>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), function)));
  }
}

// Before main(): the import table's entries replaced.
[[maybe_unused]] const bool installed = [] {
  opened = new std::map<HANDLE, std::string>;
  replaceImport("CreateFileW", &watchedCreateFile, realCreateFile);
  replaceImport("WriteFile", &watchedWriteFile, realWriteFile);
  replaceImport("FlushFileBuffers", &watchedFlush, realFlush);
  replaceImport("SetFileInformationByHandle", &watchedSetInformation,
                realSetInformation);
  replaceImport("CreateHardLinkW", &watchedHardLink, realHardLink);
  replaceImport("MoveFileExW", &watchedMove, realMove);
  replaceImport("DeleteFileW", &watchedDelete, realDelete);
  replaceImport("CloseHandle", &watchedClose, realClose);
  if (!environment(L"QM_WATCH_OWN_WINDOW").empty()) {
    decltype(&GetConsoleProcessList) processList = nullptr;
    decltype(&GetConsoleWindow) consoleWindow = nullptr;
    decltype(&IsWindowVisible) windowVisible = nullptr;
    replaceImport("GetConsoleProcessList", &ownProcessList, processList);
    replaceImport("GetConsoleWindow", &ownConsoleWindow, consoleWindow);
    replaceImport("IsWindowVisible", &ownWindowVisible, windowVisible);
  }
  return true;
}();

}  // namespace
