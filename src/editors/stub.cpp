// Placeholder until the value editors land: Enter and P do nothing.
#include "driver/editor.h"

namespace qm {
void Editor::UnitEdit() {}
void Editor::GetUnitInput() {}
void Editor::ExperienceEdit() {}
void Editor::GetExperienceInput() {}
void Editor::PrestigeDisplay() {}
void Editor::PrestigeEdit() {}
void Editor::GetPrestigeInput() {}
}  // namespace qm
