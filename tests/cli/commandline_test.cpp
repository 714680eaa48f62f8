// The command line itself: wrong ones, --help and --version, exit
// statuses, a folder argument, no terminal, and nothing ever written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "run.h"
#ifdef QM_HAVE_PTY
#include "pty.h"
#endif

namespace qm::test {
namespace {

// Ends the message for a wrong command line. It holds the newline, so comparing the whole of
// standard error also shows that nothing follows that one line. Errors about a folder, a slot or
// the output end in a bare newline without this hint.
constexpr const char* kHelp = "; see 'quartermaster --help'\n";

// The arguments with a space between them, to label a failing case: {"--show", "12"} gives "--show
// 12". No space is put in while the text is still empty, so an empty first argument leaves no
// trace.
std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
  return text;
}

// Where the system does not say where the running program is, it is found
// as the shell found it: the name it was started as when that holds a '/',
// else the first executable regular file of that name along PATH; links
// resolved, so that the guide is named beside the installed program.
TEST(CommandLine, TheProgramIsFoundAlongPath) {
  // The tree holds one good program, a folder and a non-executable file of the same name, and a
  // link to the good one. The search must pass over the wrong ones and resolve the link.
  GameFolder root;
  const std::string prefix = root.path + "/usr";
  // Parents stand before their children in this list, because mkdir makes one level at a time.
  // "/folder/quartermaster" is a folder with the program's name: folders carry execute bits too,
  // so testing those bits alone would take it for the program.
  for (const char* folder : {"/usr", "/usr/bin", "/plain", "/folder",
                             "/folder/quartermaster", "/links"})
    ASSERT_EQ(mkdir((root.path + folder).c_str(), 0755), 0) << folder;
  const std::string installed = prefix + "/bin/quartermaster";
  // The unnamed stream is closed at the end of the statement, so the file is complete before its
  // mode is set. A stream creates files without execute bits, hence the chmod.
  std::ofstream(installed) << "#!/bin/sh\n";
  ASSERT_EQ(chmod(installed.c_str(), 0755), 0);
  std::ofstream(root.path + "/plain/quartermaster") << "not a program\n";
  // No execute bit for anyone, so that the file is passed over even when the tests run as root.
  ASSERT_EQ(chmod((root.path + "/plain/quartermaster").c_str(), 0644), 0);
  ASSERT_EQ(
      symlink(installed.c_str(), (root.path + "/links/quartermaster").c_str()),
      0);
  char real[PATH_MAX];
  // The folder for the test may itself be reached through a link. The expected path is therefore
  // resolved as well, or a correct answer could differ in its spelling.
  ASSERT_NE(realpath(installed.c_str(), real), nullptr);
  const std::string program = real;
  // Three entries that must each be passed over: one that does not exist, one where the name is a
  // folder, one where the file cannot be run.
  const std::string nowhere =
      root.path + "/missing:" + root.path + "/folder:" + root.path + "/plain";
  // An empty found means that no program is found.
  struct Case {
    const char* what;
    std::string name, path, found;
  };
  const std::vector<Case> cases = {
      {"past a missing folder, a folder and a file no one may run",
       "quartermaster", nowhere + ":" + prefix + "/bin:" + root.path + "/links",
       program},
      {"a link along PATH, to the file it leads to", "quartermaster",
       root.path + "/links", program},
      {"a name with a slash, PATH not looked at",
       root.path + "/links/quartermaster", prefix + "/bin", program},
      {"nowhere along PATH", "quartermaster", nowhere, ""},
      {"no name", "", prefix + "/bin", ""},
  };
  // PATH is handed over as an argument, so the environment of the test process stays as it is.
  for (const Case& c : cases)
    EXPECT_EQ(cli::findProgram(c.name, c.path.c_str()), c.found) << c.what;
  const std::string bin = "bin/quartermaster";
  // The 17 characters of "bin/quartermaster" are cut from the end and QM_DOCDIR is put in their
  // place: ROOT/usr/bin/quartermaster gives ROOT/usr/ followed by QM_DOCDIR and /korvane.txt. The
  // slash before "bin" stays, so QM_DOCDIR is joined on without another.
  EXPECT_EQ(cli::guideBeside(program),
            program.substr(0, program.size() - bin.size()) + QM_DOCDIR
                "/korvane.txt");
  // A program outside a bin folder, or one whose place is unknown (the empty string), gets the
  // full path set when the program was built.
  for (const std::string& elsewhere :
       {root.path + "/build/quartermaster", std::string()})
    EXPECT_EQ(cli::guideBeside(elsewhere), QM_FULL_DOCDIR "/korvane.txt")
        << elsewhere;
}

TEST(CommandLine, WrongOnesSayWhatIsWrongInOneLine) {
  // The message is the part that differs; the loop below puts the program's name before it and
  // kHelp after it.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Some cases turn on how words are read. In "-lz" the l is taken as an option and the complaint
  // is about z. "010" and "00" are refused although their values would be in range, so the
  // spelling counts, not just the number. After --set, "dir" counts as the folder, which leaves no
  // edit, and in "a 1.fuel=1 b" the edit may stand between two folders, which are then one too
  // many.
  const std::vector<Case> cases = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"--list", "-z"}, "unknown option '-z'"},
      {{"-lz"}, "unknown option '-z'"},
      {{"--list=all"}, "option '--list' takes no argument"},
      {{"--show"}, "option '--show' needs a slot number"},
      {{"--list", "--format"}, "option '--format' needs a format"},
      {{"--show", "12"},
       "slot number '12' is not one of 1 to 10, or 0 for the tenth"},
      {{"--show", "11"},
       "slot number '11' is not one of 1 to 10, or 0 for the tenth"},
      {{"--show", "010"},
       "slot number '010' is not one of 1 to 10, or 0 for the tenth"},
      {{"--diff", "00"},
       "slot number '00' is not one of 1 to 10, or 0 for the tenth"},
      {{"--show", "-1"},
       "slot number '-1' is not one of 1 to 10, or 0 for the tenth"},
      {{"--show", "x"},
       "slot number 'x' is not one of 1 to 10, or 0 for the tenth"},
      {{"--show="}, "slot number '' is not one of 1 to 10, or 0 for the tenth"},
      {{"--list", "--format", "xml"}, "unknown format 'xml'"},
      {{"--list", "--format", "csv"},
       "--list writes text, tsv or json, not 'csv'"},
      {{"--show", "1", "-f", "tsv"},
       "--show writes text, json or csv, not 'tsv'"},
      {{"--format", "csv"},
       "--format goes with --list, --show, --diff or --history"},
      {{"--list", "--show", "1"}, "--list and --show cannot be used together"},
      {{"one", "two"}, "more than one folder given ('one', 'two')"},
      {{"--set"}, "option '--set' needs a slot number"},
      {{"--apply"}, "option '--apply' needs a slot number"},
      {{"--restore"}, "option '--restore' needs a slot number"},
      {{"--diff"}, "option '--diff' needs a slot number"},
      {{"--set", "12", "1.fuel=1"},
       "slot number '12' is not one of 1 to 10, or 0 for the tenth"},
      {{"--set", "1"},
       "--set needs at least one edit, such as 3.fuel=255 or axis=2000"},
      {{"--set", "1", "dir"},
       "--set needs at least one edit, such as 3.fuel=255 or axis=2000"},
      {{"--set", "1", "a", "1.fuel=1", "b"},
       "more than one folder given ('a', 'b')"},
      {{"--set", "1", "1.fule=1"},
       "edit '1.fule=1': unknown field 'fule'; the fields are experience "
       "(exp), strength (str), fuel (fl), ammunition (am), entrenchment "
       "(ent), moves (mv), x, y"},
      {{"--set", "1", "1.name=X"},
       "edit '1.name=X': unknown field 'name'; the fields are experience "
       "(exp), strength (str), fuel (fl), ammunition (am), entrenchment "
       "(ent), moves (mv), x, y"},
      {{"--set", "1", "fuel=1"},
       "edit 'fuel=1': 'fuel' is not UNITS.FIELD, axis or allied (UNITS is a "
       "unit number, a range such as 3-7, all, active, inactive or a name (* "
       "and ? as wildcards))"},
      {{"--set", "1", ".fuel=1"},
       "edit '.fuel=1': no units named; UNITS is a unit number, a range such "
       "as 3-7, all, active, inactive or a name (* and ? as wildcards)"},
      {{"--set", "1", "name:.fuel=1"},
       "edit 'name:.fuel=1': 'name:' names no unit: the name is empty"},
      {{"--set", "1", "7-3.fuel=1"},
       "edit '7-3.fuel=1': the range 7-3 runs backwards"},
      {{"--set", "1", "1.fuel=+"},
       "edit '1.fuel=+': '+' is not a decimal number, +N, -N, min or max "
       "(fuel: 0 to 255)"},
      {{"--set", "1", "1.fl=--1"},
       "edit '1.fl=--1': '--1' is not a decimal number, +N, -N, min or max "
       "(fuel: 0 to 255)"},
      {{"--set", "1", "1.fuel="},
       "edit '1.fuel=': '' is not a decimal number, +N, -N, min or max (fuel: "
       "0 to "
       "255)"},
      {{"--set", "1", "1.experience=0x10"},
       "edit '1.experience=0x10': '0x10' is not a decimal number, +N, -N, min "
       "or max "
       "(experience: 0 to 999)"},
      {{"--set", "1", "2.x=1.5"},
       "edit '2.x=1.5': '1.5' is not a decimal number, +N, -N, min or max (x: "
       "the "
       "map's bounds)"},
      {{"--set", "1", "axis=lots"},
       "edit 'axis=lots': 'lots' is not a decimal number, +N, -N, min or max "
       "(axis "
       "prestige: 0 to 65535)"},
      {{"--apply", "1"}, "--apply needs a document ('-' for standard input)"},
      {{"--apply", "1", "-", "a", "b"},
       "more than one folder given ('a', 'b')"},
      {{"--restore", "1", "a", "b"}, "more than one folder given ('a', 'b')"},
      {{"--restore", "1", "--dry-run"}, "--dry-run goes with --set or --apply"},
      {{"--dry-run"}, "--dry-run goes with --set or --apply"},
      {{"--diff", "1", "-f", "csv"}, "--diff writes text or json, not 'csv'"},
      {{"--set", "1", "1.fuel=1", "-f", "json"},
       "--format goes with --list, --show, --diff or --history"},
      {{"--set", "1", "1.fuel=1", "--restore", "1"},
       "--set and --restore cannot be used together"},
      {{"--diff", "1", "--show", "1"},
       "--diff and --show cannot be used together"},
      {{"--list", "one", "two"}, "more than one folder given ('one', 'two')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args));
    const std::string line = "quartermaster: " + c.message + kHelp;
    // Each case runs twice, through runCli and as the built program, so that a difference between
    // the two ways in shows up too.
    const Ran r = runCli(c.args);
    // Status 2 stands for a command line that cannot be carried out. Standard output must stay
    // empty, so that a script reading it gets no half answer.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, line);
    // The real program says the same, before it would start the editor.
    const Ran real = runBinary(c.args);
    EXPECT_EQ(real.status, 2);
    EXPECT_EQ(real.out, "");
    EXPECT_EQ(real.err, line);
  }
}

