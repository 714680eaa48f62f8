/*
 * Draws the console's grid, or a message when the window is too small for it, and queues decoded
 * keys for the program. Input arrives through takeInput(), which passes keys to take(). Stop
 * requests are only noted as flags, and stopIfAsked() turns them into ProgramExit at the next poll
 * or wait, which runProgram() catches.
 */
#include "console/screenbackend.h"

#include "console/signals.h"
#include "console/viewport.h"
#include "console/wrap.h"

namespace qm {

void ScreenBackend::present(const Console& console) {
  // Only the address is kept, and it is set even while inactive, so the console must outlive later
  // calls to resized() and mayLeave().
  shown_ = &console;
  if (!active_) return;
  if (tooSmall_) {
    if (mayLeave() != tooSmallLeave_) showTooSmall();
    return;
  }
  writer_.setTop(shownTop(console, height_));
  writer_.frame(console);
  flush();
}

bool ScreenBackend::keyWaiting() {
  stopIfAsked();
  if (!ready()) {
    takeInput(0);
    // Checked again because the input just taken may have closed the input or set leaveAsked_.
    stopIfAsked();
  }
  return ready();
}

void ScreenBackend::waitForKey(const Console& console) {
  present(console);
  for (;;) {
    // Comes before ready(), so a stop wins over keys still queued.
    stopIfAsked();
    if (ready()) return;
    takeInput(-1);
  }
}

uint16_t ScreenBackend::takeKey() {
  if (keys_.empty()) return 0;
  const uint16_t code = keys_.front();
  keys_.pop_front();
  return code;
}

void ScreenBackend::stopIfAsked() {
  if (signals::stopSignal() != 0 || inputClosed_ || leaveAsked_) {
    // Set before the throw, so it already holds when runProgram() calls finish().
    interrupted_ = true;
    throw ProgramExit{1};
  }
}

void ScreenBackend::beepNow() {
  if (!active_) return;
  writer_.bell();
  flush();
}

bool ScreenBackend::mayLeave() const {
  if (shown_ == nullptr) return true;
  return shown_->nothingToLose && shown_->nothingToLose();
}

void ScreenBackend::take(uint16_t code) {
  if (!tooSmall_)
    keys_.push_back(code);
  else if (leavesWhenTooSmall(code, mayLeave()))
    leaveAsked_ = true;  // ends the program where it next waits
}

void ScreenBackend::resized(int width, int height) {
  width_ = width;
  height_ = height;
  writer_.setSize(width_, height_);
  writer_.forget();
  // Keys queued earlier stay in keys_; ready() hides them until the grid fits again.
  tooSmall_ = !fitsGrid(width_, height_);
  if (tooSmall_) {
    showTooSmall();
  } else if (shown_ != nullptr) {
    // Not the derived one's: this runs from their constructors too.
    ScreenBackend::present(*shown_);
  }
}

void ScreenBackend::showTooSmall() {
  // Remembered so that present() redraws the message only when this answer changes.
  tooSmallLeave_ = mayLeave();
  const std::string message = tooSmallMessage(width_, height_, tooSmallLeave_);
  // Word-wrapped to the width there is.
  writer_.showText(wrapText({message}, width_, height_));
  flush();
}

int runProgram(ScreenBackend& backend,
               const std::function<int(Console&)>& program) {
  Console console(backend);
  int status = 1;
  try {
    status = program(console);
  } catch (const ProgramExit& e) {
    status = e.status;
  } catch (...) {
    backend.leave();
    throw;
  }
  backend.finish(console);
  return status;
}

}  // namespace qm
