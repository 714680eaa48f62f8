// --apply's CSV: the file --show N --format csv writes, as it is or after a
// spreadsheet saved it, read as the edits that give a save its values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "save/result.h"

namespace qm::cli {

// A CSV file as read: its header's column names and its records, each
// with the line it starts on. Records with every field empty (a
// spreadsheet's blank rows) are left out.
struct CsvSheet {
  std::vector<std::string> header;
  struct Record {
    size_t line = 0;  // from 1
    std::vector<std::string> fields;
  };
  std::vector<Record> records;
};

// The text is taken for CSV, not JSON: after a byte-order mark and blanks
// it opens with neither '{' nor '[', and its first line holds a comma, a
// semicolon or a tab.
bool looksLikeCsv(const std::string& text);

// Reads `text` (named `from` in messages) as RFC 4180 CSV: fields apart by
// commas, records ended by CR LF, LF or CR, fields in double quotes
// holding commas, quotes (doubled) and line ends; a UTF-8 byte-order mark
// first is dropped. What is wrong, for a quote out of place,
// a quoted field that never ends, fields apart by ';' or tabs, no header,
// or a record of more fields than the header.
Outcome<CsvSheet> readCsv(const std::string& text, const std::string& from);

// The edits for every value of the sheet that differs from the save
// (`save`, read from `bytes`), unit by unit as the records number them:
// the columns --show writes, in any order, the value columns by their keys
// or their headings on the roster (str, fl, ...); a column left out, or a
// unit's record, leaves those values as they are. The first
// mismatch named, for a column --show does not write or one
// given twice, no number column, a unit number the save has not or one
// given twice, a name, inactive flag, layout, map bound, PBEM flag or
// report code that is not the save's, a value that is no whole number, or
// a side's prestige that differs from record to record; the values'
// bounds are left to applyEdits.
Outcome<std::vector<Edit>> csvEdits(const CsvSheet& sheet,
                                    const SlotReport& save,
                                    const std::vector<uint8_t>& bytes);

}  // namespace qm::cli