TEST(CommandLine, HelpAndVersion) {
  // Help wins over a mode given before it. In the last case "x" would be the folder for --show,
  // and it is not looked at.
  for (const auto& args :
       {std::vector<std::string>{"--help"}, std::vector<std::string>{"-h"},
        std::vector<std::string>{"--list", "--help"},
        std::vector<std::string>{"--show", "3", "-h", "x"}}) {
    const Ran r = runBinary(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Searching backwards from position 0 can match just at the start, so this asks whether the
    // output begins with the usage line, not whether it has one somewhere.
    EXPECT_EQ(r.out.rfind("Usage: quartermaster [DIR]\n", 0), 0u) << r.out;
    // These pieces are matched byte for byte, spaces included. The last one spans a line break, so
    // wrapping that paragraph elsewhere in the help text fails here.
    for (const char* option :
         {"--list [DIR] [--format text|tsv|json]",
          "--set N [DIR] EDIT... [--dry-run]",
          "--apply N FILE|- [DIR] [--dry-run]",
          "--restore N [VERSION] [DIR]",
          "--diff N [A [B]] [DIR] [--format text|json] [--hex RANGE]",
          "--show N [DIR] [--format text|json|csv] [--units UNITS]",
          "-u, --units UNITS",
          "--hex RANGE",
          "--history N [DIR] [--format text|json]",
          "-l, --list",
          "-s, --show N",
          "--set N",
          "--apply N FILE",
          "--dry-run",
          "--restore N",
          "--diff N",
          "-f, --format FORMAT",
          "-h, --help",
          "-V, --version",
          "Exit status",
          "3 standard output could not\nbe written"})
      EXPECT_NE(r.out.find(option), std::string::npos) << option;
    // Not installed, the program names where make install puts the guide
    // (installed, where it is: tests/install).
    const std::vector<std::string> got = lines(r.out);
    // Stops the test here if there are fewer than two lines: size() is unsigned, so size() - 2
    // would wrap round to a huge index below.
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[got.size() - 2],
              "The user guide: " QM_FULL_DOCDIR "/korvane.txt");
    EXPECT_EQ(got.back(), "The manual: man quartermaster");
    // The limit keeps a line within an 80-column terminal. size() counts bytes, so a character of
    // several bytes counts for more than one.
    for (const std::string& line : got) EXPECT_LE(line.size(), 79u) << line;
  }
  // As GNU programs do: the name and version, then the licence.
  for (const auto& args : {std::vector<std::string>{"--version"},
                           std::vector<std::string>{"-V"}}) {
    const Ran r = runBinary(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, std::string("quartermaster ") + QM_VERSION +
                         "\n"
                         "Copyright (C) 2026 The Quartermaster developers.\n"
                         "License: MIT (Expat) "
                         "<https://spdx.org/licenses/MIT.html>.\n"
                         "This is free software: you are free to change and "
                         "redistribute it.\n"
                         "There is NO WARRANTY, to the extent permitted by "
                         "law.\n");
  }
}

