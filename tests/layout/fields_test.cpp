// The table of a unit record's value fields: where the game keeps each
// value, how a value is stored and read back, and each field's bounds in
// every known layout.
#include "save/fields.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "harness.h"
#include "layout/editorfields.h"

namespace qm {
namespace {

// The bounds the editor holds for an open save are the layout's: the map
// bounds GetScenario copied, read back through layoutOf.
TEST(RecordFields, TheEditorsBoundsAreTheLayoutsItFound) {
  for (const KnownLayout& l : kKnownLayouts) {
    test::Session s;
    Editor& e = s.editor;
    e.FileLength = l.fileLength;
    e.GetScenario();
    for (const RecordField& f : kRecordFields) {
      EXPECT_EQ(f.minimum.of(layoutOf(e)), f.minimum.of(l)) << f.key;
      EXPECT_EQ(f.maximum.of(layoutOf(e)), f.maximum.of(l)) << f.key;
    }
  }
}

}  // namespace
}  // namespace qm
