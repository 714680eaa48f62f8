// The command line: the full-screen editor on a folder, and the modes that
// look at the saves or change one (the table of them: cli/options.h). Every
// mode reads a save's bytes once and takes its facts from them with the
// editor's own recognition, scan and record reader (readSave,
// save/facts.h), and needs no terminal; the looking modes open the saves
// for reading only and write nothing.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "save/facts.h"
#include "save/fields.h"
#include "save/result.h"
#include "save/stream.h"

namespace qm::cli {

enum class Mode {
  Editor,
  List,
  Show,
  Set,
  Apply,
  Restore,
  Diff,
  History,
  Help,
  Version,
  Error
};
enum class Format { Default, Text, Tsv, Json, Csv };

// The units an EDIT of --set or --show --units names (cli/units.h reads
// and matches them).
struct UnitSelector {
  enum class Kind {
    Numbers,   // first to last (one unit: first == last)
    All,       // "all"
    Active,    // "active": strength above 0
    Inactive,  // "inactive": strength 0
    Name       // a name, or a pattern of one with * and ?
  } kind = Kind::Numbers;
  int first = 0, last = 0;  // Numbers: from 1
  std::string name;         // Name: UTF-8, as the save's names are shown
  std::string text;         // as given
};

// One EDIT of --set as it was typed: UNITS.FIELD=VALUE, axis=VALUE or
// allied=VALUE. Its units and value are checked against the save later.
struct Edit {
  std::string where;  // what names it in a message: "edit '3.fuel=9'"
  enum class Target { Units, Axis, Allied } target = Target::Units;
  UnitSelector units;  // Units: the units it changes
  std::string field;   // Units: the --show JSON key of the value
  // VALUE: a number, a bound, or a step up or down from the value held.
  enum class Value { Number, Min, Max, Up, Down } value = Value::Number;
  uint64_t number = 0;    // Number, Up, Down: decimal (capped, never wraps)
  std::string valueText;  // VALUE as given
};

// A save --diff compares: a version of slot N, another slot's save or one
// of its versions, or a save file named by its path.
struct Compared {
  enum class Kind { Version, Slot, File } kind = Kind::Version;
  unsigned version = 0;  // Version; Slot: 0 for its save itself
  int slot = 0;          // Slot: 1 to 10
  std::string path;      // File
  std::string text;      // as given
};

// What the command line asks for.
struct Command {
  Mode mode = Mode::Editor;
  std::string folder = ".";
  bool folderGiven = false;  // a DIR operand was given
  int slot = 0;              // the slot N: 1 to 10 (the menu's 0 is 10)
  Format format = Format::Default;
  std::vector<Edit> edits;  // --set, in the order given
  std::string document;     // --apply: the JSON file, "-" standard input
  bool dryRun = false;      // --set, --apply: only say what would change
  bool unitsGiven = false;  // --units: --show shows only the units it picks
  bool hexGiven = false;    // --hex: --diff shows these bytes in hex
  UnitSelector units;       // --units
  size_t firstByte = 0, lastByte = 0;  // --hex
  // --restore (at most one): the version named, by the number --history
  // gives it.
  std::vector<unsigned> versions;
  // --diff (at most two): the saves compared.
  std::vector<Compared> compared;
  bool moreKeys = false;  // the editor: --more-keys
  std::string error;      // Mode::Error: what is wrong, one line
  // argv[0], as the program was started (--help names the guide beside it).
  std::string program;
};

// Reads the arguments (argv[0] is the program's name) in the GNU style.
Command parse(int argc, char** argv);
Command parse(const std::vector<std::string>& args);

// The editor is to have the keys --more-keys adds: the option was given, or
// `environment` (QM_MORE_KEYS' value; nullptr: unset) is set to anything
// but "" or "0".
bool moreKeysWanted(const Command& c, const char* environment);

// The folder a DIR operand names can be used: it is a folder whose entries
// may be read; otherwise why not.
Outcome<void> usableFolder(const std::string& folder);

// Where the modes write, and whether standard output is a terminal.
struct Output {
  std::ostream& out;
  std::ostream& err;
  bool terminal = false;
  // Handed to the stream layer the saves are read through (for tests).
  FaultHook fault;
  // The file system the saves are read through; the system's when null
  // (a test's, to run the modes on another kind of lock).
  FileSystem* fileSystem = nullptr;
};

// The exit statuses of the command-line modes.
constexpr int kDone = 0;
// The slot asked for cannot be shown, or its save is refused, has no
// backup or could not be saved (nothing was written).
constexpr int kCannotShow = 1;
// A wrong command line or folder, an edit or a document that does not fit
// the save.
constexpr int kWrongCommand = 2;
constexpr int kWriteFailed = 3;  // standard output could not be written

// Carries out every mode but Mode::Editor; returns its exit status. When
// output.out cannot be written, says why on output.err (the reason is
// known when output.out writes through a DescriptorBuffer) and returns
// kWriteFailed.
int run(const Command& command, Output& output);

// Writes some of the n bytes of UTF-8 text at `bytes` to descriptor fd, as
// the system takes text: write(2), the bytes as they are. On Windows, to a
// console window, as UTF-16 (WriteConsoleW), whatever the console's code
// page; a character cut short at the end is left for the next call unless
// `last`. The bytes taken (0: only a character cut short was given), or -1
// with errno.
long writeText(int fd, const char* bytes, size_t n, bool last);

// A stream buffer that writes to a file descriptor with writeText and keeps
// the errno of the first write that failed; nothing more is written then.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd);
  ~DescriptorBuffer() override;
  DescriptorBuffer(const DescriptorBuffer&) = delete;
  DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;
  int error() const { return error_; }  // 0 while every write succeeded

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool drain(bool last);
  const int fd_;
  int error_ = 0;
  char buffer_[4096];
};

