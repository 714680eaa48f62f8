// The real binary run on Windows (run.h): CreateProcessW with pipes for its
// standard output and error, standard input the NUL device. Windows has no
// user nobody to run it as, and no pseudo-terminal here.
#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "run.h"
#include "savebuilder.h"
#include "text/utf16_windows.h"

namespace qm::test {

namespace {

// One argument quoted as CommandLineToArgvW reads it back.
std::wstring quoted(const std::wstring& arg) {
  // Backslashes alone need no quoting, being special only before a quote. An empty argument does,
  // or it would vanish from the line.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos)
    return arg;
  std::wstring out = L"\"";
  // Backslashes are held back until the next character shows whether they must be doubled.
  size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    // One backslash before a quote becomes 1 * 2 + 1 = 3: two for itself, one to escape the quote.
    out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  // The closing quote follows, so trailing backslashes are doubled to keep it from being escaped.
  out.append(slashes * 2, L'\\');
  return out + L"\"";
}

void readAll(HANDLE from, std::string& into) {
  char buffer[4096];
  DWORD n = 0;
  // ReadFile fails once the last write handle of the pipe is closed, which is the normal end here.
  while (ReadFile(from, buffer, sizeof buffer, &n, nullptr) && n > 0)
    into.append(buffer, n);
}

EntryState stateOf(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  EntryState e;
  const fs::file_status st = fs::symlink_status(path);
  // The type bits are added by hand: whatever is no folder, a link included, gets those of a
  // regular file.
  e.mode = static_cast<mode_t>(static_cast<unsigned>(st.permissions()) |
                               (fs::is_directory(st) ? 0040000u : 0100000u));
  if (fs::is_regular_file(st)) {
    e.size = static_cast<off_t>(fs::file_size(path));
    e.bytes = build::readFile(path.string());
  }
  // Counted in the file clock's own ticks, so fit only for comparing with another snapshot's.
  e.mtime = fs::last_write_time(path).time_since_epoch().count();
  return e;
}

}  // namespace

bool canBecomeNobody() { return false; }

Ran runBinary(const std::vector<std::string>& args, const How& how) {
  Ran r;
  if (how.pty || how.asNobody) return r;  // neither exists here
  std::wstring line =
      quoted(wide(how.program.empty() ? binaryPath() : how.program));
  for (const std::string& a : args) line += L" " + quoted(wide(a));

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE outRead, outWrite, errRead, errWrite;
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0) ||
      !CreatePipe(&errRead, &errWrite, &inherit, 0))
    throw std::runtime_error("CreatePipe");
  // The pipes were made inheritable at both ends, but the child is to have only the write ends.
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE null = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ, &inherit,
                            OPEN_EXISTING, 0, nullptr);
  HANDLE file = INVALID_HANDLE_VALUE;
  if (!how.out.empty()) {
    file = CreateFileW(wide(how.out).c_str(), GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
      throw std::runtime_error("open " + how.out);
  }
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = null;
  // With a file given, outWrite is still inherited though unused, so outRead ends when the child
  // does and r.out stays empty.
  start.hStdOutput = file != INVALID_HANDLE_VALUE ? file : outWrite;
  start.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  const std::wstring cwd = wide(how.cwd);
  // With no application name, the program is taken from the start of the line, which must be
  // writable because CreateProcessW may change it.
  const bool started = CreateProcessW(
      nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
      cwd.empty() ? nullptr : cwd.c_str(), &start, &process);
  // Closed before any reading: with a write handle left here, readAll would never return.
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  CloseHandle(null);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (!started) {
    CloseHandle(outRead);
    CloseHandle(errRead);
    throw std::runtime_error("CreateProcessW");
  }
  // Standard error gets a thread of its own, so the child cannot block on one full pipe while the
  // other is read. Each thread fills its own string, so no lock is needed.
  std::thread errors([&] { readAll(errRead, r.err); });
  readAll(outRead, r.out);
  // Joined before errRead is closed, as the thread reads from it.
  errors.join();
  CloseHandle(outRead);
  CloseHandle(errRead);
  if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 137);
    // TerminateProcess only starts the ending, so this waits until the process is gone. r.status
    // is left as it was.
    WaitForSingleObject(process.hProcess, INFINITE);
  } else {
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    // Codes with the top bit set turn negative: 0xC0000005 becomes -1073741819.
    r.status = static_cast<int>(status);
  }
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return r;
}

FolderState snapshot(const std::string& folder) {
  FolderState s;
  s.self = stateOf(folder);
  // Not recursive: a change inside a subfolder shows only if it alters that subfolder's own state.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    s.entries[entry.path().filename().string()] = stateOf(entry.path());
  return s;
}

}  // namespace qm::test
