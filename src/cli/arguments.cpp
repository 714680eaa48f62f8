// The command line in the GNU style (getopt_long), read by the table of its
// options (cli/options.h), and the dispatch to the modes.
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli.h"
#include "cli/options.h"
#include "savefiles/versions.h"

namespace qm::cli {
namespace {

using Role = Option::Role;
using Argument = Option::Argument;

Command failed(std::string what) {
  Command c;
  c.mode = Mode::Error;
  c.error = std::move(what);
  return c;
}

// The slot N names: 1 to 10, and 0 for the tenth as the menu shows it
// (game.sv9); 0 for any other text.
int slotNumber(const std::string& text) {
  if (text == "10") return 10;
  if (text.size() != 1 || text[0] < '0' || text[0] > '9') return 0;
  return text[0] == '0' ? 10 : text[0] - '0';
}

// What the options ask for, before the operands are read.
struct Asked {
  const Option* mode = nullptr;   // the first mode given
  const Option* clash = nullptr;  // the first other mode given after it
  // --help or --version: of those given, the one first in the table.
  const Option* alone = nullptr;
  std::string slotText;  // the last mode's N
  bool formatGiven = false;
  std::string formatText;
  bool dryRun = false;
  bool moreKeys = false;
};

// The table as getopt_long takes it: each option by its letter, or by 256
// and its row's index when it has none.
struct GetoptTable {
  std::vector<option> longs;
  // The letters; ':' first: a missing argument is ':' (every message is
  // our own).
  std::string letters = ":";
};

GetoptTable getoptTable() {
  GetoptTable t;
  const std::span<const Option> all = options();
  for (size_t i = 0; i < all.size(); ++i) {
    const Option& o = all[i];
    const int has =
        o.argument == Argument::None ? no_argument : required_argument;
    t.longs.push_back({o.name, has, nullptr,
                       o.letter != 0 ? o.letter : 256 + static_cast<int>(i)});
    if (o.letter != 0)
      t.letters += std::string(1, o.letter) + (has == no_argument ? "" : ":");
  }
  t.longs.push_back({nullptr, 0, nullptr, 0});
  return t;
}

// The row getopt_long's `value` stands for.
const Option& rowOf(int value) {
  const std::span<const Option> all = options();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].letter == value || 256 + static_cast<int>(i) == value)
      return all[i];
  throw std::logic_error("getopt_long gave an option of no row");
}

// The words for `given`, a long option that takes no argument, given one.
std::string takesNoArgument(const std::string& given) {
  return "option '" + given.substr(0, given.find('=')) + "' takes no argument";
}

// The words for option `o`, given as `given`, whose argument getopt_long
// refused with ':': a missing one, or (in the BSD getopt_long that mingw-w64
// has too) one given to an option that takes none.
std::string wrongArgument(const Option& o, const std::string& given) {
  if (o.argument == Argument::None) return takesNoArgument(given);
  if (o.argument == Argument::Format)
    return "option '" + o.longName() + "' needs a format";
  // A long option is named as it was given; one with a letter by its name.
  const std::string name =
      o.letter != 0 ? o.longName() : given.substr(0, given.find('='));
  return "option '" + name + "' needs a slot number";
}

// The words for `given`, which getopt_long refused with '?' (`optopt` as it
// left it).
std::string refusedOption(const std::string& given, int optopt) {
  if (given.rfind("--", 0) != 0)
    return std::string("unknown option '-") + static_cast<char>(optopt) + "'";
  // A known long option with an argument it does not take.
  if (optopt != 0) return takesNoArgument(given);
  return "unknown option '" + given + "'";
}

// What option `o` (with its argument, `argument`) asks for, into `asked`.
void take(const Option& o, const char* argument, Asked& asked) {
  switch (o.role) {
    case Role::Mode:
      if (asked.mode == nullptr)
        asked.mode = &o;
      else if (asked.clash == nullptr && o.mode != asked.mode->mode)
        asked.clash = &o;
      if (o.argument == Argument::Slot) asked.slotText = argument;
      break;
    case Role::Alone:
      if (asked.alone == nullptr || &o < asked.alone) asked.alone = &o;
      break;
    case Role::DryRun:
      asked.dryRun = true;
      break;
    case Role::Format:
      asked.formatGiven = true;
      asked.formatText = argument;
      break;
    case Role::Editor:
      asked.moreKeys = true;
      break;
  }
}

// Reads the options of `args` (getopt_long reorders them, the operands
// last, from optind on) into `asked`; "" or what is wrong.
std::string readOptions(int argc, std::vector<char*>& args, Asked& asked) {
  const GetoptTable table = getoptTable();
  opterr = 0;  // every message is our own
  optind = 0;  // from the start, also when called again
  int value;
  while ((value = getopt_long(argc, args.data(), table.letters.c_str(),
                              table.longs.data(), nullptr)) != -1) {
    if (value == ':') return wrongArgument(rowOf(optopt), args[optind - 1]);
    if (value == '?') return refusedOption(args[optind - 1], optopt);
    take(rowOf(value), optarg, asked);
  }
  return "";
}

