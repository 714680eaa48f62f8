/*
 * Opens slot 1 in a scripted session and quits with Q and y, which must leave the save's bytes as
 * they were.
 */
#include <gtest/gtest.h>

#include "harness.h"

namespace qm::test {
namespace {

TEST(Startup, OpensTheChosenSaveAndQuitsLeavingItUnchanged) {
  Session s;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(12, recipe.layout);
  s.putSlot(1, recipe);
  const auto before = s.folder.get("game.sv0");
  s.backend.type("1");
  s.backend.keys({key::Q, key::y});
  s.run();
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.folder.get("game.sv0"), before);
  EXPECT_EQ(s.editor.NumberOfUnits, 12);
}

}  // namespace
}  // namespace qm::test