TEST(CommandLine, FoldersThatCannotBeUsed) {
  GameFolder folder;
  // A regular file where a folder is expected, which gives a different reason from a name that
  // does not exist.
  folder.put("plain", {1, 2, 3});
  const std::string missing = folder.file("missing");
  const std::string plain = folder.file("plain");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The cases without an option are the editor's. An empty argument counts as a folder with an
  // empty name, not as no folder given, so it does not fall back to the current one.
  const std::vector<Case> cases = {
      {{"--list", missing},
       "folder '" + missing + "': No such file or directory"},
      {{"--show", "1", missing},
       "folder '" + missing + "': No such file or directory"},
      {{missing}, "folder '" + missing + "': No such file or directory"},
      {{"--list", plain}, "folder '" + plain + "': Not a directory"},
      {{plain}, "folder '" + plain + "': Not a directory"},
      {{""}, "folder '': No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    // The editor on a folder it cannot use does not start: no terminal is
    // touched, and standard output stays empty.
    const Ran r = runBinary(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // The command line itself was well formed, so the message ends without the pointer to --help,
    // though the status is 2 as well.
    EXPECT_EQ(r.err, "quartermaster: " + c.message + "\n");
  }
}

TEST(CommandLine, SlotsThatCannotBeShown) {
  GameFolder folder;
  // File numbers run one behind slot numbers: game.sv1 is slot 2 and game.sv2 is slot 3. No
  // game.sv0 is made, which leaves slot 1 empty.
  mkdir(folder.file("game.sv1").c_str(), 0755);
  folder.put("game.sv2", std::vector<uint8_t>(25353, 0));
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(3, 0);
  folder.put("game.sv9", build::buildSave(recipe));
  struct Case {
    std::string slot, message;
  };
  const std::vector<Case> cases = {
      {"1", "slot 1 (game.sv0) is empty"},
      {"2", "slot 2 (game.sv1) is not available: a folder"},
      {"3",
       "slot 3 (game.sv2) has a layout the editor does not know "
       "(25353 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    // A refusal is the same in every format: the message goes to standard error, and not even an
    // empty JSON document reaches standard output.
    for (const char* format : {"text", "json", "csv"}) {
      const Ran r = runCli({"--show", c.slot, folder.path, "-f", format});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "quartermaster: " + c.message + "\n");
    }
  }
  // Slot 0 is the tenth, game.sv9.
  const Ran r = runCli({"--show", "0", folder.path, "-f", "json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"file\": \"game.sv9\""), std::string::npos);

  // A save its user may not read.
  if (!canBecomeNobody())
    GTEST_SKIP() << "cannot start a program as another user (needs root)";
  // Others may enter the folder but not read the save. Were the folder closed to them too, the
  // refusal would not be about the file.
  chmod(folder.path.c_str(), 0755);
  chmod(folder.file("game.sv9").c_str(), 0600);
  How nobody;
  nobody.asNobody = true;
  const Ran denied = runBinary({"--show", "0", folder.path}, nobody);
  EXPECT_EQ(denied.status, 1);
  EXPECT_EQ(denied.out, "");
  // The message names the slot as it was typed, 0 and not 10.
  EXPECT_EQ(denied.err,
            "quartermaster: slot 0 (game.sv9) is not available: Permission "
            "denied\n");
}

// A folder of every kind of save, and every way of looking at it.
struct Looks {
  GameFolder folder;
  std::vector<std::vector<std::string>> commands;
  Looks() {
    build::SaveSpec recipe;
    recipe.units = build::sampleUnits(25, 0);
    folder.put("game.sv0", build::buildSave(recipe));
    // One recipe serves several saves, so a setting stays until it is put back: pbem is set for
    // slot 2 and cleared again before slot 3 is built.
    recipe.pbem = 1;
    // The name is in capitals, yet it is still slot 2's file: names are matched without regard to
    // case.
    folder.put("GAME.SV1", build::buildSave(recipe));
    recipe.pbem = 0;
    recipe.flaws = {{20, build::Flaw::YTooLarge}};
    folder.put("game.sv2", build::buildSave(recipe));
    folder.put("game.sv3", std::vector<uint8_t>(100, 7));
    mkdir(folder.file("game.sv4").c_str(), 0755);
    // The target is relative, so it is looked up in the link's own folder whatever folder the
    // program starts in. googletest's ASSERT macros cannot be used in a constructor, hence the
    // exception.
    if (symlink("game.sv0", folder.file("game.sv5").c_str()) != 0)
      throw std::runtime_error("symlink");
    commands = {{"--list", folder.path},
                {"--list", "--format", "text", folder.path},
                {"--help"},
                {"--version"}};
    // Ten slots in three formats give 30 commands, 34 with the four above. Slot 0 is the tenth, so
    // the range covers every slot, empty and unreadable ones included.
    for (int slot = 0; slot <= 9; ++slot)
      for (const char* format : {"text", "json", "csv"})
        commands.push_back(
            {"--show", std::to_string(slot), "--format", format, folder.path});
  }
};

// The files, their bytes, modes and times, and the folder itself are as
// they were; and this holds for the folder the program starts in too.
// The names in a folder and the bytes of each.
std::map<std::string, std::vector<uint8_t>> held(const GameFolder& folder) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& [name, entry] : snapshot(folder.path).entries)
    files[name] = entry.bytes;
  return files;
}

