// One run of the editor on a save made from arbitrary bytes and a key script
// made from arbitrary bytes: recognition, the unit scan, the record reader,
// the roster, the editors, the prestige panel, the quit dialog and the
// save-back. After the run, the save on disk is checked against what the keys
// could have done to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"

namespace qm::fuzz {

// Keys that do something somewhere in the program. An input's key byte k
// stands for kKeys[k % kKeyCount]; the byte kEndOfKeys ends the keys.
inline constexpr uint16_t kKeys[] = {
    key::Up,
    key::Down,
    key::Left,
    key::Right,
    key::PageUp,
    key::PageDown,
    key::Home,
    key::End,
    key::Enter,
    key::Backspace,
    key::P,
    key::Digit[0],
    key::Digit[1],
    key::Digit[2],
    key::Digit[3],
    key::Digit[4],
    key::Digit[5],
    key::Digit[6],
    key::Digit[7],
    key::Digit[8],
    key::Digit[9],
    key::Escape,
    key::Q,
    key::n,
    key::y,
    key::N,
    key::p,
    key::q,
    key::Y,
    key::Tab,
    key::KeypadDigit[3],
    key::Enter,
};
inline constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];
inline constexpr uint8_t kEndOfKeys = 0xFF;
// At most this many keys follow the slot choice.
inline constexpr size_t kMostKeys = 96;

// The index of a key in kKeys (its first place), for writing inputs.
constexpr uint8_t keyIndex(uint16_t code) {
  for (size_t i = 0; i < kKeyCount; ++i)
    if (kKeys[i] == code) return static_cast<uint8_t>(i);
  return 0;
}

// What a key script does to a save, from the first key the roster reads:
// whether the program ends, whether it ends saving, and the save it must
// leave when it does (every accepted value written; see target.cpp).
struct Expected {
  bool ended = false;
  bool saving = false;
  std::vector<uint8_t> saved;
};
Expected expectedRun(const std::vector<uint8_t>& save,
                     const std::vector<uint16_t>& keys);

// The save on disk after a run (`after`) checked against the save the
// keys must leave (`expected`) of the save written (`before`): "" when they
// are the same, byte for byte, otherwise the first byte that differs, named.
std::string checkSave(const std::vector<uint8_t>& before,
                      const std::vector<uint8_t>& expected,
                      const std::vector<uint8_t>& after);

// Runs the editor on one input and checks the save it leaves on disk.
// Returns "" when the save is as the keys allow, otherwise what is wrong;
// `changed`, when given, says whether the save on disk changed, and
// `confirmed` whether the program ended after the save question was
// answered y.
std::string runOne(const uint8_t* data, size_t size, bool* changed = nullptr,
                   bool* confirmed = nullptr);

}  // namespace qm::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
