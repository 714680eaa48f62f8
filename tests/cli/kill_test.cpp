// --set killed with SIGKILL at every system call that changes a file: the
// save is then, without any program started again, exactly the original or
// exactly the edit, and its backup, when there is one, the original.
//
// The kill comes from strace, which stops the program as it enters the
// chosen call (the call is not made) and kills it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "run.h"

namespace qm::test {
namespace {

std::string strace() {
  for (const char* p : {"/usr/bin/strace", "/bin/strace"})
    if (access(p, X_OK) == 0) return p;
  return "";
}

// The calls that change a file or a folder's entries.
const char* const kChanging =
    "write,pwrite64,writev,pwritev,fsync,fdatasync,ftruncate,rename,renameat,"
    "renameat2,link,linkat,unlink,unlinkat,openat,open,creat";

struct Call {
  std::string name;
  int nth;  // which call of that name, from 1
  std::string line;
};

std::vector<Call> readLog(const std::string& path) {
  std::ifstream in(path);
  std::vector<Call> calls;
  std::map<std::string, int> counts;
  std::string line;
  while (std::getline(in, line)) {
    const size_t at = line.find_first_not_of("0123456789 ");
    if (at == std::string::npos) continue;
    const size_t paren = line.find('(', at);
    if (paren == std::string::npos) continue;
    const std::string name = line.substr(at, paren - at);
    calls.push_back({name, ++counts[name], line});
  }
  return calls;
}

int shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(KilledWhileSetting, TheSaveIsTheOriginalOrTheEdit) {
  if (strace().empty()) {
    if (std::getenv("CI") != nullptr) FAIL() << "strace is missing under CI";
    GTEST_SKIP() << "strace is not installed";
  }
  if (shell(strace() +
            " -f -qq --seccomp-bpf -e trace=fsync -o /dev/null true") != 0) {
    if (std::getenv("CI") != nullptr) FAIL() << "strace cannot trace under CI";
    GTEST_SKIP() << "strace cannot trace here";
  }
  GameFolder tools;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(3, 0);
  const std::vector<uint8_t> original = build::buildSave(recipe);
  recipe.units[0].fuel = 77;
  recipe.axisPrestige = 4000;
  const std::vector<uint8_t> edited = build::buildSave(recipe);
  // `fast`: only the traced calls stop the program (seccomp), so that a run
  // takes milliseconds; strace then cannot kill it, so the kills stop it at
  // every call, which takes seconds.
  auto command = [&](const GameFolder& game, const std::string& args,
                     bool fast) {
    // (LeakSanitizer, in a sanitized build, cannot work under a tracer.)
    return "ASAN_OPTIONS=detect_leaks=0 " + strace() + " -f -qq " +
           (fast ? "--seccomp-bpf " : "") + args + " '" + binaryPath() +
           "' --set 1 1.fuel=77 axis=4000 '" + game.path + "' >/dev/null 2>&1";
  };

  // One run, uninterrupted, with the calls that change files logged.
  std::vector<Call> calls;
  {
    GameFolder game;
    game.put("game.sv0", original);
    const std::string log = tools.file("calls.log");
    ASSERT_EQ(
        shell(command(game, "-o '" + log + "' -e trace=" + kChanging, true)),
        0);
    ASSERT_EQ(game.get("game.sv0"), edited);
    for (const Call& c : readLog(log)) {
      // An open that creates nothing changes nothing.
      if ((c.name == "openat" || c.name == "open") &&
          c.line.find("O_CREAT") == std::string::npos)
        continue;
      calls.push_back(c);
    }
  }
  ASSERT_GE(calls.size(), 3u);

  // The kills, four at a time.
  struct Run {
    GameFolder game;
    int status = -1;
  };
  std::vector<Run> runs(calls.size());
  for (Run& r : runs) r.game.put("game.sv0", original);
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&] {
      for (size_t i; (i = next++) < calls.size();) {
        const Call& c = calls[i];
        runs[i].status = shell(
            command(runs[i].game,
                    "-o /dev/null -e trace=" + c.name + " -e inject=" + c.name +
                        ":error=EIO:signal=KILL:when=" + std::to_string(c.nth),
                    false));
      }
    });
  for (std::thread& w : workers) w.join();
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(calls[i].line);
    EXPECT_EQ(runs[i].status, 128 + SIGKILL);
    const GameFolder& game = runs[i].game;
    const std::vector<uint8_t> now = game.get("game.sv0");
    EXPECT_TRUE(now == original || now == edited);
    // Besides the save: the backup, which is then the original, and at most
    // the new files of the save-back cut short (of the save or of its
    // backup), which the next start removes.
    for (const std::string& name : game.entries()) {
      if (name == "game.sv0") continue;
      if (name == "game.sv0.qm-backup") {
        EXPECT_TRUE(game.get(name) == original);
        continue;
      }
      EXPECT_TRUE(name.rfind(".game.sv0.qm-new.", 0) == 0 ||
                  name.rfind(".game.sv0.qm-backup.qm-new.", 0) == 0)
          << name;
    }
  }
}

}  // namespace
}  // namespace qm::test
