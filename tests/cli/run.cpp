/*
 * Runs a command line inside the test's own process and prepares text for the tests to compare.
 * The arguments go through cli::parse and cli::run, with both output streams caught in strings
 * beside the exit status. The other helpers cut, convert or load text and keep no state between
 * calls.
 */
#include "run.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qm::test {

Ran runCli(const std::vector<std::string>& args, bool terminal,
           const FaultHook& fault, FileSystem* fs) {
  std::vector<std::string> argv = {"quartermaster"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::ostringstream out, err;
  cli::Output output{out, err, terminal, fault, fs};
  Ran r;
  r.status = cli::run(cli::parse(argv), output);
  r.out = out.str();
  r.err = err.str();
  return r;
}

std::string binaryPath() { return QM_BINARY; }

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result = split(text, '\n');
  // "a\n" splits into "a" and "", and the empty end is no line; "a\n\n" keeps one empty line.
  if (!result.empty() && result.back().empty()) result.pop_back();
  return result;
}

std::vector<std::string> split(const std::string& line, char at) {
  std::vector<std::string> fields;
  size_t from = 0;
  while (true) {
    const size_t to = line.find(at, from);
    // At the last field `to` is npos, and substr cuts the huge length to what is left.
    fields.push_back(line.substr(from, to - from));
    if (to == std::string::npos) break;
    from = to + 1;
  }
  return fields;
}

std::string glyphs(const std::string& bytes) {
  std::string text;
  // Unsigned, or a byte such as 0x84 could turn negative.
  for (unsigned char b : bytes) appendUtf8(text, cp437ToUnicode(b));
  return text;
}

std::string sourceFile(const std::string& name) {
  std::ifstream in(std::string(QM_SOURCE_DIR) + "/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string collapsed(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    // Leading blanks vanish, but a run at the end leaves one.
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  return out;
}

}  // namespace qm::test
