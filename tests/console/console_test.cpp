#include "console/console.h"

#include <gtest/gtest.h>

#include "console/scripted.h"

namespace qm {
namespace {

TEST(Console, WrapsAfterColumn80AndCarriageReturnThenChangesNothing) {
  ScriptedBackend backend;
  Console con(backend);
  con.gotoxy(1, 4);
  con.cprintf("%80s\r", "x");
  EXPECT_EQ(con.wherex(), 1);
  EXPECT_EQ(con.wherey(), 5);
  EXPECT_EQ(con.cell(80, 4).ch, 'x');
}

}  // namespace
}  // namespace qm
