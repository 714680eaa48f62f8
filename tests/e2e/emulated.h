// A terminal that reads a screen writer's bytes in-process: the writer
// and libvterm's screen, for the tests that check what the writer's bytes
// show without a program in a pseudo-terminal.
#pragma once

#include <vterm.h>

#include <cstddef>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/terminfo.h"
#include "console/writer.h"

namespace qm::e2e {

// A terminal that reads a writer's bytes: the writer and libvterm's screen.
class Emulated {
 public:
  explicit Emulated(const TermCaps& caps)
      : writer_(caps, true), vt_(vterm_new(kRows, kColumns), &vterm_free) {
    vterm_set_utf8(vt_.get(), 1);
    screen_ = vterm_obtain_screen(vt_.get());
    callbacks_.settermprop = &setTermProp;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    // As both back ends draw: a line feed only moves down (the terminal's
    // driver, or the console's DISABLE_NEWLINE_AUTO_RETURN).
    writer_.setLineFeedMovesDown(true);
    writer_.setSize(kColumns, kRows);
    writer_.enter();
  }
  void frame(const Console& con) {
    writer_.frame(con);
    feed();
  }
  // As the back ends end: the screen given back, the last grid drawn again.
  void finish(const Console& con) {
    writer_.leave();
    writer_.clearForExit();
    writer_.lastScreen(con);
    feed();
  }
  VTermScreenCell cell(int x, int y) const {
    VTermScreenCell c;
    vterm_screen_get_cell(screen_, VTermPos{y - 1, x - 1}, &c);
    return c;
  }
  VTermPos cursor() const {
    VTermPos p;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &p);
    return p;
  }
  bool cursorVisible() const { return cursorVisible_; }
  size_t bytes() const { return bytes_; }

 private:
  void feed() {
    const std::string out = writer_.take();
    bytes_ += out.size();
    vterm_input_write(vt_.get(), out.data(), out.size());
  }
  static int setTermProp(VTermProp prop, VTermValue* value, void* self) {
    if (prop == VTERM_PROP_CURSORVISIBLE)
      static_cast<Emulated*>(self)->cursorVisible_ = value->boolean != 0;
    return 1;
  }

  ScreenWriter writer_;
  std::unique_ptr<VTerm, decltype(&vterm_free)> vt_{nullptr, &vterm_free};
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  bool cursorVisible_ = true;
  size_t bytes_ = 0;
};

}  // namespace qm::e2e