// Slot 10 is the tenth slot, game.sv9, in every mode, as 0 is: the same
// commands with 10 and with 0, on two copies of a folder, say the same,
// end the same and leave the same bytes.
TEST(CommandLine, TenIsTheTenthSlotAsZeroIs) {
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(3, 0);
  const std::vector<uint8_t> tenth = build::buildSave(recipe);
  GameFolder zero, ten;
  for (GameFolder* f : {&zero, &ten}) f->put("game.sv9", tenth);
  // The document of the tenth slot with a change, and the same naming the
  // slot 10.
  nlohmann::json document = nlohmann::json::parse(
      runCli({"--show", "0", zero.path, "-f", "json"}).out);
  document["units"][0]["fuel"] = 7;
  // The path is the folder's with a suffix, so the file lies beside the folder, not in it. Inside,
  // it would make the two folders differ in held(). It is therefore removed by hand at the end.
  const std::string documentPath = zero.path + "-document.json";
  std::ofstream(documentPath) << document.dump();
  // This document names slot 10 outright and must be taken for both spellings on the command line.
  // Its fuel is 8 where the first has 7, so applying it after the first still changes something.
  document["slot"] = 10;
  document["units"][0]["fuel"] = 8;
  const std::string namedTenPath = zero.path + "-ten.json";
  std::ofstream(namedTenPath) << document.dump();

  // The order matters, as each command works on what the ones before it left. The dry run comes
  // before the same edits in earnest, and the diffs and the restore come after writes. "N" stands
  // at index 1 in each, where the loop puts the slot.
  const std::vector<std::vector<std::string>> commands = {
      {"--show", "N"},
      {"--show", "N", "-f", "json"},
      {"--show", "N", "-f", "csv"},
      {"--set", "N", "2.fuel=99", "axis=1234", "--dry-run"},
      {"--set", "N", "2.fuel=99", "axis=1234"},
      {"--diff", "N"},
      {"--diff", "N", "-f", "json"},
      {"--apply", "N", documentPath},
      {"--apply", "N", namedTenPath},
      {"--restore", "N"},
      {"--diff", "N"},
  };
  // Taken by value, because the slot and the folder are written into the copy.
  for (std::vector<std::string> command : commands) {
    SCOPED_TRACE(command[0] + " " + (command.size() > 2 ? command[2] : ""));
    std::vector<std::string> withTen = command;
    command[1] = "0";
    withTen[1] = "10";
    command.push_back(zero.path);
    withTen.push_back(ten.path);
    const Ran a = runCli(command), b = runCli(withTen);
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_NE(a.out, "");
    // Equal output also means that a command may mention neither the folder's path nor the slot as
    // typed, since those differ between the two runs.
    EXPECT_EQ(b.status, a.status);
    EXPECT_EQ(b.out, a.out);
    EXPECT_EQ(b.err, a.err);
    // Checked after every command, so a difference is reported at the step that caused it and not
    // at the end.
    EXPECT_TRUE(held(ten) == held(zero));
  }
  // The commands went to game.sv9, and changed it.
  EXPECT_FALSE(zero.get("game.sv9") == tenth);
  std::remove(documentPath.c_str());
  std::remove(namedTenPath.c_str());
}

