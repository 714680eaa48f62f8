// trace: a whole-program trace of many random sessions, to show that a change
// meant to leave the program as it was leaves everything the user sees as it
// was. Each session is a random game folder (saves of random layouts with
// random units and faulty records, play-by-e-mail saves, files of unknown
// length, a slot name taken by a folder, a name in capitals), a random key
// script, now and then the beta notice and a file operation that fails; the
// trace holds every grid the program shows (each cell's glyph and colours,
// the cursor), the tones and bells, the standard output, the exit status and
// every file the run leaves in the folder, then the command line's --list
// and --show of every slot in each format.
//
//   trace [SESSIONS [FIRST]]   one line per session: its number and digest
//   trace --dump SESSION       that session's whole trace, readable
//
// The game folder is trace-folder in the current folder, or QM_TRACE_FOLDER.
//
// Compare the digests of two builds with diff; --dump shows where two
// differ.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "harness.h"
#include "save/layout.h"
#include "savebuilder.h"

namespace {

// SplitMix64: the same numbers on every platform and library.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 to n - 1.
  int below(int n) {
    return static_cast<int>(next() % static_cast<uint64_t>(n));
  }
  bool chance(int percent) { return below(100) < percent; }

 private:
  uint64_t state_;
};

// Every grid the program shows goes into the trace: each one the console
// presents (before a wait or a sleep, at the end), and the one in place
// each time a key is taken, since the queued keys leave the program no wait.
class TracingBackend : public qm::ScriptedBackend {
 public:
  explicit TracingBackend(std::string& trace) : trace_(trace) {}
  const qm::Console* console = nullptr;
  void present(const qm::Console& shown) override {
    ScriptedBackend::present(shown);
    grid("presented", shown);
  }
  uint16_t takeKey() override {
    if (console != nullptr) grid("key", *console);
    const uint16_t k = ScriptedBackend::takeKey();
    char code[8];
    std::snprintf(code, sizeof code, "%04x", k);
    trace_ += std::string("takes ") + code + "\n";
    return k;
  }
  void grid(const char* when, const qm::Console& shown) {
    trace_ += std::string(when) + " grid cursor " +
              std::to_string(shown.wherex()) + "," +
              std::to_string(shown.wherey()) +
              (shown.cursorShown() ? " shown" : " hidden") + "\n";
    for (int y = 1; y <= qm::kRows; ++y) {
      std::string row;
      for (int x = 1; x <= qm::kColumns; ++x) {
        const qm::Cell& c = shown.cell(x, y);
        char cell[8];
        std::snprintf(cell, sizeof cell, "%02x%x%x", c.ch, c.fg, c.bg);
        row += cell;
      }
      trace_ += row + "\n";
    }
  }

 private:
  std::string& trace_;
};

const uint16_t kKeys[] = {
    qm::key::Up,       qm::key::Down,      qm::key::Left,
    qm::key::Right,    qm::key::PageUp,    qm::key::PageDown,
    qm::key::Home,     qm::key::End,       qm::key::Enter,
    qm::key::Enter,    qm::key::Backspace, qm::key::Digit[0],
    qm::key::Digit[1], qm::key::Digit[2],  qm::key::Digit[3],
    qm::key::Digit[5], qm::key::Digit[9],  qm::key::KeypadDigit[4],
    qm::key::P,        qm::key::p,         qm::key::Y,
    qm::key::y,        qm::key::N,         qm::key::n,
    qm::key::Escape,   qm::key::Other,     qm::key::Tab};
constexpr int kKeyCount = static_cast<int>(sizeof kKeys / sizeof kKeys[0]);

std::string hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  char b[4];
  for (uint8_t c : bytes) {
    std::snprintf(b, sizeof b, "%02x", c);
    text += b;
  }
  return text;
}

