// What a start does with what earlier runs left in the game folder. It
// writes no save: a save-back is atomic, so a save is never found torn. A
// new file left by a save-back cut short (".game.sv3.qm-new.Xa81kd") is
// removed when it is a regular file of this user's that no running
// Quartermaster holds; anything else of that pattern is left alone and
// named, beside the save and beside the file a slot's symbolic link leads
// to. A rollback journal of an older Quartermaster ("*.qm-journal") is
// never read: it is named as a leftover the user may delete.
#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "driver/editor.h"
#include "savefiles/names.h"
#include "savefiles/versions.h"

namespace qm {

void Editor::TidyFolder() {
  files.phase = Phase::Tidy;
  std::vector<std::string> names;
  try {
    names = files.list();
  } catch (const StreamError&) {
    files.phase = Phase::Listing;
    return;  // the slot menu says why the folder cannot be read
  }
  // What is named, by why it is left: one note each, so that the menu's
  // few free rows hold them.
  std::string journals;
  std::map<std::string, std::string> left;
  std::vector<std::string> reasons;
  auto add = [](std::string& list, const std::string& name) {
    list += (list.empty() ? "" : ", ") + name;
  };
  // A new file left by a save-back cut short: removed, or named with why it
  // is left alone.
  auto tidy = [&](const std::string& name) {
    std::string why = "not regular files of yours";
    try {
      const FileSystem::Status st = files.lookAt(name);
      if (st.type == FileSystem::Type::Regular && st.owner == files.user()) {
        // Held locked by a save-back under way in another Quartermaster:
        // not litter, not yet. (One this user cannot open for writing was
        // never a save-back's: it could not have written it.)
        try {
          StreamPtr f = files.openOwn(name);
          if (!f->status().same(st)) return;  // changed meanwhile
          if (!f->lock()) return;
        } catch (const StreamError& e) {
          if (e.error != EACCES) throw;
        }
        files.remove(name);
        return;
      }
    } catch (const StreamError& e) {
      why = "they cannot be deleted: " + e.reason();
    }
    if (!left.count(why)) reasons.push_back(why);
    add(left[why], name);
  };
  for (const std::string& name : names) {
    if (isOldJournal(name)) {
      add(journals, name);
      continue;
    }
    if (isLeftNewFile(name)) tidy(name);
  }
  // A slot that is a symbolic link (of this user's or root's: no other is
  // followed) is saved beside the file it leads to: what a save-back cut
  // short left there is tidied too, named by its full name.
  for (const std::string& name : names) {
    if (!isSlotName(name)) continue;
    try {
      if (files.lookAt(name).type != FileSystem::Type::Link ||
          !versions::linkRefusal(files, name).empty())
        continue;
      const versions::Site site = versions::siteOf(files, files.resolve(name));
      const bool here = site.folder.empty();
      for (const std::string& there : here ? names : files.list(site.folder))
        // (In the game folder, a slot's own were tidied above.)
        if (isLeftNewFileOf(there, site.save) &&
            !(here && isLeftNewFile(there)))
          tidy(site.in(there));
    } catch (const StreamError&) {
      // A link that leads nowhere, a folder that cannot be listed: nothing
      // of ours can be there.
    }
  }
  if (!journals.empty())
    Notices.push_back(
        " Left by an older Quartermaster, needed by nothing, yours to "
        "delete: " +
        journals + ".");
  for (const std::string& why : reasons)
    Notices.push_back(" Left by saves cut short, and left alone (" + why +
                      "): " + left[why] + ".");
  files.phase = Phase::Listing;
}

}  // namespace qm
