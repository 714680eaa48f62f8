// What a start does with what earlier runs left in the game folder. It
// writes no save: a save-back is atomic, so a save is never found torn. A
// new file left by a save-back cut short (".game.sv3.qm-new.Xa81kd",
// ".game.sv3.qm-backup.qm-new.Xa81kd") is removed only when it is what a
// save-back could have made there: of that pattern, beside the save it is
// named after, a regular file of this user's, empty or of a known layout's
// length, that no running Quartermaster holds locked; a file of the
// pattern that is not this user's regular file is left alone and named,
// and one that is but fits no more (no such save, another length) is left
// alone, since it is none of ours. So too beside the file a slot's
// symbolic link leads to. A version that is a second name of its save's
// file (an earlier Quartermaster's save-back cut short) is made a copy. A
// rollback journal of an older Quartermaster ("*.qm-journal") is never
// read: it is named as a leftover the user may delete.
#include "savefiles/tidy.h"

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "save/layout.h"
#include "save/names.h"
#include "save/versions.h"

namespace qm {

namespace {

void addName(std::string& list, const std::string& name) {
  list += (list.empty() ? "" : ", ") + name;
}

// What a save-back writes into a new file: nothing yet, or a whole save.
bool lengthOfOurs(long long size) {
  if (size == 0) return true;
  for (const KnownLayout& l : kKnownLayouts)
    if (l.fileLength == size) return true;
  return false;
}

// The result of looking at a name of the new files' pattern.
constexpr const char* kNotOurs = "-";

// A new file left by a save-back cut short, removed; or why it is left
// alone ("" when it was removed, or is still held by a save-back; kNotOurs
// for a file no save-back could have made).
std::string tidyLeftNewFile(Files& files, const std::string& name,
                            const std::string& save) {
  try {
    const FileSystem::Status st = files.lookAt(name);
    if (st.type != FileSystem::Type::Regular || st.owner != files.user())
      return "not regular files of yours";
    if (!lengthOfOurs(st.size) || files.kind(save) == EntryKind::Missing)
      return kNotOurs;
    // Held locked by a save-back under way in another Quartermaster: not
    // litter, not yet. (One this user cannot open for writing was never a
    // save-back's: it could not have written it.)
    try {
      StreamPtr f = files.openOwn(name);
      if (!f->status().same(st)) return "";  // changed meanwhile
      if (!f->lock()) return "";
    } catch (const StreamError& e) {
      if (e.error != EACCES) throw;
    }
    files.remove(name);
    return "";
  } catch (const StreamError& e) {
    return "they cannot be deleted: " + e.reason();
  }
}

// What is named, by why it is left: one note each, so that the menu's few
// free rows hold them.
struct Leftovers {
  std::string journals;
  std::map<std::string, std::string> left;  // the names, by why
  std::vector<std::string> reasons;         // each why, in the order found

  std::string mended;  // versions made copies of their saves' files

  void tidy(Files& files, const std::string& name, const std::string& save) {
    const std::string why = tidyLeftNewFile(files, name, save);
    if (why.empty() || why == kNotOurs) return;
    if (!left.count(why)) reasons.push_back(why);
    addName(left[why], name);
  }

  void addNotices(std::vector<std::string>& notices) {
    if (!journals.empty())
      notices.push_back(
          " Left by an older Quartermaster, needed by nothing, yours to "
          "delete: " +
          journals + ".");
    if (!mended.empty())
      notices.push_back(
          " Versions that were second names of their saves (so that the "
          "game's next save would have changed them too) are copies now: " +
          mended + ".");
    for (const std::string& why : reasons)
      notices.push_back(" Left by saves cut short, and left alone (" + why +
                        "): " + left[why] + ".");
  }
};

// A slot that is a symbolic link (of this user's or root's: no other is
// followed) is saved beside the file it leads to: what a save-back cut
// short left there is tidied too, named by its full name. Then the
// versions, wherever they are, lose any second name of the save's file.
void tidyBesideSave(Files& files, const std::vector<std::string>& names,
                    const std::string& slot, Leftovers& leftovers) {
  try {
    if (!versions::linkRefusal(files, slot).empty()) return;
    const versions::Site site = versions::siteOf(files, files.resolve(slot));
    const bool here = site.folder.empty();
    if (files.lookAt(slot).type == FileSystem::Type::Link)
      for (const std::string& there : here ? names : files.list(site.folder))
        // (In the game folder, a slot's own were tidied already.)
        if (isLeftNewFileOf(there, site.save) &&
            !(here && isLeftNewFile(there)))
          leftovers.tidy(files, site.in(there), site.in(site.save));
    const FileSystem::Status save = files.open(slot, "rb")->status();
    for (const std::string& name : versions::breakAliases(files, site, save))
      addName(leftovers.mended, site.in(name));
  } catch (const StreamError&) {
    // A link that leads nowhere, a folder that cannot be listed, a save
    // that cannot be opened: nothing of ours can be there.
  }
}

}  // namespace

std::vector<std::string> tidyFolder(Files& files) {
  // The caller's step again after either return.
  const PhaseScope tidying(files, Phase::Tidy);
  std::vector<std::string> notices;
  std::vector<std::string> names;
  try {
    names = files.list();
  } catch (const StreamError&) {
    return notices;  // the slot menu says why the folder cannot be read
  }
  Leftovers leftovers;
  for (const std::string& name : names) {
    if (isOldJournal(name))
      addName(leftovers.journals, name);
    else if (isLeftNewFile(name))
      leftovers.tidy(files, name, leftNewFileSave(name));
  }
  for (const std::string& name : names)
    if (isSlotName(name)) tidyBesideSave(files, names, name, leftovers);
  leftovers.addNotices(notices);
  // QM_KEEP_VERSIONS that cannot be read: the save-backs drop nothing.
  if (const std::string problem = versions::keptProblem(); !problem.empty())
    notices.push_back(" " + problem +
                      ": saving drops no version until it is one.");
  return notices;
}

}  // namespace qm