// Fills the folder with this session's slots; returns the slots' numbers.
std::vector<int> makeFolder(Random& r, const qm::test::GameFolder& folder) {
  std::vector<int> made;
  const int slots = 1 + r.below(4);
  for (int i = 0; i < slots; ++i) {
    const int slot = r.below(10);
    if (std::find(made.begin(), made.end(), slot) != made.end()) continue;
    made.push_back(slot);
    std::string name = "game.sv" + std::to_string(slot);
    if (r.chance(5)) name = "GAME.SV" + std::to_string(slot);
    const int kind = r.below(100);
    if (kind < 4) {
      std::filesystem::create_directory(folder.file(name));
      continue;
    }
    if (kind < 10) {
      std::vector<uint8_t> bytes(static_cast<size_t>(r.below(3000)));
      if (r.chance(20)) bytes.resize(65536 + static_cast<size_t>(r.below(100)));
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(r.below(256));
      folder.put(name, bytes);
      continue;
    }
    qm::build::SaveSpec recipe;
    recipe.layout = r.below(28);
    recipe.seed = static_cast<uint32_t>(r.next());
    recipe.noise = r.chance(80);
    const int units = r.chance(5) ? 0 : 1 + r.below(r.chance(50) ? 12 : 60);
    recipe.units = qm::build::sampleUnits(units, recipe.layout,
                                          static_cast<uint32_t>(r.next()));
    for (qm::build::UnitSpec& u : recipe.units) {
      if (r.chance(10)) u.strength = 0;
      if (r.chance(10)) u.experience = r.below(1000);
      if (r.chance(5)) {
        u.name.clear();
        for (int c = r.below(24); c > 0; --c)
          u.name += static_cast<char>(32 + r.below(224));
      }
    }
    if (r.chance(15)) {
      const int at = units > 0 ? r.below(units + 2) : 0;
      recipe.flaws.push_back({at, static_cast<qm::build::Flaw>(r.below(7))});
    }
    recipe.axisPrestige = static_cast<uint16_t>(r.next());
    recipe.alliedPrestige = static_cast<uint16_t>(r.next());
    if (r.chance(5)) recipe.pbem = 1;
    if (r.chance(10)) recipe.label1 = "Label \x01\xB0\xDB with 14 b";
    if (r.chance(10)) recipe.label2 = std::string("Two\0zero", 8);
    folder.put(name, qm::build::buildSave(recipe));
  }
  return made;
}

void traceEditor(Random& r, const qm::test::GameFolder& folder,
                 const std::vector<int>& slots, std::string& trace) {
  TracingBackend backend(trace);
  if (r.chance(10)) backend.keys({qm::key::Digit[r.below(10)]});
  // The file game.svN is the menu's N + 1 (game.sv9's is 0).
  const int file =
      slots[static_cast<size_t>(r.below(static_cast<int>(slots.size())))];
  backend.keys({qm::key::Digit[(file + 1) % 10]});
  std::vector<uint16_t> script;
  for (int k = 5 + r.below(r.chance(30) ? 300 : 60); k > 0; --k) {
    if (r.chance(2)) {
      script.push_back(r.chance(50) ? qm::key::Q : qm::key::q);
    } else if (r.chance(15)) {
      // A value typed into the entry field.
      script.push_back(qm::key::Enter);
      for (int d = r.below(5); d > 0; --d)
        script.push_back(qm::key::Digit[r.below(10)]);
      script.push_back(qm::key::Enter);
    } else {
      script.push_back(kKeys[r.below(kKeyCount)]);
    }
  }
  if (r.chance(40))
    for (uint16_t k : {qm::key::Q, qm::key::y, qm::key::y}) script.push_back(k);
  backend.keys(script);
  qm::Console console(backend);
  backend.console = &console;
  qm::Files files(folder.path);
  long failAt = -1;
  bool shortWrite = false;
  if (r.chance(20)) {
    failAt = r.below(r.chance(50) ? 40 : 400);
    shortWrite = r.chance(30);
  }
  long operations = 0;
  files.fault = [&](const qm::Operation& o) {
    if (operations++ != failAt) return qm::Fault::None;
    trace +=
        "fault on " + std::string(qm::opName(o.op)) + " of " + o.file + "\n";
    return shortWrite && o.op == qm::FileOp::Write ? qm::Fault::Short
                                                   : qm::Fault::Fail;
  };
  qm::Editor editor(console, files);
  if (r.chance(5)) editor.VersionStatus = 1;
  int status = -1;
  try {
    status = editor.run();
  } catch (const qm::ScriptEnded&) {
  }
  backend.grid("last", console);
  trace += "status " + std::to_string(status) + " keys left " +
           std::to_string(backend.queue.size()) + " clock " +
           std::to_string(backend.clock) + " bells " +
           std::to_string(backend.bells) + " tone bells " +
           std::to_string(backend.toneBells) + "\n";
  for (const qm::Tone& t : backend.tones)
    trace += "tone " + std::to_string(t.hz) + " " + std::to_string(t.start) +
             " " + std::to_string(t.duration) + "\n";
  trace += "stdout " +
           hex(std::vector<uint8_t>(console.standardOutput().begin(),
                                    console.standardOutput().end())) +
           "\n";
}

