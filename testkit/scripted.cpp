/*
 * Replays queued keys to the program and logs its tones against a virtual clock, which sleepMs
 * advances. Polling or waiting for a key checks for a stop signal first. Each tone goes both to
 * the log and to the speaker model that counts bells.
 */
#include "scripted.h"

#include "console/signals.h"

namespace qm {

void ScriptedBackend::keys(std::initializer_list<uint16_t> codes) {
  for (uint16_t c : codes) queue.push_back(c);
}

void ScriptedBackend::keys(const std::vector<uint16_t>& codes) {
  for (uint16_t c : codes) queue.push_back(c);
}

void ScriptedBackend::type(const std::string& text) {
  for (unsigned char c : text) {
    if (c == '\r' || c == '\n')
      queue.push_back(key::Enter);
    else
      queue.push_back(key::fromAscii(c));
  }
}

namespace {
void stopIfAsked() {
  if (signals::stopSignal() != 0) throw ProgramExit{1};
}
}  // namespace

bool ScriptedBackend::keyWaiting() {
  stopIfAsked();
  return !queue.empty();
}

void ScriptedBackend::waitForKey(const Console& console) {
  stopIfAsked();
  ++waits;
  if (onWait) onWait(console);
  // Tested after onWait, so the callback can still queue keys and keep the run going.
  if (queue.empty()) throw ScriptEnded{};
}

uint16_t ScriptedBackend::takeKey() {
  // Needs a non-empty queue: call it after keyWaiting gave true or waitForKey returned.
  uint16_t c = queue.front();
  queue.pop_front();
  ++taken;
  return c;
}

namespace {
ToneBells::TimePoint at(long virtualMs) {
  return ToneBells::TimePoint{} + std::chrono::milliseconds(virtualMs);
}
}  // namespace

void ScriptedBackend::toneOn(int hz) {
  // A new tone ends the one sounding: started at 100 and replaced at 105, it lasted 5.
  if (toneSounding) tones.back().duration = clock - tones.back().start;
  tones.push_back({hz, clock, 0});
  toneSounding = true;
  if (speaker.toneOn(at(clock))) ++toneBells;
}

void ScriptedBackend::toneOff() {
  if (toneSounding) tones.back().duration = clock - tones.back().start;
  toneSounding = false;
  speaker.toneOff(at(clock));
}

int ScriptedBackend::chirps() const {
  int n = 0;
  // Adding 12 to i, rather than subtracting it from the unsigned size, avoids wrapping on short
  // logs.
  for (size_t i = 0; i + 12 <= tones.size();) {
    bool chirp = true;
    for (int k = 0; k < 12; ++k)
      if (tones[i + k].hz != 4088 + k || tones[i + k].duration != 5)
        chirp = false;
    if (chirp) {
      ++n;
      i += 12;
    } else {
      ++i;
    }
  }
  return n;
}

}  // namespace qm