TEST(CommandLine, NothingIsWritten) {
  Looks looks;
  // An empty folder to start in, so that a stray file left in the current folder would show.
  GameFolder cwd;
  How in;
  in.cwd = cwd.path;
  const FolderState before = snapshot(looks.folder.path);
  const FolderState cwdBefore = snapshot(cwd.path);
  for (const auto& args : looks.commands) {
    SCOPED_TRACE(joined(args));
    const Ran r = runBinary(args, in);
    // 0 or 1: some slots cannot be shown, but no command here is a wrong one (2) or fails to write
    // its output (3).
    EXPECT_GE(r.status, 0);
    EXPECT_LE(r.status, 1);
    EXPECT_TRUE(snapshot(looks.folder.path) == before);
    EXPECT_TRUE(snapshot(cwd.path) == cwdBefore);
  }
  // Shows that the snapshot did see the six entries of Looks; two empty snapshots would compare
  // equal as well.
  EXPECT_EQ(before.entries.size(), 6u);
}

// An editor holding the save locked does not hold these modes up.
TEST(CommandLine, TakesNoLockAndWaitsForNone) {
  Looks looks;
  // Opened for writing too, since fcntl grants a write lock just on a descriptor that can write.
  const int fd = open(looks.folder.file("game.sv0").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  // The word struct is needed because a function has the same name. The braces set start and
  // length to 0, and a length of 0 reaches to the end of the file, however long it is.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(fd, F_SETLK, &whole), 0);
  // A separate process is needed here: fcntl locks belong to a process and do not stand in the way
  // of the one that holds them.
  const Ran list = runBinary({"--list", looks.folder.path});
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(lines(list.out)[0],
            "1\tgame.sv0\t1\tPoland\tCampaign\t25\t500\t300\t\t");
  const Ran show = runBinary({"--show", "1", "-f", "csv", looks.folder.path});
  EXPECT_EQ(show.status, 0);
  // The comparison run comes last on purpose. When a process closes any descriptor of a file, its
  // fcntl locks on that file are dropped, so reading the save from within the test earlier could
  // undo the lock.
  EXPECT_EQ(show.out,
            runCli({"--show", "1", "-f", "csv", looks.folder.path}).out);
  close(fd);
}

// No terminal at all: a new session without one, TERM unset, standard
// input /dev/null, output to pipes.
TEST(CommandLine, NeedsNoTerminal) {
  Looks looks;
  How detached;
  detached.detached = true;
  for (const auto& args : looks.commands) {
    SCOPED_TRACE(joined(args));
    const Ran real = runBinary(args, detached);
    // The expected result is taken from the run inside the test, so this checks that the lack of a
    // terminal changes nothing, not what the output should be.
    const Ran inside = runCli(args);
    EXPECT_EQ(real.status, inside.status);
    EXPECT_EQ(real.out, inside.out);
    EXPECT_EQ(real.err, inside.err);
  }
}

// Standard output that cannot be written: the reason, exit status 3, for
// every mode that writes; in-process and as the real binary.
TEST(CommandLine, AWriteErrorOnStandardOutputNamesItsReason) {
  Looks looks;
  const std::vector<std::vector<std::string>> commands = {
      {"--help"},
      {"--version"},
      {"--list", looks.folder.path},
      {"--list", "-f", "text", looks.folder.path},
      {"--show", "1", looks.folder.path},
      {"--show", "1", "-f", "json", looks.folder.path},
      {"--show", "1", "-f", "csv", looks.folder.path}};
  struct Target {
    const char* what;
    int fd;
    std::string reason;
  };
  // Every write to this device fails as if the disk were full, so no disk has to be filled.
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  const std::vector<Target> targets = {
      {"a full disk", full, "No space left on device"},
      {"a closed descriptor", -1, "Bad file descriptor"}};
  for (const auto& args : commands) {
    SCOPED_TRACE(joined(args));
    for (const Target& t : targets) {
      SCOPED_TRACE(t.what);
      // A new buffer for each run, so that an error kept from the run before cannot be taken for
      // this one's. It is declared before the stream that uses it and so outlives it.
      cli::DescriptorBuffer buffer(t.fd);
      std::ostream out(&buffer);
      std::ostringstream err;
      cli::Output output{out, err, false, {}};
      // parse() gets the program's name as its first element, as main does in argv; without it the
      // first option would be taken for the name.
      std::vector<std::string> argv = {"quartermaster"};
      argv.insert(argv.end(), args.begin(), args.end());
      EXPECT_EQ(cli::run(cli::parse(argv), output), 3);
      EXPECT_EQ(err.str(), "quartermaster: cannot write to standard output: " +
                               t.reason + "\n");
    }
    // The built program is tried against the full device; the closed descriptor is covered by the
    // run above.
    How toFull;
    toFull.out = "/dev/full";
    const Ran real = runBinary(args, toFull);
    EXPECT_EQ(real.status, 3);
    EXPECT_EQ(real.err,
              "quartermaster: cannot write to standard output: No space left "
              "on device\n");
  }
  close(full);
  // Written whole, the same buffer gives what the stream had, and no error.
  GameFolder folder;
  const std::string file = folder.file("out");
  // The file is made first, empty, because the open below does not create it.
  folder.put("out", {});
  const int fd = open(file.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  {
    cli::DescriptorBuffer buffer(fd);
    std::ostream out(&buffer);
    std::ostringstream err;
    cli::Output output{out, err, false, {}};
    EXPECT_EQ(cli::run(cli::parse(std::vector<std::string>{
                           "quartermaster", "--show", "1", "-f", "json",
                           looks.folder.path}),
                       output),
              0);
    EXPECT_EQ(buffer.error(), 0);
  }
  close(fd);
  const std::vector<uint8_t> written = folder.get("out");
  EXPECT_EQ(std::string(written.begin(), written.end()),
            runCli({"--show", "1", "-f", "json", looks.folder.path}).out);
}

// The editor without a terminal does not start: status 2, not the 1 it
// ends with itself, so that a script (make demo) can tell.
TEST(CommandLine, TheEditorWithoutATerminalDoesNotStart) {
  // A folder that exists, because one that cannot be used is reported before the terminal is asked
  // for. runBinary gives the program no terminal, so that is what remains to complain about.
  GameFolder folder;
  const Ran r = runBinary({folder.path});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "quartermaster: standard input and output must be a terminal\n");
}

TEST(CommandLine, ExitStatuses) {
  Looks looks;
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // Slot N is file N-1 of Looks, so 4 is the 100 bytes of game.sv3. A slot that exists but cannot
  // be shown ends with 1; slot 70 and a missing folder end with 2.
  const std::vector<Case> cases = {
      {{"--list", looks.folder.path}, 0},
      {{"--show", "1", looks.folder.path}, 0},
      {{"--show", "2", looks.folder.path}, 0},  // PBEM: shown, not edited
      {{"--show", "3", looks.folder.path}, 0},  // faulty record: shown
      {{"--show", "4", looks.folder.path}, 1},  // unknown layout
      {{"--show", "5", looks.folder.path}, 1},  // a folder
      {{"--show", "6", looks.folder.path}, 0},  // a link to a save
      {{"--show", "7", looks.folder.path}, 1},  // empty
      {{"--show", "70", looks.folder.path}, 2},
      {{"--list", looks.folder.file("none")}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args));
    EXPECT_EQ(runBinary(c.args).status, c.status);
  }
}

