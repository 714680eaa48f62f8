// The real program in a folder others can write to (a sticky one and a
// world-writable one), with things planted at every name it uses: slots,
// the versions' names, the new files' names, old journals' names; planted as
// symbolic links to files outside the folder, FIFOs, folders, other users'
// files and huge sparse files. Run as root and as an ordinary user: a start
// writes nothing (only its own litter goes), nothing outside the folder
// changes, and a save-back beside the planted things writes only the save
// and its backup.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "harness.h"
#include "pty.h"
#include "save/layout.h"
#include "steps.h"

namespace qm::e2e {
namespace {

using test::GameFolder;

constexpr uid_t kNobody = 65534;
constexpr off_t kHuge = off_t{64} << 30;  // 64 GiB, sparse

// What a name is, as far as any change to it would show.
struct Look {
  bool exists = false;
  mode_t type = 0;
  ino_t inode = 0;
  off_t size = 0;
  uid_t owner = 0;
  long mtime = 0;
  std::vector<uint8_t> bytes;  // a small regular file's
  bool operator==(const Look&) const = default;
};

Look look(const std::string& path) {
  Look l;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return l;
  l.exists = true;
  l.type = st.st_mode & S_IFMT;
  l.inode = st.st_ino;
  l.size = st.st_size;
  l.owner = st.st_uid;
  l.mtime = st.st_mtim.tv_sec * 1000000000L + st.st_mtim.tv_nsec;
  if (S_ISREG(st.st_mode) && st.st_size < (1 << 20))
    l.bytes = build::readFile(path);
  return l;
}

// The program as `user` (0: as the tests run), in `folder`.
Terminal::Options as(uid_t user, const GameFolder& tools,
                     const std::string& folder) {
  Terminal::Options o;
  o.folder = folder;
  if (user != 0) {
    const std::string script = tools.file("qm-as-user");
    std::ofstream out(script);
    out << "#!/bin/sh\nexec setpriv --reuid=" << user << " --regid=" << user
        << " --clear-groups " << quartermasterBinary() << "\n";
    out.close();
    chmod(script.c_str(), 0755);
    o.program = script;
  }
  return o;
}

bool canRunAs(uid_t user) {
  if (user == 0) return true;
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) return false;
  return true;
}

struct Planted {
  GameFolder game, outside, tools;
  std::vector<uint8_t> save;
  std::map<std::string, Look> before;  // every name planted, and outside
  std::vector<std::string> names;
  std::string ours;  // the one planted thing that is the user's litter

  Planted(mode_t folderMode, uid_t user) {
    build::SaveSpec recipe;
    recipe.units = build::sampleUnits(3, recipe.layout);
    save = build::buildSave(recipe);
    const std::string target = outside.file("outside.bin");
    outside.put("outside.bin", {'d', 'o', 'n', 't'});
    outside.put("victim.sav", save);
    chmod(outside.path.c_str(), 0755);
    auto link = [&](const std::string& name, const std::string& to) {
      EXPECT_EQ(symlink(to.c_str(), game.file(name).c_str()), 0) << name;
    };
    auto fifo = [&](const std::string& name) {
      EXPECT_EQ(mkfifo(game.file(name).c_str(), 0666), 0) << name;
    };
    auto folder = [&](const std::string& name) {
      EXPECT_EQ(mkdir(game.file(name).c_str(), 0777), 0) << name;
    };
    auto huge = [&](const std::string& name, uid_t owner) {
      const int fd =
          open(game.file(name).c_str(), O_CREAT | O_WRONLY | O_EXCL, 0644);
      EXPECT_GE(fd, 0) << name;
      EXPECT_EQ(ftruncate(fd, kHuge), 0);
      EXPECT_EQ(fchown(fd, owner, owner), 0);
      close(fd);
    };
    auto foreign = [&](const std::string& name,
                       const std::vector<uint8_t>& bytes) {
      game.put(name, bytes);
      EXPECT_EQ(chown(game.file(name).c_str(), user == 0 ? kNobody : 0,
                      user == 0 ? kNobody : 0),
                0);
    };
    // The user's own save, slot 6.
    game.put("game.sv5", save);
    EXPECT_EQ(chown(game.file("game.sv5").c_str(), user, user), 0);
    // Slots.
    link("game.sv0", outside.file("victim.sav"));
    fifo("game.sv1");
    folder("game.sv2");
    huge("game.sv3", user);
    foreign("game.sv4", save);
    // The versions' names and the new files' names.
    link("game.sv5.qm-backup", target);
    link("game.sv5.qm-backup.3", target);
    fifo("game.sv5.qm-backup.4");
    folder("game.sv5.qm-backup.5");
    foreign("game.sv5.qm-backup.6", save);
    huge("game.sv5.qm-backup.7", user);
    link(".game.sv5.qm-new.Ab12Cd", target);
    fifo(".game.sv5.qm-backup.qm-new.Ab12Cd");
    folder(".game.sv0.qm-new.Zz99Yy");
    foreign(".game.sv1.qm-new.Qq11Ww", {1, 2, 3});
    // Of the pattern and the user's, but no file a save-back writes: left.
    huge(".game.sv2.qm-new.Hh22Jj", user);
    huge(".game.sv5.qm-new.Hh22Jj", user);
    // What a save-back cut short leaves: removed.
    ours = ".game.sv5.qm-new.Hh33Kk";
    game.put(ours, {});
    EXPECT_EQ(chown(game.file(ours).c_str(), user, user), 0);
    // Old journals' names.
    link("game.sv0.qm-journal", target);
    huge("game.sv1.qm-journal", user);
    fifo("game.sv2.qm-journal");
    folder("game.sv3.qm-journal");
    foreign("game.sv4.qm-journal", {4, 5, 6});
    EXPECT_EQ(chmod(game.path.c_str(), folderMode), 0);
    names = game.entries();
    for (const std::string& name : names) before[name] = look(game.file(name));
    for (const char* name : {"outside.bin", "victim.sav"})
      before[std::string("outside/") + name] = look(outside.file(name));
  }

