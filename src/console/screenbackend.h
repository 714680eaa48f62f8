// What the two back ends that draw with the screen writer share: the
// terminal's (console/terminal_posix.cpp) and the Windows console's
// (console/terminal_windows.cpp). Each brings its own input, output and
// tones; here are the grid handed to the writer, or in its place the message
// of a window too small for it; the keys taken in, and dropped while that
// message shows (Q there may end the program); and the stop, which ends the
// program where it next polls or waits for a key.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "console/console.h"
#include "console/speaker.h"
#include "console/terminfo.h"
#include "console/writer.h"

namespace qm {

class ScreenBackend : public Backend {
 public:
  // The grid, or while the window is too small, the message (drawn again
  // when whether Q may end the program has changed).
  void present(const Console& console) override;
  bool keyWaiting() override;
  void waitForKey(const Console& console) override;
  uint16_t takeKey() override;
  void bell() override { beepNow(); }

  // Gives the screen back as it was found (once: again, nothing).
  virtual void leave() = 0;
  // Gives the screen back and shows the program's last screen and its
  // standard output, the same on every screen.
  virtual void finish(const Console& console) = 0;

 protected:
  ScreenBackend(const TermCaps& caps, bool utf8) : writer_(caps, utf8) {}

  // The bytes to the screen, all of them unless it has gone.
  virtual void send(const std::string& bytes) = 0;
  // Takes in the input that has come, waiting for some up to waitMs
  // milliseconds (-1: until some comes, or a stop); each key decoded goes
  // to take().
  virtual void takeInput(int waitMs) = 0;

  void flush() { send(writer_.take()); }
  // A key is waiting and the grid is shown.
  bool ready() const { return !tooSmall_ && !keys_.empty(); }
  // Ends the program (throws ProgramExit{1}) when a stop signal came, the
  // input has ended or Q was typed at the message.
  void stopIfAsked();
  // The bell rung, while the screen is the program's.
  void beepNow();
  // Nothing is lost by ending the program now; before the program has
  // drawn anything, nothing is open.
  bool mayLeave() const;
  // A key as decoded: kept, or dropped while the message shows.
  void take(uint16_t code);
  // The screen is width x height now: what it shows is forgotten, and the
  // grid or the message drawn again in full.
  void resized(int width, int height);

  ScreenWriter writer_;
  bool active_ = true;  // the screen is the program's
  int width_ = kColumns, height_ = kRows;
  std::deque<uint16_t> keys_;
  bool inputClosed_ = false;
  bool interrupted_ = false;  // ended by a stop or the end of input
  const Console* shown_ = nullptr;
  ToneBells speaker_;

 private:
  void showTooSmall();

  bool tooSmall_ = false;
  bool tooSmallLeave_ = false;  // the message drawn offers Q
  bool leaveAsked_ = false;     // Q typed at it
};

// Runs the program on a console drawn by `backend`: its status, or the one
// a ProgramExit carries. When it returns or exits, the back end finishes;
// whatever else it throws, the screen is given back before it goes on.
int runProgram(ScreenBackend& backend,
               const std::function<int(Console&)>& program);

}  // namespace qm
