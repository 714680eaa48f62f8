// The command line in the GNU style (getopt_long), --help and --version,
// and the dispatch to the modes.
#include <getopt.h>
#include <unistd.h>

#include <cstring>

#include "cli/cli.h"
#include "cli/modes.h"

namespace qm::cli {
namespace {

constexpr const char* kUsage = R"usage(Usage: quartermaster [DIR]
       quartermaster --list [DIR] [--format text|tsv]
       quartermaster --show N [DIR] [--format text|json|csv]
       quartermaster --help | --version

Without an option: the full-screen editor of the Panzer General saves
game.sv0 ... game.sv9 in DIR (the current folder when DIR is left out).

  -l, --list           one line per save slot: the slot as the menu shows it,
                       the file, then "empty", "not available (why)",
                       "unknown layout (LENGTH bytes)", or the layout, both
                       labels, the units, Axis and Allied prestige, "PBEM"
                       and the report code of a faulty record
  -s, --show N         the units of slot N (1 to 9, 0 for the tenth) as the
                       roster shows them, then prestige, layout, map bounds,
                       PBEM flag and report code
  -f, --format FORMAT  --list: text (aligned columns; the default on a
                       terminal) or tsv (tab-separated; the default
                       otherwise); --show: text (the default), json or csv
  -h, --help           this help
  -V, --version        the program's name, version and licence

--list and --show only read: they open the saves for reading only, write
nothing and need no terminal. Exit status: 0 done; 1 slot N holds no save
that can be shown; 2 a wrong command line or folder; 3 standard output could
not be written. The editor ends with status 1, and with 2 when it cannot
start on the terminal.
)usage";

constexpr const char* kVersion =
    R"version(Copyright (C) 2026 The Quartermaster developers.
License: MIT (Expat) <https://spdx.org/licenses/MIT.html>.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
)version";

Command failed(std::string what) {
  Command c;
  c.mode = Mode::Error;
  c.error = std::move(what);
  return c;
}

bool formatNamed(const std::string& name, Format& format) {
  static const struct {
    const char* name;
    Format format;
  } kFormats[] = {{"text", Format::Text},
                  {"tsv", Format::Tsv},
                  {"json", Format::Json},
                  {"csv", Format::Csv}};
  for (const auto& f : kFormats)
    if (name == f.name) {
      format = f.format;
      return true;
    }
  return false;
}

}  // namespace

Command parse(const std::vector<std::string>& args) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  argv.reserve(copy.size() + 1);
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  return parse(static_cast<int>(copy.size()), argv.data());
}

Command parse(int argc, char** argv) {
  static const option kOptions[] = {{"list", no_argument, nullptr, 'l'},
                                    {"show", required_argument, nullptr, 's'},
                                    {"format", required_argument, nullptr, 'f'},
                                    {"help", no_argument, nullptr, 'h'},
                                    {"version", no_argument, nullptr, 'V'},
                                    {nullptr, 0, nullptr, 0}};
  // getopt_long reorders the arguments; it works on a copy.
  std::vector<char*> args(argv, argv + argc);
  args.push_back(nullptr);
  bool list = false, show = false, help = false, version = false;
  std::string slotText, formatText;
  bool formatGiven = false;
  opterr = 0;  // every message is our own
  optind = 0;  // from the start, also when called again
  int option;
  while ((option = getopt_long(argc, args.data(), ":ls:f:hV", kOptions,
                               nullptr)) != -1) {
    switch (option) {
      case 'l':
        list = true;
        break;
      case 's':
        show = true;
        slotText = optarg;
        break;
      case 'f':
        formatGiven = true;
        formatText = optarg;
        break;
      case 'h':
        help = true;
        break;
      case 'V':
        version = true;
        break;
      case ':':
        return failed(optopt == 's' ? "option '--show' needs a slot number"
                                    : "option '--format' needs a format");
      default: {
        const std::string given = args[optind - 1];
        if (given.rfind("--", 0) != 0)
          return failed(std::string("unknown option '-") +
                        static_cast<char>(optopt) + "'");
        // A known long option with an argument it does not take.
        if (optopt != 0)
          return failed("option '" + given.substr(0, given.find('=')) +
                        "' takes no argument");
        return failed("unknown option '" + given + "'");
      }
    }
  }
  if (help) {
    Command c;
    c.mode = Mode::Help;
    return c;
  }
  if (version) {
    Command c;
    c.mode = Mode::Version;
    return c;
  }

  Command c;
  if (argc - optind > 1)
    return failed(std::string("more than one folder given ('") + args[optind] +
                  "', '" + args[optind + 1] + "')");
  if (argc - optind == 1) {
    c.folder = args[optind];
    c.folderGiven = true;
  }
  if (list && show) return failed("--list and --show cannot be used together");
  if (list) c.mode = Mode::List;
  if (show) {
    c.mode = Mode::Show;
    if (slotText.size() != 1 || slotText[0] < '0' || slotText[0] > '9')
      return failed("slot number '" + slotText +
                    "' is not one of 1 to 9, or 0 for the tenth");
    c.slot = slotText[0] == '0' ? 10 : slotText[0] - '0';
  }
  if (formatGiven) {
    if (!formatNamed(formatText, c.format))
      return failed("unknown format '" + formatText + "'");
    if (c.mode == Mode::Editor)
      return failed("--format goes with --list or --show");
    if (c.mode == Mode::List && c.format != Format::Text &&
        c.format != Format::Tsv)
      return failed("--list writes text or tsv, not '" + formatText + "'");
    if (c.mode == Mode::Show && c.format == Format::Tsv)
      return failed("--show writes text, json or csv, not 'tsv'");
  }
  return c;
}

bool usableFolder(const std::string& folder, std::string& reason) {
  // The saves are looked up by reading the folder's entries.
  const int error = Files(folder).unusable();
  if (error != 0) reason = std::strerror(error);
  return error == 0;
}

int run(const Command& command, Output& output) {
  int status = kDone;
  switch (command.mode) {
    case Mode::Error:
      output.err << "quartermaster: " << command.error
                 << "; see 'quartermaster --help'\n";
      return kWrongCommand;
    case Mode::Editor:
      output.err << "quartermaster: the editor needs a terminal\n";
      return kWrongCommand;
    case Mode::Help:
      output.out << kUsage << "\nThe user guide: " << guidePath()
                 << "\nThe manual: man quartermaster\n";
      break;
    case Mode::Version:
      output.out << "quartermaster " << QM_VERSION << "\n" << kVersion;
      break;
    case Mode::List:
    case Mode::Show: {
      std::string reason;
      if (!usableFolder(command.folder, reason)) {
        output.err << "quartermaster: folder '" << command.folder
                   << "': " << reason << "\n";
        return kWrongCommand;
      }
      Files files(command.folder);
      files.fault = output.fault;
      status = command.mode == Mode::List ? listSlots(command, output, files)
                                          : showSlot(command, output, files);
      break;
    }
  }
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
