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
#include "cli/units.h"
#include "save/versions.h"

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
  const Option* units = nullptr;  // --units, with its argument
  std::string unitsText;
  const Option* hexRange = nullptr;  // --hex, with its argument
  std::string hexText;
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
  if (o.argument == Argument::Words)
    return "option '" + o.longName() + "' needs " + o.argumentWords;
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
    case Role::Units:
      asked.units = &o;
      asked.unitsText = argument;
      break;
    case Role::Hex:
      asked.hexRange = &o;
      asked.hexText = argument;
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

// The mode's operands, then the folder, and its slot, into `c`; what is
// wrong with ones it refuses.
Outcome<void> takeOperands(const Asked& asked,
                           std::vector<std::string> operands, Command& c) {
  const Option* mode = asked.mode;
  if (mode != nullptr && mode->readOperands != nullptr)
    if (Outcome<void> read = mode->readOperands(*mode, operands, c); !read)
      return read;
  if (operands.size() > 1)
    return Outcome<void>::failure("more than one folder given ('" +
                                  operands[0] + "', '" + operands[1] + "')");
  if (operands.size() == 1) {
    c.folder = operands[0];
    c.folderGiven = true;
  }
  if (mode == nullptr || mode->argument != Argument::Slot)
    return Outcome<void>::success();
  c.slot = slotNumber(asked.slotText);
  if (c.slot == 0)
    return Outcome<void>::failure(
        "slot number '" + asked.slotText +
        "' is not one of 1 to 10, or 0 for the tenth");
  return Outcome<void>::success();
}

// An option that works with some modes (`takes` says which) given with
// `mode`: the modes it goes with, where `mode` is not one of them.
Outcome<void> goesWith(const std::string& option, const Option* mode,
                       bool Option::*takes) {
  if (mode != nullptr && mode->*takes) return Outcome<void>::success();
  std::vector<std::string> takers;
  for (const Option& o : options())
    if (o.*takes) takers.push_back(o.longName());
  return Outcome<void>::failure(option + " goes with " +
                                listed(takers, ", ", " or "));
}

// A byte's offset: decimal, or hexadecimal after 0x; at most 2^20.
bool offset(const std::string& text, size_t& at) {
  const bool hex = text.size() > 2 && (text.compare(0, 2, "0x") == 0 ||
                                       text.compare(0, 2, "0X") == 0);
  const std::string digits = hex ? text.substr(2) : text;
  if (digits.empty() || digits.size() > 7 ||
      digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") !=
          std::string::npos)
    return false;
  at = std::stoul(digits, nullptr, hex ? 16 : 10);
  return at <= (size_t{1} << 20);
}

// --hex RANGE: FIRST-LAST or one offset, into `c`.
Outcome<void> byteRange(const std::string& text, Command& c) {
  const size_t dash = text.find('-');
  const bool read =
      offset(text.substr(0, dash), c.firstByte) &&
      offset(dash == std::string::npos ? text : text.substr(dash + 1),
             c.lastByte);
  c.hexGiven = read && c.firstByte <= c.lastByte;
  if (!read)
    return Outcome<void>::failure(
        "--hex '" + text +
        "' is not an offset or a range such as 32-63 or 0x20-0x3f");
  if (!c.hexGiven)
    return Outcome<void>::failure("--hex " + text + " runs backwards");
  return Outcome<void>::success();
}

// --dry-run, --units and --hex, with the mode that takes them, and
// --more-keys, with the editor, into `c`.
Outcome<void> takeSettings(const Asked& asked, Command& c) {
  if (asked.moreKeys) {
    if (asked.mode != nullptr)
      return Outcome<void>::failure(
          "--more-keys goes with the full-screen editor, not " +
          asked.mode->longName());
    c.moreKeys = true;
  }
  if (asked.dryRun) {
    if (Outcome<void> goes = goesWith("--dry-run", asked.mode, &Option::dryRun);
        !goes)
      return goes;
    c.dryRun = true;
  }
  if (asked.units != nullptr) {
    if (Outcome<void> goes =
            goesWith(asked.units->longName(), asked.mode, &Option::units);
        !goes)
      return goes;
    Outcome<UnitSelector> units = parseSelector(asked.unitsText);
    if (!units)
      return Outcome<void>::failure(asked.units->longName() + " '" +
                                    asked.unitsText + "': " + units.error);
    c.units = std::move(units.value);
    c.unitsGiven = true;
  }
  if (asked.hexRange == nullptr) return Outcome<void>::success();
  if (Outcome<void> goes =
          goesWith(asked.hexRange->longName(), asked.mode, &Option::hex);
      !goes)
    return goes;
  return byteRange(asked.hexText, c);
}

// --format, with the mode that takes it, into `c`.
Outcome<void> takeHow(const Asked& asked, Command& c) {
  const Option* mode = asked.mode;
  if (Outcome<void> settings = takeSettings(asked, c); !settings)
    return settings;
  if (!asked.formatGiven) return Outcome<void>::success();
  if (!formatNamed(asked.formatText, c.format))
    return Outcome<void>::failure("unknown format '" + asked.formatText + "'");
  if (mode == nullptr || !mode->takesFormat())
    return Outcome<void>::failure("--format goes with " +
                                  std::string(kFormatModes));
  if (std::find(mode->formats.begin(), mode->formats.end(), c.format) !=
      mode->formats.end())
    return Outcome<void>::success();
  return Outcome<void>::failure(mode->longName() + " writes " +
                                listed(formatNames(*mode), ", ", " or ") +
                                ", not '" + asked.formatText + "'");
}

}  // namespace

int slotNumber(const std::string& text) {
  if (text == "10") return 10;
  if (text.size() != 1 || text[0] < '0' || text[0] > '9') return 0;
  return text[0] == '0' ? 10 : text[0] - '0';
}

Command parse(const std::vector<std::string>& args) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  argv.reserve(copy.size() + 1);
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  Command c = parse(static_cast<int>(copy.size()), argv.data());
  // Where a quote inside an argument has a likely cause (a folder written
  // with a backslash before its closing quote, by Windows' rules), an
  // argument that also holds a folder's separator is that folder merged
  // with the argument after it, not a unit's name nor a file: refused.
  for (size_t i = 1; c.mode != Mode::Error && i < args.size(); ++i) {
    const std::string hint = argumentHint(args[i]);
    if (!hint.empty() && args[i].find_first_of("\\/") != std::string::npos)
      return failed("'" + args[i] + "' is no folder, unit or file" + hint);
  }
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
  if (Outcome<void> operands =
          takeOperands(asked, {args.begin() + optind, args.begin() + argc}, c);
      !operands)
    return failed(operands.error);
  if (Outcome<void> how = takeHow(asked, c); !how) return failed(how.error);
  return c;
}

bool moreKeysWanted(const Command& c, const char* environment) {
  return c.moreKeys || (environment != nullptr && *environment != '\0' &&
                        std::strcmp(environment, "0") != 0);
}

Outcome<void> usableFolder(const std::string& folder) {
  // The saves are looked up by reading the folder's entries.
  const int error = Files(folder).unusable();
  if (error != 0)
    return Outcome<void>::failure(std::strerror(error) + argumentHint(folder));
  return Outcome<void>::success();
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
