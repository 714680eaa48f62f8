// Small pieces shared by every screen.
#include "driver/editor.h"

namespace qm {

// Sleeps until a key is waiting; the caller reads it with bioskey(0).
void Editor::WaitForKey() {
  while (!con.bioskey(1)) {
  }
}

}  // namespace qm
