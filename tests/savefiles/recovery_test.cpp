// At start, before the slot menu: a journal left by a save-back that was cut
// short puts the original back when it is whole and is deleted when it is
// not; a notice on the menu says what was put back.
#include <string>
#include <vector>

#include "runs.h"
#include "savefiles/journal.h"

namespace qm::test {
namespace {

const char* const kJournal = "game.sv0.qm-journal";

// Slot 1 holds a save of twelve units torn at byte `at` (as a save-back cut
// short would leave it), with the whole journal of its original beside it.
struct TornSave {
  std::vector<uint8_t> original;
  std::vector<uint8_t> torn;
  TornSave(Session& s, size_t at) {
    build::SaveSpec recipe;
    recipe.units = build::sampleUnits(12, recipe.layout);
    s.putSlot(1, recipe);
    original = s.folder.get("game.sv0");
    torn = original;
    torn[at] ^= 0xFF;
    s.folder.put("game.sv0", torn);
    s.folder.put(kJournal, encodeJournal("game.sv0", original));
  }
};

TEST(Journal, KeepsTheNameAndTheBytesAndKnowsWhenItIsWhole) {
  const std::vector<uint8_t> original = {0, 1, 2, 250, 251};
  const std::vector<uint8_t> bytes = encodeJournal("game.sv3", original);
  std::string save;
  std::vector<uint8_t> back;
  ASSERT_TRUE(decodeJournal(bytes, save, back));
  EXPECT_EQ(save, "game.sv3");
  EXPECT_EQ(back, original);
  // Cut anywhere, or any byte changed, and it is not whole.
  for (size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(
        decodeJournal(std::vector<uint8_t>(
                          bytes.begin(), bytes.begin() + static_cast<long>(n)),
                      save, back));
    std::vector<uint8_t> changed = bytes;
    changed[n] ^= 0x10;
    EXPECT_FALSE(decodeJournal(changed, save, back));
  }
  EXPECT_EQ(journalName("GAME.SV0"), "GAME.SV0.qm-journal");
  EXPECT_EQ(journaledSave("game.sv0.qm-journal"), "game.sv0");
  EXPECT_EQ(journaledSave("GAME.SV9.qm-journal"), "GAME.SV9");
  EXPECT_EQ(journaledSave("game.sv0"), "");
  EXPECT_EQ(journaledSave(".qm-journal"), "");
  // Only a save slot's file is ever put back.
  EXPECT_EQ(journaledSave("notes.txt.qm-journal"), "");
  EXPECT_EQ(journaledSave("game.sv10.qm-journal"), "");
}

TEST(Recovery, AJournalFoundAtStartIsActedOnBeforeTheMenu) {
  Session probe;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(12, recipe.layout);
  probe.putSlot(1, recipe);
  const std::vector<uint8_t> original = probe.folder.get("game.sv0");
  std::vector<uint8_t> torn = original;
  for (size_t i = 4096; i < torn.size(); ++i) torn[i] = 0xEE;
  const std::vector<uint8_t> whole = encodeJournal("game.sv0", original);
  std::vector<uint8_t> cut(whole.begin(), whole.end() - 9);
  std::vector<uint8_t> spoilt = whole;
  spoilt[0] = 0;
  const std::vector<uint8_t> otherName = encodeJournal("game.sv1", original);
  std::vector<uint8_t> longer = original;
  longer.push_back(1);

  struct Case {
    const char* what;
    std::vector<uint8_t> journal;
    std::vector<uint8_t> save;   // before the start
    std::vector<uint8_t> after;  // after it
    std::string notice;          // on row 20, "" for none
    bool journalLeft = false;
  };
  const std::vector<Case> cases = {
      {"whole, over a torn save", whole, torn, original,
       " game.sv0 was put back exactly as it was before a save that was cut "
       "short."},
      {"whole, the save not yet touched", whole, original, original,
       " A save of game.sv0 was cut short before changing it: it is as it "
       "was."},
      {"cut short: never acted on", cut, original, original, ""},
      {"spoilt after a save that completed", spoilt, torn, torn, ""},
      {"naming another file", otherName, torn, torn, ""},
      {"the save saved again since, at another length", whole, longer, longer,
       " game.sv0 changed length since a save was cut short; see "
       "game.sv0.qm-journal.",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    s.folder.put("game.sv0", c.save);
    s.folder.put(kJournal, c.journal);
    s.run();
    EXPECT_EQ(s.status, -1);
    EXPECT_EQ(s.folder.get("game.sv0"), c.after);
    EXPECT_EQ(s.folder.entries(),
              c.journalLeft ? (std::vector<std::string>{"game.sv0", kJournal})
                            : std::vector<std::string>{"game.sv0"});
    // The menu as ever, the journal never listed as a slot.
    EXPECT_NE(s.row(18).find("file number to edit (Q to quit):"),
              std::string::npos);
    EXPECT_NE(s.row(8).find("-empty-"), std::string::npos);
    if (c.notice.empty()) {
      EXPECT_TRUE(blank(s, 20));
    } else {
      EXPECT_EQ(s.row(20).substr(0, c.notice.size()), c.notice);
      EXPECT_EQ(s.at(2, 20).fg, colour::Yellow);
    }
    EXPECT_EQ(s.backend.chirps(), 0);
  }
}

// A journal of a save another Quartermaster holds belongs to a save-back in
// progress there: it is left alone, and so is the save.
TEST(Recovery, AJournalOfALockedSaveIsLeftAlone) {
  Session s;
  const TornSave save(s, 100);
  Files other(s.folder.path);
  StreamPtr held = other.open("game.sv0", "r+b");
  ASSERT_TRUE(held->lock());
  s.run();
  EXPECT_EQ(s.folder.get("game.sv0"), save.torn);
  EXPECT_EQ(s.folder.entries(),
            (std::vector<std::string>{"game.sv0", kJournal}));
  EXPECT_TRUE(blank(s, 20));
}

// When the recovery itself fails, the notice says what the save holds and
// where its original is; the journal stays for the next start.
TEST(Recovery, AFailingRecoveryKeepsTheJournalAndSaysWhy) {
  struct Case {
    const char* what;
    FileOp op;
    bool restored;  // the save holds the original afterwards
    std::string notice;
  };
  const std::vector<Case> cases = {
      {"the write of the original", FileOp::Write, false,
       " game.sv0: putting back failed (Input/output error); see "
       "game.sv0.qm-journal."},
      // Written, but not known to be on the disk.
      {"its sync", FileOp::Sync, true,
       " game.sv0: putting back failed (Input/output error); see "
       "game.sv0.qm-journal."},
      {"deleting the journal", FileOp::Remove, true,
       " game.sv0 is as it was; cannot delete game.sv0.qm-journal: "
       "Input/output error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    const TornSave save(s, 5000);
    s.files.fault = [&](const Operation& o) {
      return o.phase == Phase::Recovery && o.op == c.op ? Fault::Fail
                                                        : Fault::None;
    };
    s.run();
    EXPECT_EQ(s.folder.get("game.sv0"), c.restored ? save.original : save.torn);
    EXPECT_EQ(s.folder.entries(),
              (std::vector<std::string>{"game.sv0", kJournal}));
    EXPECT_EQ(s.row(20).substr(0, c.notice.size()), c.notice);
  }
}

// A journal beside a file that is no save slot was never made by a
// save-back: neither it nor the file is touched.
TEST(Recovery, AJournalOfAFileThatIsNoSlotIsLeftAlone) {
  Session s;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(3, recipe.layout);
  s.putSlot(1, recipe);
  const std::vector<uint8_t> notes = {'m', 'y', ' ', 'n', 'o', 't', 'e', 's'};
  s.folder.put("notes.txt", notes);
  const std::vector<uint8_t> journal =
      encodeJournal("notes.txt", std::vector<uint8_t>(8, 'x'));
  s.folder.put("notes.txt.qm-journal", journal);
  s.run();
  EXPECT_EQ(s.folder.get("notes.txt"), notes);
  EXPECT_EQ(s.folder.get("notes.txt.qm-journal"), journal);
  EXPECT_TRUE(blank(s, 20));
}

}  // namespace
}  // namespace qm::test