  Look now(const std::string& key) const {
    if (key.rfind("outside/", 0) == 0) return look(outside.file(key.substr(8)));
    return look(game.file(key));
  }

  // Every name planted, but the ones `written`, as it was, and outside too;
  // only the user's own litter is gone, after a start (`started`).
  void expectUnchanged(const std::vector<std::string>& written = {},
                       bool started = true) const {
    for (const auto& [name, was] : before) {
      SCOPED_TRACE(name);
      if (std::find(written.begin(), written.end(), name) != written.end())
        continue;
      if (name == ours && started) {
        EXPECT_FALSE(now(name).exists) << "its own litter stays";
        continue;
      }
      EXPECT_EQ(now(name), was);
    }
  }
};

struct Setting {
  const char* what;
  mode_t folder;
  uid_t user;
};
const Setting kSettings[] = {
    {"sticky, as root", 01777, 0},
    {"world-writable, as root", 0777, 0},
    {"sticky, as an ordinary user", 01777, kNobody},
    {"world-writable, as an ordinary user", 0777, kNobody},
};

// Whether this process can run the program as the setting's user; says so
// when it cannot.
bool canRun(const Setting& setting) {
  if (canRunAs(setting.user)) return true;
  std::printf("skipped \"%s\": cannot take another user's identity\n",
              setting.what);
  return false;
}

// Why the planted folders are not tried under wine.
constexpr const char* kPosixPlanting =
    "symbolic links, FIFOs, other users' files and permission bits "
    "planted in the folder, the program run as another user: POSIX; the "
    "Windows build's planted files are tried in cli/windows_test.cpp";

TEST(Planted, AStartWritesNothingAndChangesNothingOutside) {
  QM_SKIP_UNDER_WINE(kPosixPlanting);
  for (const Setting& setting : kSettings) {
    SCOPED_TRACE(setting.what);
    if (!canRun(setting)) continue;
    Planted p(setting.folder, setting.user);
    Terminal t(as(setting.user, p.tools, p.game.path));
    ASSERT_TRUE(t.waitForText("file number to edit")) << t.screenText();
    // The leftovers are named; none of them is taken for a slot.
    EXPECT_TRUE(t.waitForText("Left by an older Quartermaster"))
        << t.screenText();
    EXPECT_TRUE(t.waitForText("Left by saves cut short, and left alone"))
        << t.screenText();
    t.send("q");
    EXPECT_EQ(t.waitExit(), 1);
    p.expectUnchanged();
  }
}

TEST(Planted, ASaveBackWritesOnlyTheSaveAndItsNewVersion) {
  QM_SKIP_UNDER_WINE(kPosixPlanting);
  for (const Setting& setting : kSettings) {
    SCOPED_TRACE(setting.what);
    if (!canRun(setting)) continue;
    Planted p(setting.folder, setting.user);
    Terminal t(as(setting.user, p.tools, p.game.path));
    ASSERT_TRUE(t.waitForText("file number to edit")) << t.screenText();
    t.send("6");
    ASSERT_TRUE(t.waitForText("Unit   1 of   3", 17)) << t.screenText();
    t.send("\x1b[C\x1b[C\r");
    ASSERT_TRUE(t.waitForText("allowed range:", 17)) << t.screenText();
    t.send("77\r");
    EXPECT_TRUE(t.waitUntil([&] {
      return t.rowText(17).find("allowed range:") == std::string::npos;
    })) << t.screenText();
    t.send("Qyy");
    std::vector<uint8_t> edited = p.save;
    edited[kKnownLayouts[0].minUnitOffset + field::Fuel] = 77;
    // Nothing planted at a version's name stands in the way: the new
    // version takes the number after the highest the user's own files
    // have, a name nothing had, and every planted name stays as it was
    // (neither read, nor renamed, nor replaced, nor deleted).
    EXPECT_EQ(t.waitExit(), 1) << t.screenText();
    EXPECT_EQ(p.game.get("game.sv5"), edited);
    const Look backup = p.now("game.sv5.qm-backup.8");
    EXPECT_EQ(backup.type, static_cast<mode_t>(S_IFREG));
    EXPECT_EQ(backup.bytes, p.save);
    EXPECT_EQ(backup.owner, setting.user);
    p.expectUnchanged({"game.sv5"});
    std::vector<std::string> left = p.names;
    std::erase(left, p.ours);
    left.push_back("game.sv5.qm-backup.8");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(p.game.entries(), left);
  }
}

// The command line's versions among the planted names: --history names
// each planted one as not read, and --restore and --diff of any of them
// (a link, a FIFO, a folder, another user's file, a huge file) read
// nothing and write nothing.
TEST(Planted, NoPlantedVersionIsReadOrRestored) {
  QM_SKIP_UNDER_WINE(kPosixPlanting);
  for (const Setting& setting : kSettings) {
    SCOPED_TRACE(setting.what);
    if (!canRun(setting)) continue;
    Planted p(setting.folder, setting.user);
    auto cli = [&](const std::string& args) {
      const std::string out = p.tools.file("out.txt");
      std::string command =
          "'" + quartermasterBinary() + "' " + args + " '" + p.game.path + "'";
      if (setting.user != 0)
        command = "setpriv --reuid=" + std::to_string(setting.user) +
                  " --regid=" + std::to_string(setting.user) +
                  " --clear-groups " + command;
      const int status = std::system((command + " >" + out + " 2>&1").c_str());
      const std::vector<uint8_t> text = build::readFile(out);
      return std::make_pair(WEXITSTATUS(status),
                            std::string(text.begin(), text.end()));
    };
    const auto [status, history] = cli("--history 6");
    EXPECT_EQ(status, 0) << history;
    for (const char* n :
         {"0  game.sv5.qm-backup  not read: it is a symbolic",
          "3  game.sv5.qm-backup.3  not read: it is a symbolic",
          "4  game.sv5.qm-backup.4  not read: it is no ordinary",
          "5  game.sv5.qm-backup.5  not read: it is no ordinary",
          "6  game.sv5.qm-backup.6  not read: it belongs to",
          "7  game.sv5.qm-backup.7  not read: it holds"})
      EXPECT_NE(history.find(n), std::string::npos) << n << "\n" << history;
    for (const char* args :
         {"--restore 6", "--restore 6 3", "--restore 6 4", "--restore 6 5",
          "--restore 6 6", "--restore 6 7", "--diff 6 7", "--diff 6 6 3"}) {
      SCOPED_TRACE(args);
      const auto [code, said] = cli(args);
      EXPECT_EQ(code, 1) << said;
      EXPECT_NE(said.find("has not been read"), std::string::npos) << said;
    }
    p.expectUnchanged({}, false);
  }
}

}  // namespace
}  // namespace qm::e2e
