// --list: one line per slot, tab-separated off a terminal, aligned on one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "run.h"

namespace qm::test {
namespace {

std::string reportCode(int layout, int record) {
  char code[32];
  std::snprintf(code, sizeof code, "KV%X-%X-103",
                kKnownLayouts[layout].scenario,
                static_cast<unsigned>(build::recordOffset(layout, record) - 1));
  return code;
}

// A folder with every kind of slot, and the tab-separated line each slot
// must have.
struct EveryKind {
  GameFolder folder;
  std::vector<std::string> expected;

  EveryKind() {
    build::SaveSpec normal;
    normal.label1 = "Poland";
    normal.label2 = "Campaign";
    normal.units = build::sampleUnits(12, 0);
    folder.put("game.sv0", build::buildSave(normal));
    expected.push_back("1\tgame.sv0\t1\tPoland\tCampaign\t12\t500\t300\t\t");

    expected.push_back("2\tgame.sv1\tempty");

    mkdir(folder.file("game.sv2").c_str(), 0755);
    expected.push_back("3\tgame.sv2\tnot available (a folder)");

    folder.put("game.sv3", std::vector<uint8_t>(1000, 'A'));
    expected.push_back("4\tgame.sv3\tunknown layout (1000 bytes)");

    build::SaveSpec pbem;
    pbem.layout = 5;
    pbem.label1 = "France";
    pbem.label2 = "PBEM vs. Tom";
    pbem.units = build::sampleUnits(7, 5);
    pbem.axisPrestige = 1234;
    pbem.alliedPrestige = 65535;
    pbem.pbem = 1;
    folder.put("GAME.SV4", build::buildSave(pbem));
    expected.push_back(
        "5\tGAME.SV4\t6\tFrance\tPBEM vs. Tom\t7\t1234\t65535\tPBEM\t");

    build::SaveSpec faulty;
    faulty.layout = 9;
    faulty.label1 = "Low Countries";
    faulty.label2 = "May 10, 1940";
    faulty.units = build::sampleUnits(6, 9);
    build::UnitSpec later;
    later.record = 9;
    faulty.units.push_back(later);
    faulty.flaws = {{7, build::Flaw::XTooLarge}};
    faulty.axisPrestige = 0;
    faulty.alliedPrestige = 256;
    folder.put("game.sv5", build::buildSave(faulty));
    expected.push_back(
        "6\tgame.sv5\t12\tLow Countries\tMay 10, 1940\t6\t0\t256\t\t" +
        reportCode(9, 7));

    if (symlink("nowhere", folder.file("game.sv6").c_str()) != 0)
      throw std::runtime_error("symlink");
    expected.push_back(
        "7\tgame.sv6\tnot available (No such file or directory)");

    build::SaveSpec noUnit;
    noUnit.layout = build::layoutOfScenario(20);
    noUnit.label1 = "Barbarossa";
    noUnit.label2 = "";
    noUnit.flaws = {{0, build::Flaw::BadFirstByte}};
    folder.put("game.sv7", build::buildSave(noUnit));
    expected.push_back("8\tgame.sv7\t20\tBarbarossa\t\t0\t500\t300\t\t" +
                       reportCode(noUnit.layout, 0));

    // Label 1 shows a zero byte as a blank and goes on; label 2 stops at
    // its first zero byte. Bytes above 127 and control bytes are glyphs.
    build::SaveSpec odd;
    odd.layout = 2;
    odd.label1 = std::string("Caf\x82\x01\0Z\x7F", 8);
    odd.label2 = std::string("\x09tab\x1B\0hidden", 11);
    odd.units = build::sampleUnits(3, 2);
    folder.put("game.sv8", build::buildSave(odd));
    expected.push_back("9\tgame.sv8\t3\tCafé☺ Z⌂\t○tab←\t3\t500\t300\t\t");

    // 65,536 bytes more than a known layout is no known layout.
    folder.put("game.sv9", std::vector<uint8_t>(65536 + 25354, 0));
    expected.push_back("0\tgame.sv9\tunknown layout (90890 bytes)");
  }
};

TEST(List, EveryKindOfSlotOffATerminal) {
  EveryKind k;
  for (const auto& args :
       {std::vector<std::string>{"--list", k.folder.path},
        std::vector<std::string>{k.folder.path, "-l", "--format", "tsv"},
        std::vector<std::string>{"--format=tsv", "--list", k.folder.path}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    // A terminal does not matter once tsv is asked for.
    const bool terminal = args.size() > 2;
    const Ran r = runCli(args, terminal);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> got = lines(r.out);
    ASSERT_EQ(got.size(), 10u) << r.out;
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(got[i], k.expected[i]);
  }
  // The real program in a pipe writes the same.
  const Ran real = runBinary({"--list", k.folder.path});
  EXPECT_EQ(real.status, 0);
  EXPECT_EQ(real.err, "");
  EXPECT_EQ(real.out, runCli({"--list", k.folder.path}).out);
}

// --format json: the same fields as the tab-separated lines, named, in one
// document: the state by name and, for a known layout, its values.
TEST(List, OneJsonDocument) {
  EveryKind k;
  const Ran r = runCli({"--list", "--format", "json", k.folder.path}, true);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const nlohmann::json slots = nlohmann::json::parse(r.out);
  ASSERT_TRUE(slots.is_array());
  ASSERT_EQ(slots.size(), 10u);
  for (size_t i = 0; i < 10; ++i) {
    const nlohmann::json& s = slots[i];
    SCOPED_TRACE(s.dump());
    std::vector<std::string> fields = {std::to_string(s["slot"].get<int>()),
                                       s["file"]};
    const std::string state = s["state"];
    if (state == "empty") fields.push_back("empty");
    if (state == "not available")
      fields.push_back("not available (" + s["reason"].get<std::string>() +
                       ")");
    if (state == "unknown layout")
      fields.push_back("unknown layout (" +
                       std::to_string(s["length"].get<long>()) + " bytes)");
    if (state == "known")
      fields.insert(fields.end(),
                    {std::to_string(s["layout"].get<int>()), s["label1"],
                     s["label2"], std::to_string(s["units"].get<int>()),
                     std::to_string(s["prestige"]["axis"].get<int>()),
                     std::to_string(s["prestige"]["allied"].get<int>()),
                     s["pbem"].get<bool>() ? "PBEM" : "",
                     s["report"].is_null() ? "" : s["report"]});
    std::string line;
    for (const std::string& f : fields) line += (line.empty() ? "" : "\t") + f;
    EXPECT_EQ(line, k.expected[i]);
  }
}

size_t width(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// The column (from 0, in characters) at which `field` begins in `line`,
// searching from character `from`.
size_t columnOf(const std::string& line, const std::string& field,
                size_t from) {
  size_t bytes = 0, chars = 0;
  while (bytes < line.size() && chars < from)
    chars += (static_cast<unsigned char>(line[bytes++]) & 0xC0) != 0x80;
  const size_t at = line.find(field, bytes);
  if (at == std::string::npos) return std::string::npos;
  return width(line.substr(0, at));
}

TEST(List, AlignedColumnsOnATerminal) {
  EveryKind k;
  for (const auto& args : {std::vector<std::string>{"--list", k.folder.path},
                           std::vector<std::string>{"--list", "--format",
                                                    "text", k.folder.path}}) {
    // --format text aligns the columns off a terminal too.
    const bool terminal = args.size() == 2;
    const Ran r = runCli(args, terminal);
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> got = lines(r.out);
    ASSERT_EQ(got.size(), 11u) << r.out;
    const std::vector<std::string> heading = {
        "slot",  "file", "layout", "label 1", "label 2",
        "units", "axis", "allied", "pbem",    "report"};
    const std::vector<bool> right = {true, false, true, false, false,
                                     true, true,  true, false, false};
    std::vector<size_t> start, end;
    size_t at = 0;
    for (const std::string& h : heading) {
      start.push_back(columnOf(got[0], h, at));
      ASSERT_NE(start.back(), std::string::npos) << got[0];
      end.push_back(start.back() + h.size());
      at = end.back();
    }
    for (size_t i = 0; i < 10; ++i) {
      SCOPED_TRACE(got[i + 1]);
      const std::vector<std::string> fields = split(k.expected[i], '\t');
      EXPECT_EQ(got[i + 1].find('\t'), std::string::npos);
      EXPECT_NE(got[i + 1].back(), ' ');
      size_t from = 0;
      for (size_t f = 0; f < fields.size(); ++f) {
        if (fields[f].empty()) continue;
        const size_t col = columnOf(got[i + 1], fields[f], from);
        ASSERT_NE(col, std::string::npos) << fields[f];
        // Slot and file head every line; a state takes the layout's place.
        if (right[f] && !(fields.size() == 3 && f == 2))
          EXPECT_EQ(col + width(fields[f]), end[f]) << fields[f];
        else
          EXPECT_EQ(col, start[f]) << fields[f];
        from = col + width(fields[f]);
      }
    }
  }
  // The real program on a terminal aligns; in a pipe it does not.
  How onTerminal;
  onTerminal.pty = true;
  const Ran real = runBinary({"--list", k.folder.path}, onTerminal);
  EXPECT_EQ(real.status, 0);
  std::string out = real.out;
  for (size_t p; (p = out.find("\r\n")) != std::string::npos;)
    out.replace(p, 2, "\n");
  EXPECT_EQ(out, runCli({"--list", k.folder.path}, true).out);
}

// Saves that cannot be read: the line says why, the listing goes on.
TEST(List, SlotsThatCannotBeRead) {
  struct Case {
    const char* what;
    FaultHook fault;
    std::string line;
  };
  // A fault on game.sv0 alone: on its opening, on the one read of its
  // bytes, or on a seek (to its end for its length, back to its start).
  auto failing = [](FileOp which, Fault fault, long at = -1) {
    return [=](const Operation& o) {
      return o.op == which && o.file == "game.sv0" && (at < 0 || o.offset == at)
                 ? fault
                 : Fault::None;
    };
  };
  const std::vector<Case> cases = {
      {"open", failing(FileOp::Open, Fault::Fail),
       "1\tgame.sv0\tnot available (Input/output error)"},
      {"the read", failing(FileOp::Read, Fault::Fail),
       "1\tgame.sv0\tnot available (read failed: Input/output error)"},
      {"end of the file", failing(FileOp::Read, Fault::Short),
       "1\tgame.sv0\tnot available (read failed: unexpected end of file)"},
      {"seek to the end", failing(FileOp::Seek, Fault::Fail, 25354),
       "1\tgame.sv0\tnot available (seek failed: Input/output error)"},
      {"seek to the start", failing(FileOp::Seek, Fault::Fail, 0),
       "1\tgame.sv0\tnot available (seek failed: Input/output error)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFolder folder;
    build::SaveSpec recipe;
    recipe.units = build::sampleUnits(20, 0);
    folder.put("game.sv0", build::buildSave(recipe));
    folder.put("game.sv1", build::buildSave(recipe));
    const Ran r = runCli({"--list", folder.path}, false, c.fault);
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> got = lines(r.out);
    ASSERT_EQ(got.size(), 10u);
    EXPECT_EQ(got[0], c.line);
    EXPECT_EQ(got[1], "2\tgame.sv1\t1\tPoland\tCampaign\t20\t500\t300\t\t");
  }
}

// Names that lead to something other than a save, as the slot menu finds
// them: never opened, so a FIFO does not hold the listing up.
TEST(List, NamesThatAreNoSave) {
  GameFolder folder;
  ASSERT_EQ(mkfifo(folder.file("game.sv0").c_str(), 0644), 0);
  ASSERT_EQ(symlink("game.sv1", folder.file("game.sv1").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", folder.file("Game.Sv2").c_str()), 0);
  std::set<std::string> opened;
  const Ran r = runCli({"--list", folder.path}, false, [&](const Operation& o) {
    if (o.op == FileOp::Open) opened.insert(o.file);
    return Fault::None;
  });
  EXPECT_EQ(r.status, 0);
  const std::vector<std::string> got = lines(r.out);
  ASSERT_EQ(got.size(), 10u);
  EXPECT_EQ(got[0], "1\tgame.sv0\tnot available (not a regular file)");
  EXPECT_EQ(got[1],
            "2\tgame.sv1\tnot available (Too many levels of symbolic links)");
  EXPECT_EQ(got[2], "3\tGame.Sv2\tnot available (not a regular file)");
  EXPECT_EQ(got[3], "4\tgame.sv3\tempty");
  EXPECT_TRUE(opened.empty());
}

// Files longer than any save (sparse): their real length, never one cut to
// 32 bits (4 GiB and a layout's length is no save of that layout; 64 GiB
// is not 0 bytes), and no mode that changes a save reads them.
TEST(List, FilesLongerThanAnySave) {
  GameFolder folder;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(6, 0);
  const std::vector<uint8_t> save = build::buildSave(recipe);
  folder.put("game.sv0", save);
  const long long cut = (1LL << 32) + static_cast<long long>(save.size());
  ASSERT_EQ(::truncate(folder.file("game.sv0").c_str(), cut), 0);
  folder.put("game.sv1", {});
  ASSERT_EQ(::truncate(folder.file("game.sv1").c_str(), 1LL << 36), 0);
  const Ran r = runCli({"--list", folder.path});
  EXPECT_EQ(r.status, 0);
  const std::vector<std::string> got = lines(r.out);
  ASSERT_EQ(got.size(), 10u);
  EXPECT_EQ(got[0],
            "1\tgame.sv0\tunknown layout (" + std::to_string(cut) + " bytes)");
  EXPECT_EQ(got[1], "2\tgame.sv1\tunknown layout (68719476736 bytes)");
  const nlohmann::json doc =
      nlohmann::json::parse(runCli({"--list", folder.path, "-f", "json"}).out);
  EXPECT_EQ(doc[0]["length"], cut);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--set", "1", folder.path, "1.fuel=5"},
        std::vector<std::string>{"--show", "1", folder.path}}) {
    const Ran changed = runCli(args);
    EXPECT_EQ(changed.status, 1) << args[0];
    EXPECT_EQ(changed.err,
              "quartermaster: slot 1 (game.sv0) has a layout the editor does "
              "not know (" +
                  std::to_string(cut) + " bytes)\n");
  }
  struct stat st {};
  ASSERT_EQ(::stat(folder.file("game.sv0").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, cut);
  EXPECT_EQ(folder.entries(),
            (std::vector<std::string>{"game.sv0", "game.sv1"}));
}

// A save nobody may read, listed by an ordinary user.
TEST(List, ASaveThatMayNotBeRead) {
  if (!canBecomeNobody())
    GTEST_SKIP() << "cannot start a program as another user (needs root)";
  GameFolder folder;
  chmod(folder.path.c_str(), 0755);
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(4, 0);
  folder.put("game.sv0", build::buildSave(recipe));
  chmod(folder.file("game.sv0").c_str(), 0);
  folder.put("game.sv1", build::buildSave(recipe));
  chmod(folder.file("game.sv1").c_str(), 0644);
  How nobody;
  nobody.asNobody = true;
  const Ran r = runBinary({"--list", folder.path}, nobody);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> got = lines(r.out);
  ASSERT_EQ(got.size(), 10u) << r.out << r.err;
  EXPECT_EQ(got[0], "1\tgame.sv0\tnot available (Permission denied)");
  EXPECT_EQ(got[1], "2\tgame.sv1\t1\tPoland\tCampaign\t4\t500\t300\t\t");
}

// Listing looks at each slot's name (another user's symbolic link is not
// followed), opens each save for reading and does nothing else with it: no
// working copy, no write, no flush.
TEST(List, OnlyReads) {
  EveryKind k;
  std::set<FileOp> ops;
  std::set<std::string> opened;
  const Ran r =
      runCli({"--list", k.folder.path}, false, [&](const Operation& o) {
        ops.insert(o.op);
        if (o.op == FileOp::Open) opened.insert(o.file);
        return Fault::None;
      });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ops, (std::set<FileOp>{FileOp::Open, FileOp::Seek, FileOp::Tell,
                                   FileOp::Read, FileOp::Status}));
  EXPECT_EQ(opened, (std::set<std::string>{"game.sv0", "game.sv3", "GAME.SV4",
                                           "game.sv5", "game.sv7", "game.sv8",
                                           "game.sv9"}));
}

}  // namespace
}  // namespace qm::test