// Where the user guide, korvane.txt, is installed: beside the running
// program when it is installed (PREFIX/bin and PREFIX/share/doc/...), else
// where make install puts it. `argv0` is the program's name as it was
// started, for the systems that do not say where the program is.
std::string guidePath(const std::string& argv0);
// The end of --help: where to read more (the guide, and the manual page
// where the system has them), each on a line of its own.
std::string furtherHelp(const std::string& argv0);
// The guide beside the program file `program` (absolute, links resolved).
std::string guideBeside(const std::string& program);
// The running program's file, absolute and with every link resolved: as
// the system says it (Linux's /proc/self/exe), else from `argv0`.
std::string programFile(const std::string& argv0);
// The file a program started as `name` was run from: `name` itself when it
// holds a '/', else the first executable regular file of that name in the
// folders of `path` (a PATH; nullptr: the system's default), absolute and
// with every link resolved; "" when there is none.
std::string findProgram(const std::string& name, const char* path);
// The program's arguments as UTF-8 (on Windows from its wide command line,
// whatever the code page).
std::vector<std::string> programArguments(int argc, char** argv);
// What a refusal of the argument `arg` adds where the system's rules for
// arguments likely made it ("" elsewhere): on Windows, a quote inside one,
// which is what a folder written as "C:\Games\PANZER\" becomes.
std::string argumentHint(const std::string& arg);

// One unit as the roster shows it, made from the save's facts.
struct UnitRow {
  int number = 0;       // roster position, from 1
  std::string name;     // UTF-8, the bytes up to the first zero, at most 20
  uint16_t record = 0;  // the record's file offset
  // Its values, one for each row of kRecordFields (save/fields.h), in
  // the table's order.
  std::array<uint16_t, kRecordFieldCount> values{};
  // The value of the field with this key (one of kRecordFields).
  uint16_t value(std::string_view key) const {
    return values[static_cast<size_t>(findField(key) - kRecordFields)];
  }
  bool inactive() const { return value("strength") == 0; }
};

enum class SlotState { Empty, NotAvailable, UnknownLayout, Known };

// What one save slot holds, read as the editor reads it: the save core's
// facts of its bytes, and what the command line shows of them.
struct SlotReport {
  // What its bytes hold (Known: its layout, scan, ...); for a file longer
  // than any save, only its length.
  SaveFacts facts;
  int slot = 0;      // 1 to 10
  int shown = 0;     // as the menu shows it: 1 to 9, 0 for the tenth
  std::string file;  // the name found in the folder, or the slot's own name
  SlotState state = SlotState::Empty;
  std::string reason;              // NotAvailable: why
  std::string label1, label2;      // UTF-8, as the slot menu shows them
  std::vector<std::string> names;  // Known: each unit's name, UTF-8

  // UnknownLayout and Known: the file's length.
  long length() const { return facts.length; }
  // The rest for Known only: the save's layout and what it holds.
  const KnownLayout& layout() const { return *facts.layout; }
  int scenario() const { return layout().scenario; }
  int minX() const { return layout().minHexX; }
  int maxX() const { return layout().maxHexX; }
  int minY() const { return layout().minHexY; }
  int maxY() const { return layout().maxHexY; }
  int units() const { return static_cast<int>(facts.scan.units.size()); }
  uint16_t axis() const { return facts.prestige.axis(); }
  uint16_t allied() const { return facts.prestige.allied(); }
  bool pbem() const { return facts.playByEmail(); }
  // The report code when a faulty record was found, else empty.
  const std::string& report() const { return facts.reportCode; }
  // Every accepted unit's row, in roster order.
  std::vector<UnitRow> rows() const;
};

// Names slot `slot` (1 to 10) of the folder `files` opens as the slot menu
// does: r's slot, shown and file, and Empty or NotAvailable when no regular
// file has its name. True when there is one to open.
bool nameSlot(Files& files, int slot, SlotReport& r);
// What a save's bytes hold (readSave), into r: UnknownLayout or Known, with
// the labels, the layout's values, the scan, the prestige, the flag and
// every accepted unit's row.
void describe(SlotReport& r, const std::vector<uint8_t>& bytes);
// A save's bytes, read whole in one read from its start, into `bytes`; for
// a file longer than any save, none (false), its length in `length`.
bool readWhole(Stream& save, std::vector<uint8_t>& bytes, long& length);
// Reads slot `slot` for the looking modes: named, opened for reading only,
// its bytes read once and described. A file that cannot be opened or read
// is NotAvailable, with the reason.
SlotReport readSlot(Files& files, int slot);
// The reason a StreamError gives a slot that is not available.
std::string reasonOf(const StreamError& e);

// A save byte as UTF-8, by the table the screen draws with: never a
// control character.
std::string utf8(const uint8_t* bytes, size_t n);

}  // namespace qm::cli