#ifdef QM_HAVE_PTY
// quartermaster DIR is the editor on DIR's saves, whatever folder it is
// started in; it still ends with status 1.
TEST(CommandLine, TheEditorOnAFolder) {
  // The editor needs a description of this terminal type to draw on it, so the test is skipped on
  // a system that has none.
  if (!e2e::haveTerminfo("xterm-256color")) GTEST_SKIP() << "no terminfo";
  GameFolder saves, elsewhere;
  build::SaveSpec recipe;
  recipe.label1 = "Far away";
  recipe.label2 = "In DIR";
  recipe.units = build::sampleUnits(3, 0);
  saves.put("game.sv2", build::buildSave(recipe));
  // label2 is the same in both saves, so label1 is what tells the two folders apart on the screen.
  recipe.label1 = "Right here";
  elsewhere.put("game.sv0", build::buildSave(recipe));
  // The script passes the folder on as an argument. Its exec puts the editor in the shell's place,
  // so the exit status seen at the end is the editor's own. The quotes keep a path with spaces as
  // one word.
  const std::string script = elsewhere.file("start.sh");
  {
    std::ofstream out(script);
    out << "#!/bin/sh\nexec '" << binaryPath() << "' '" << saves.path << "'\n";
  }
  chmod(script.c_str(), 0755);
  e2e::Terminal::Options options;
  options.program = script;
  options.folder = elsewhere.path;
  e2e::Terminal t(options);
  ASSERT_TRUE(t.waitForText("file number to edit")) << t.screenText();
  // Slot N stands on row N + 6: slot 3 on row 9, slot 1 on row 7. Slot 1 is empty in the folder
  // given and filled in the one started in, so the two checks below would fail if the wrong folder
  // were read.
  EXPECT_NE(t.rowText(9).find("3  Far away"), std::string::npos)
      << t.screenText();
  EXPECT_NE(t.rowText(7).find("-empty-"), std::string::npos);
  EXPECT_EQ(t.screenText().find("Right here"), std::string::npos);
  t.send("3");
  // The count is that of the three units put in the save, so the file has been opened, not just
  // listed.
  ASSERT_TRUE(t.waitForText("Unit   1 of   3")) << t.screenText();
  t.send("qy");
  EXPECT_EQ(t.waitExit(), 1);
}
#endif

}  // namespace
}  // namespace qm::test
