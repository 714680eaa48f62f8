#include "demofolder.h"

#include <sys/stat.h>

#include "savebuilder.h"

namespace qm::build {

void writeDemoFolder(const std::string& folder) {
  mkdir(folder.c_str(), 0755);
  auto put = [&](const std::string& name, const SaveSpec& recipe) {
    writeFile(folder + "/" + name, buildSave(recipe));
  };

  // Slot 1: Poland, 25 units, one of them inactive.
  SaveSpec poland;
  poland.layout = layoutOfScenario(1);
  poland.label1 = "Poland";
  poland.label2 = "Sept. 1, 1939";
  poland.units = sampleUnits(25, poland.layout, 11);
  poland.units[4].strength = 0;
  // A long name: 19 characters, one short of the 20 a record holds.
  poland.units[7].name = "Pz 38(t) Ausf A..20";
  put("game.sv0", poland);

  // Slot 2: a big campaign save with many units spread over the region.
  SaveSpec barbarossa;
  barbarossa.layout = layoutOfScenario(20);
  barbarossa.label1 = "Barbarossa";
  barbarossa.label2 = "June 22, 1941";
  barbarossa.units = sampleUnits(180, barbarossa.layout, 12);
  for (auto& u : barbarossa.units) u.record *= 2;  // every other record
  barbarossa.axisPrestige = 2450;
  barbarossa.alliedPrestige = 61000;
  put("game.sv1", barbarossa);

  // Slot 3 stays empty.

  // Slot 4: a save with a faulty record after 12 good units.
  SaveSpec faulty;
  faulty.layout = layoutOfScenario(12);
  faulty.label1 = "Low Countries";
  faulty.label2 = "May 10, 1940";
  faulty.units = sampleUnits(20, faulty.layout, 13);
  faulty.flaws = {{12, Flaw::XTooLarge}};
  put("game.sv3", faulty);

  // Slot 5: a play-by-e-mail game.
  SaveSpec pbem;
  pbem.layout = layoutOfScenario(7);
  pbem.label1 = "France";
  pbem.label2 = "PBEM vs. Tom";
  pbem.units = sampleUnits(30, pbem.layout, 14);
  pbem.pbem = 1;
  put("game.sv4", pbem);

  // Slot 6: saved under DOS in capitals, one page of units exactly.
  SaveSpec norway;
  norway.layout = layoutOfScenario(5);
  norway.label1 = "Norway";
  norway.label2 = "April 9, 1940";
  norway.units = sampleUnits(10, norway.layout, 15);
  put("GAME.SV5", norway);
}

}  // namespace qm::build
