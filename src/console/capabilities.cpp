// The one table of the string capabilities the program uses (terminfo.h).
#include <iterator>

#include "console/terminfo.h"

namespace qm {

namespace {

constexpr CellScreenUse K = CellScreenUse::Kept;
constexpr CellScreenUse D = CellScreenUse::Dropped;
constexpr Filled P = Filled::Plain;
constexpr Filled N = Filled::WithNumbers;

// The Windows console's strings are xterm's for the same operations, which
// the console understands once virtual terminal processing is on.
constexpr StringCap kTable[] = {
    // Cursor motion.
    {"cup", &TermCaps::cup, "\x1b[%i%p1%d;%p2%dH", K, N},
    {"hpa", &TermCaps::hpa, "\x1b[%i%p1%dG", K, N},
    {"vpa", &TermCaps::vpa, "\x1b[%i%p1%dd", K, N},
    {"cuf", &TermCaps::cuf, "\x1b[%p1%dC", K, N},
    {"cuf1", &TermCaps::cuf1, "\x1b[C", K, P},
    {"cub", &TermCaps::cub, "\x1b[%p1%dD", K, N},
    {"cub1", &TermCaps::cub1, "\b", K, P},
    {"cuu", &TermCaps::cuu, "\x1b[%p1%dA", K, N},
    {"cuu1", &TermCaps::cuu1, "\x1b[A", K, P},
    {"cud", &TermCaps::cud, "\x1b[%p1%dB", K, N},
    // A line feed would also return the carriage where the console adds
    // one.
    {"cud1", &TermCaps::cud1, "\x1b[B", K, P},
    {"cr", &TermCaps::cr, "\r", K, P},
    // Screen and cursor.
    {"clear", &TermCaps::clear, "\x1b[H\x1b[2J", K, P},
    {"ech", &TermCaps::ech, "\x1b[%p1%dX", K, N},
    {"el", &TermCaps::el, "\x1b[K", K, P},
    // A scrolling region with index and reverse index, lines inserted and
    // deleted, characters inserted, auto margins off and on: none of them
    // on a cell screen.
    {"csr", &TermCaps::csr, "\x1b[%i%p1%d;%p2%dr", D, N},
    {"ind", &TermCaps::ind, "\033D", D, P},
    {"ri", &TermCaps::ri, "\033M", D, P},
    {"il1", &TermCaps::il1, "\x1b[L", D, P},
    {"dl1", &TermCaps::dl1, "\x1b[M", D, P},
    {"indn", &TermCaps::indn, "\x1b[%p1%dS", D, N},
    {"rin", &TermCaps::rin, "\x1b[%p1%dT", D, N},
    {"il", &TermCaps::il, "\x1b[%p1%dL", D, N},
    {"dl", &TermCaps::dl, "\x1b[%p1%dM", D, N},
    {"ich", &TermCaps::ich, "\x1b[%p1%d@", D, N},
    {"ich1", &TermCaps::ich1, "\x1b[@", D, P},
    {"smir", &TermCaps::smir, nullptr, D, P},
    {"rmir", &TermCaps::rmir, nullptr, D, P},
    {"rmam", &TermCaps::rmam, "\x1b[?7l", D, P},
    {"smam", &TermCaps::smam, "\x1b[?7h", D, P},
    {"smcup", &TermCaps::smcup, "\x1b[?1049h", D, P},
    {"rmcup", &TermCaps::rmcup, "\x1b[?1049l", D, P},
    {"civis", &TermCaps::civis, "\x1b[?25l", K, P},
    {"cnorm", &TermCaps::cnorm, "\x1b[?25h", K, P},
    {"rmkx", &TermCaps::rmkx, nullptr, D, P},
    {"bel", &TermCaps::bel, "\a", K, P},
    {"flash", &TermCaps::flash, nullptr, D, P},
    // Attributes and colours: the console's sixteen colours are 30-37 and
    // 90-97, 40-47 and 100-107.
    {"sgr0", &TermCaps::sgr0, "\x1b[0m", K, P},
    {"bold", &TermCaps::bold, "\x1b[1m", K, P},
    {"dim", &TermCaps::dim, nullptr, D, P},
    {"smul", &TermCaps::smul, "\x1b[4m", K, P},
    {"rev", &TermCaps::rev, "\x1b[7m", K, P},
    {"setaf", &TermCaps::setaf, "\x1b[%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;m", K,
     N},
    {"setab", &TermCaps::setab, "\x1b[%?%p1%{8}%<%t4%p1%d%e10%p1%{8}%-%d%;m", K,
     N},
    {"setf", &TermCaps::setf, nullptr, K, N},
    {"setb", &TermCaps::setb, nullptr, K, N},
};

}  // namespace

std::span<const StringCap> stringCaps() { return kTable; }

}  // namespace qm
