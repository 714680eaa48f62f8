// The command line's options, one row each, in the order --help lists them:
// the modes, what each takes and does, and the two options that change how a
// mode works (--dry-run, --format). parse reads the arguments by this table,
// run carries out the mode by it and --help is made from it; the bash and zsh
// completions, the man page, the guide and the README are checked against it
// (tests/cli/modelists_test.cpp). A new mode is a row here, the value of
// Mode that names it and the function that carries it out (cli/modes.h).
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "save/result.h"

namespace qm::cli {

struct Option;

// Takes a mode's operands (the arguments that are no option) into the
// command, leaving those it does not take in `operands` (the folder); what
// is wrong with ones it refuses.
using OperandReader = Outcome<void> (*)(const Option& mode,
                                        std::vector<std::string>& operands,
                                        Command& c);
// Carries out a mode; its exit status.
using Runner = int (*)(const Command& command, Output& output);

struct Option {
  enum class Role {
    Mode,    // what the program does: one of these at a time
    Alone,   // --help, --version: a mode that wins over every other
    DryRun,  // --dry-run, for the modes that take it
    Format,  // --format FORMAT, for the modes that take it
    Units,   // --units UNITS, for the modes that take it
    Hex,     // --hex RANGE, for the modes that take it
    Editor   // --more-keys: how the full-screen editor works
  };
  enum class Argument { None, Slot, Format, Words };  // N, FORMAT, UNITS...

  const char* name = "";  // "list": --list
  char letter = 0;        // 'l': -l too; 0 for none
  Role role = Role::Mode;
  Mode mode = Mode::Editor;  // Mode and Alone: the mode it asks for
  Argument argument = Argument::None;
  // After the option in --help's left column: "N FILE".
  const char* argumentWords = "";
  // Its lines in --help, each after the left column.
  const char* help = "";

  // A mode's operands in its usage line, after the option and N.
  const char* operands = "";
  OperandReader readOperands = nullptr;  // nullptr: only the folder
  // The formats it writes, the ones --format may name with it, in the
  // order they are named; Format::Default where it has fewer (all of them:
  // it takes no --format).
  std::array<Format, 3> formats{};
  bool dryRun = false;   // it takes --dry-run
  bool units = false;    // it takes --units
  bool hex = false;      // it takes --hex
  bool changes = false;  // it may write a save (the others only read)
  Runner run = nullptr;

  std::string longName() const { return "--" + std::string(name); }  // "--list"
  constexpr bool takesFormat() const { return formats[0] != Format::Default; }
  // It names a mode (Mode, Alone), not a way a mode works.
  constexpr bool asksForMode() const {
    return role == Role::Mode || role == Role::Alone;
  }
};

// The slot N names: 1 to 10, and 0 for the tenth as the menu shows it
// (game.sv9); 0 for any other text.
int slotNumber(const std::string& text);

// The table, in --help's order.
std::span<const Option> options();
// The row of mode `mode`; nullptr for Mode::Editor and Mode::Error.
const Option* optionOf(Mode mode);
// The format named `name` ("tsv"); false for none.
bool formatNamed(const std::string& name, Format& format);
// The names of the formats a mode writes, in its order.
std::vector<std::string> formatNames(const Option& mode);
// The items one after another, `between` each two but the last two, which
// have `last`: "a, b or c".
std::string listed(const std::vector<std::string>& items, const char* between,
                   const char* last);
// The modes that take --format, as its refusal with another mode names
// them, in the order its help describes them (checked against the table).
inline constexpr std::string_view kFormatModes =
    "--list, --show, --diff or --history";

}  // namespace qm::cli
