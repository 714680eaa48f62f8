// Terminfo entries the program refuses, and the padding it sends: entries
// compiled for the test (tic) into a folder of their own, named by TERMINFO.
#include "console/terminfo.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace qm {
namespace {

// A folder of compiled entries, TERMINFO while it lives.
class EntryFolder {
 public:
  EntryFolder() {
    char name[] = "/tmp/qm-terminfo-XXXXXX";
    if (mkdtemp(name) != nullptr) path_ = name;
    setenv("TERMINFO", path_.c_str(), 1);
  }
  ~EntryFolder() {
    unloadTerminal();
    unsetenv("TERMINFO");
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  EntryFolder(const EntryFolder&) = delete;
  EntryFolder& operator=(const EntryFolder&) = delete;

  // Compiles the entry `name` of these capabilities (terminfo source, each
  // followed by a comma); false when tic refused it.
  bool add(const std::string& name, const std::string& caps) const {
    const std::string source = path_ + "/" + name + ".src";
    std::ofstream(source) << name << "|test entry,\n\t" << caps << "\n";
    const std::string command =
        "tic -x -o '" + path_ + "' '" + source + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
  }

 private:
  std::string path_;
};

// What the program needs of every entry, and sane colours.
constexpr const char* kBase =
    "clear=\\E[H\\E[2J, el=\\E[K, colors#8, "
    "setab=\\E[4%p1%dm, ";

TEST(TerminfoEntry, ACapabilityFilledWithAStringParameterIsRefused) {
  EntryFolder entries;
  struct Case {
    const char* name;
    const char* caps;
    const char* refused;  // the capability named, nullptr: loaded
  } cases[] = {
      {"qm-ok", "cup=\\E[%i%p1%d;%p2%dH, setaf=\\E[3%p1%dm,", nullptr},
      {"qm-cup-s", "cup=\\E[%p1%s;%p2%dH, setaf=\\E[3%p1%dm,", "cup"},
      {"qm-setaf-l", "cup=\\E[%i%p1%d;%p2%dH, setaf=\\E[3%p1%l%dm,", "setaf"},
      {"qm-hpa-width",
       "cup=\\E[%i%p1%d;%p2%dH, hpa=\\E[%p1%:-5sG, setaf=\\E[3%p1%dm,", "hpa"},
      {"qm-csr-prec",
       "cup=\\E[%i%p1%d;%p2%dH, csr=\\E[%p1%.3s;%p2%dr, "
       "setaf=\\E[3%p1%dm,",
       "csr"},
      // A literal percent before an s is no parameter.
      {"qm-percent", "cup=\\E[%i%p1%d;%p2%dH%%s, setaf=\\E[3%p1%dm,", nullptr},
      // A string that is sent as it is never takes parameters.
      {"qm-plain", "cup=\\E[%i%p1%d;%p2%dH, setaf=\\E[3%p1%dm, smcup=%s,",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(entries.add(c.name, std::string(kBase) + c.caps));
    TermCaps caps;
    const std::string problem = loadTerminal(c.name, caps);
    if (c.refused == nullptr) {
      EXPECT_EQ(problem, "");
      EXPECT_EQ(fillCap(caps.cup, 4, 9).substr(0, 2), "\x1b[");
      continue;
    }
    EXPECT_EQ(problem,
              std::string("the terminfo entry of the terminal type \"") +
                  c.name + "\" (TERM) is damaged: its " + c.refused +
                  " asks for a string where a number goes; mend or "
                  "remove the entry, or set TERM to another type");
    EXPECT_EQ(problem.find('\n'), std::string::npos);
  }
}

TEST(TerminfoEntry, ADelayIsSentAsABoundedNumberOfPadCharacters) {
  // Up to a second of pad characters, however long the delay the entry
  // asks for: 1000 ms at 38400 baud, 9 bits a character.
  const Padding padded{false, -1, false, '\0', 38400};
  const size_t second = 1000 * 38400 / 9000;
  struct Case {
    const char* cap;
    size_t pads;
  } cases[] = {
      {"A$<999>", 999 * 38400 / 9000},
      {"A$<1000>", second},
      {"A$<99999999999>", second},
      {"A$<999999999999999999999999999999.9*/>", second},
      {"A$<0000000000000000000000000000003>", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cap);
    std::string out;
    putCap(out, c.cap, padded);
    EXPECT_EQ(out.size(), 1 + c.pads);
    EXPECT_EQ(static_cast<size_t>(std::count(out.begin(), out.end(), '\0')),
              c.pads);
  }
  // And in a loaded entry, where the program's cursor motion takes it.
  EntryFolder entries;
  ASSERT_TRUE(entries.add(
      "qm-slow",
      std::string(kBase) +
          "cup=\\E[%i%p1%d;%p2%dH$<99999999999>, setaf=\\E[3%p1%dm,"));
  TermCaps caps;
  ASSERT_EQ(loadTerminal("qm-slow", caps), "");
  std::string out;
  putCap(out, fillCap(caps.cup, 0, 0), padded);
  EXPECT_EQ(out, "\x1b[1;1H" + std::string(second, '\0'));
}

}  // namespace
}  // namespace qm