// The mode's operands, then the folder, and its slot, into `c`; false,
// with what is wrong in `error`, for ones it refuses.
bool takeOperands(const Asked& asked, std::vector<std::string> operands,
                  Command& c, std::string& error) {
  const Option* mode = asked.mode;
  if (mode != nullptr && mode->readOperands != nullptr &&
      !mode->readOperands(*mode, operands, c, error))
    return false;
  if (operands.size() > 1) {
    error = "more than one folder given ('" + operands[0] + "', '" +
            operands[1] + "')";
    return false;
  }
  if (operands.size() == 1) {
    c.folder = operands[0];
    c.folderGiven = true;
  }
  if (mode == nullptr || mode->argument != Argument::Slot) return true;
  c.slot = slotNumber(asked.slotText);
  if (c.slot == 0)
    error = "slot number '" + asked.slotText +
            "' is not one of 1 to 10, or 0 for the tenth";
  return c.slot != 0;
}

// --dry-run and --format, with the mode that takes them, and --more-keys,
// with the editor, into `c`.
bool takeHow(const Asked& asked, Command& c, std::string& error) {
  const Option* mode = asked.mode;
  if (asked.moreKeys) {
    if (mode != nullptr) {
      error = "--more-keys goes with the full-screen editor, not " +
              mode->longName();
      return false;
    }
    c.moreKeys = true;
  }
  if (asked.dryRun) {
    std::vector<std::string> takers;
    for (const Option& o : options())
      if (o.dryRun) takers.push_back(o.longName());
    if (mode == nullptr || !mode->dryRun) {
      error = "--dry-run goes with " + listed(takers, ", ", " or ");
      return false;
    }
    c.dryRun = true;
  }
  if (!asked.formatGiven) return true;
  if (!formatNamed(asked.formatText, c.format)) {
    error = "unknown format '" + asked.formatText + "'";
    return false;
  }
  if (mode == nullptr || !mode->takesFormat()) {
    error = "--format goes with " + std::string(kFormatModes);
    return false;
  }
  if (std::find(mode->formats.begin(), mode->formats.end(), c.format) !=
      mode->formats.end())
    return true;
  error = mode->longName() + " writes " +
          listed(formatNames(*mode), ", ", " or ") + ", not '" +
          asked.formatText + "'";
  return false;
}

}  // namespace

Command parse(const std::vector<std::string>& args) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  argv.reserve(copy.size() + 1);
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  Command c = parse(static_cast<int>(copy.size()), argv.data());
  if (c.mode == Mode::Error) {
    for (size_t i = 1; i < args.size(); ++i) {
      if (const std::string hint = argumentHint(args[i]); !hint.empty()) {
        c.error += hint;
        break;
      }
    }
  }
  return c;
}

Command parse(int argc, char** argv) {
  // getopt_long reorders the arguments; it works on a copy.
  std::vector<char*> args(argv, argv + argc);
  args.push_back(nullptr);
  Asked asked;
  if (const std::string error = readOptions(argc, args, asked); !error.empty())
    return failed(error);
  Command c;
  if (argc > 0 && argv[0] != nullptr) c.program = argv[0];
  if (asked.alone != nullptr) {
    c.mode = asked.alone->mode;
    return c;
  }
  if (asked.clash != nullptr)
    return failed(asked.mode->longName() + " and " + asked.clash->longName() +
                  " cannot be used together");
  if (asked.mode != nullptr) c.mode = asked.mode->mode;
  std::string error;
  if (!takeOperands(asked, {args.begin() + optind, args.begin() + argc}, c,
                    error) ||
      !takeHow(asked, c, error))
    return failed(error);
  return c;
}

bool moreKeysWanted(const Command& c, const char* environment) {
  return c.moreKeys || (environment != nullptr && *environment != '\0' &&
                        std::strcmp(environment, "0") != 0);
}

bool usableFolder(const std::string& folder, std::string& reason) {
  // The saves are looked up by reading the folder's entries.
  const int error = Files(folder).unusable();
  if (error != 0) reason = std::strerror(error) + argumentHint(folder);
  return error == 0;
}

int run(const Command& command, Output& output) {
  if (command.mode == Mode::Error) {
    output.err << "quartermaster: " << command.error
               << "; see 'quartermaster --help'\n";
    return kWrongCommand;
  }
  const Option* mode = optionOf(command.mode);
  if (mode == nullptr) {
    output.err << "quartermaster: the editor needs a terminal\n";
    return kWrongCommand;
  }
  // A save-back prunes the versions by QM_KEEP_VERSIONS: one that cannot be
  // read writes nothing, rather than drop versions by a guess.
  if (mode->changes && !command.dryRun) {
    if (const std::string problem = versions::keptProblem(); !problem.empty()) {
      output.err << "quartermaster: " << problem << "; nothing was written\n";
      return kWrongCommand;
    }
  }
  const int status = mode->run(command, output);
  output.out.flush();
  if (!output.out) {
    const auto* buffer = dynamic_cast<DescriptorBuffer*>(output.out.rdbuf());
    const int error = buffer != nullptr ? buffer->error() : 0;
    output.err << "quartermaster: cannot write to standard output"
               << (error != 0 ? std::string(": ") + std::strerror(error) : "")
               << "\n";
    return kWriteFailed;
  }
  return status;
}

}  // namespace qm::cli
