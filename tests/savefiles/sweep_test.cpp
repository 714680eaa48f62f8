// Every file operation of a clean run (listing the slots, opening the save,
// making its working copy, editing, saving back, closing) made to fail in
// turn, one at a time, and every read and write also made to come up short.
// The operations are taken from the clean run itself, so one the program
// comes to perform is swept without a word here. The unit scan and the
// roster ask for some 14,000 operations that repeat a few kinds over the
// records, so each kind (the operation, its file, the phase and the bytes it
// covers) is swept at its first, its second and its last occurrence. After
// each: every way out is exit status 1, the save is exactly as it was or
// exactly the edited version, what the screen said agrees with which, and
// nothing is left in the folder that the screen did not name.
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runs.h"
#include "save/names.h"

namespace qm::test {
namespace {

const uint16_t kAnyKey = 0x3920;  // the space bar

struct Asked {
  FileOp op;
  std::string file;
  Phase phase;
  long offset, length;
  bool operator==(const Asked&) const = default;
};

std::string describe(const Asked& a, size_t index, Fault::Kind kind) {
  return "operation " + std::to_string(index) + ": " +
         (kind == Fault::Kind::Short ? "short " : "") + opName(a.op) + " of " +
         a.file + " at " + std::to_string(a.offset) + " (+" +
         std::to_string(a.length) + "), phase " +
         std::to_string(static_cast<int>(a.phase));
}

// The operation, with the run's temporary folder named alike in every run.
Asked asked(const Operation& o, const std::string& folder) {
  std::string file = o.file;
  if (file.rfind(folder, 0) == 0) file = "DIR" + file.substr(folder.size());
  // A save-back's new file has a random name: named alike too.
  if (const size_t at = file.find(".qm-new."); at != std::string::npos)
    file = file.substr(0, at) + ".qm-new.*";
  return {o.op, file, o.phase, o.offset, o.length};
}

// After a failed save-back: a key, the roster again, and quitting without
// saving. A run that needs fewer keys leaves them unread.
void queueTheWayOut(SaveBackRun& run) {
  run.s.backend.keys({kAnyKey, key::Q, key::y, key::n});
}

TEST(FaultSweep, EveryOperationOfACleanRunFailingLeavesTheSaveWholeAndSaysSo) {
  std::vector<Asked> clean;
  {
    SaveBackRun run;
    run.s.files.fault = [&](const Operation& o) {
      clean.push_back(asked(o, run.s.folder.path));
      return Fault::None;
    };
    queueTheWayOut(run);
    run.s.run();
    ASSERT_EQ(run.s.status, 1);
    ASSERT_EQ(run.s.folder.get("game.sv0"), run.edited);
  }
  // A clean run lists, opens, copies, saves, reads back and closes.
  for (Phase p : {Phase::Listing, Phase::Opening, Phase::Write, Phase::ReadBack,
                  Phase::Closing}) {
    bool seen = false;
    for (const Asked& a : clean) seen = seen || a.phase == p;
    EXPECT_TRUE(seen) << "phase " << static_cast<int>(p);
  }

  // The operations swept: each kind's first, second and last.
  using Kind = std::tuple<FileOp, std::string, Phase, long>;
  std::map<Kind, std::vector<size_t>> byKind;
  for (size_t i = 0; i < clean.size(); ++i)
    byKind[{clean[i].op, clean[i].file, clean[i].phase, clean[i].length}]
        .push_back(i);
  std::vector<bool> swept(clean.size(), false);
  for (const auto& [kind, at] : byKind) {
    swept[at.front()] = true;
    if (at.size() > 1) swept[at[1]] = true;
    swept[at.back()] = true;
  }

  int asItWas = 0, edited = 0;
  for (size_t i = 0; i < clean.size(); ++i) {
    if (!swept[i]) continue;
    for (Fault::Kind kind : {Fault::Kind::Fail, Fault::Kind::Short}) {
      if (kind == Fault::Kind::Short && clean[i].op != FileOp::Write &&
          clean[i].op != FileOp::Read)
        continue;
      SCOPED_TRACE(describe(clean[i], i, kind));
      SaveBackRun run;
      size_t n = 0;
      bool picked = false;
      run.s.files.fault = [&](const Operation& o) {
        const size_t at = n++;
        if (at != i) return Fault::None;
        // The run is the clean one up to here.
        picked = asked(o, run.s.folder.path) == clean[i];
        return Fault{kind, -1};
      };
      queueTheWayOut(run);
      run.s.run();
      ASSERT_TRUE(picked);

      EXPECT_EQ(run.s.status, 1);
      const std::vector<uint8_t> after = run.s.folder.get("game.sv0");
      const bool wasKept = after == run.before;
      const bool isEdited = after == run.edited;
      ASSERT_TRUE(wasKept || isEdited) << "the save is neither";
      asItWas += wasKept;
      edited += isEdited;
      const Phase phase = clean[i].phase;
      // (A folder that cannot be listed is still searched slot by slot, so
      // the run goes on to save the edit.)
      const bool listing =
          phase == Phase::Listing && clean[i].op != FileOp::List;
      if (listing || phase == Phase::Opening || phase == Phase::Editing) {
        EXPECT_TRUE(wasKept);
      }
      EXPECT_FALSE(run.shown("may be damaged"));
      if (wasKept) {
        // Never a word of success; the failure was said, with the bell.
        EXPECT_FALSE(run.shown("has been saved"));
        EXPECT_GE(run.s.backend.bells, 1);
      } else {
        EXPECT_FALSE(run.shown("Nothing was saved"));
        EXPECT_FALSE(run.shown("Saving failed"));
        EXPECT_FALSE(run.shown("has not been changed"));
      }
      // Whatever else is left in the folder, the screen named it, or it is
      // the save's backup.
      // (The one exception: once the save is swapped in, the old file's
      // last name is deleted; when that fails, it is left for the next
      // start, which deletes it as the litter of a save-back.)
      const bool oldName =
          isEdited && phase == Phase::Replace && clean[i].op == FileOp::Remove;
      for (const std::string& name : run.s.folder.entries()) {
        if (name == "game.sv0" || name.rfind("game.sv0.qm-backup.", 0) == 0)
          continue;
        if (oldName && isLeftNewFile(name)) continue;
        EXPECT_TRUE(run.shown(name)) << name << " left unnamed";
      }
    }
  }
  // The sweep reached both outcomes: failures before the save is written
  // and failures after it is whole.
  EXPECT_GT(asItWas, 0);
  EXPECT_GT(edited, 0);
}

}  // namespace
}  // namespace qm::test
