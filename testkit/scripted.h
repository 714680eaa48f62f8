// A scripted back end for tests: keys come from a queue, time is a virtual
// clock, tones and bells go to a log. When the program waits for a key and
// the queue is empty, the run ends with ScriptEnded. Like the terminal, it
// ends the program (ProgramExit{1}) where it polls or waits for a key once
// a stop signal has come (console/signals.h), and rings a bell for the
// tones as the terminal does (console/speaker.h).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/speaker.h"

namespace qm {

struct ScriptEnded {};

struct Tone {
  int hz;
  long start;     // virtual milliseconds
  long duration;  // until the next tone or the speaker going off
};

class ScriptedBackend : public Backend {
 public:
  void keys(std::initializer_list<uint16_t> codes);
  void keys(const std::vector<uint16_t>& codes);
  // Queues the key codes of the characters of text ("1q" gives 1 and q).
  void type(const std::string& text);

  // Called each time the program waits for a key, before the key is taken:
  // the place for a test to look at the screen mid-run.
  std::function<void(const Console&)> onWait;

  void present(const Console&) override { ++presents; }
  bool keyWaiting() override;
  void waitForKey(const Console& console) override;
  uint16_t takeKey() override;
  void toneOn(int hz) override;
  void toneOff() override;
  void bell() override { ++bells; }
  void sleepMs(int ms) override { clock += ms; }

  std::deque<uint16_t> queue;
  long clock = 0;
  std::vector<Tone> tones;
  int bells = 0;      // the console's bell ("\a")
  ToneBells speaker;  // how the terminal turns tones into bells
  int toneBells = 0;  // the bells the tones would ring on the terminal
  int presents = 0;
  int waits = 0;  // how many times the program waited for a key
  int taken = 0;  // how many keys the program has read
  bool toneSounding = false;

  // Counts the chirps in the log: runs of twelve tones 4088..4099 Hz.
  int chirps() const;
};

}  // namespace qm