void traceFolder(const qm::test::GameFolder& folder, std::string& trace) {
  for (const std::string& name : folder.entries()) {
    const std::string path = folder.file(name);
    if (std::filesystem::is_directory(path)) {
      trace += "folder " + name + "\n";
      continue;
    }
    trace += "file " + name + " " + hex(folder.get(name)) + "\n";
  }
}

void traceCommandLine(const qm::test::GameFolder& folder, std::string& trace) {
  std::vector<std::vector<std::string>> commands = {{"--list"},
                                                    {"--list", "--format=tsv"}};
  for (int slot = 0; slot < 10; ++slot)
    for (const char* format : {"text", "json", "csv"})
      commands.push_back(
          {"--show", std::to_string(slot), std::string("--format=") + format});
  for (std::vector<std::string> args : commands) {
    args.insert(args.begin(), "quartermaster");
    args.push_back(folder.path);
    std::ostringstream out, err;
    qm::cli::Output output{out, err, false, {}};
    const qm::cli::Command command = qm::cli::parse(args);
    const int status = qm::cli::run(command, output);
    std::string text = out.str() + "\n--\n" + err.str();
    // The folder's temporary name is no part of the trace.
    for (size_t at; (at = text.find(folder.path)) != std::string::npos;)
      text.replace(at, folder.path.size(), "DIR");
    trace += "command";
    for (size_t i = 1; i + 1 < args.size(); ++i) trace += " " + args[i];
    trace += " status " + std::to_string(status) + "\n" + text + "\n";
  }
}

// The game folder, at the same place in every run (its name is on the
// screen where a folder cannot be read), empty at the start of a session.
struct TraceFolder : qm::test::GameFolder {
  explicit TraceFolder(const std::string& at) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    path = at;
    std::filesystem::remove_all(path, ignored);
    std::filesystem::create_directory(path);
  }
};

std::string folderPath = "trace-folder";

std::string session(int n) {
  Random r(static_cast<uint64_t>(n));
  TraceFolder folder(folderPath);
  std::string trace;
  const std::vector<int> slots = makeFolder(r, folder);
  traceFolder(folder, trace);
  traceEditor(r, folder, slots, trace);
  traceFolder(folder, trace);
  traceCommandLine(folder, trace);
  return trace;
}

// FNV-1a, 64 bits.
uint64_t digest(const std::string& text) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001B3ull;
  }
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* at = std::getenv("QM_TRACE_FOLDER")) folderPath = at;
  if (argc == 3 && std::string(argv[1]) == "--dump") {
    std::fputs(session(std::stoi(argv[2])).c_str(), stdout);
    return 0;
  }
  const int count = argc > 1 ? std::stoi(argv[1]) : 2000;
  const int first = argc > 2 ? std::stoi(argv[2]) : 0;
  for (int n = first; n < first + count; ++n)
    std::printf("%d %016llx\n", n,
                static_cast<unsigned long long>(digest(session(n))));
  return 0;
}
