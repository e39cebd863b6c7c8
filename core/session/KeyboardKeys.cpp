#include "core/session/KeyboardKeys.h"

#include <algorithm>

namespace q840::session {

size_t ColourSlotLimit(size_t keySlots) {
    return std::min(keySlots, kKeyboardKeys);
}

KeyboardMaps BuildKeyboardMaps(const uint8_t* keyTable, size_t keyTableBytes,
                               const uint8_t* colourTable, size_t colourTableBytes,
                               size_t keySlots) {
    KeyboardMaps maps;
    maps.keySlots.fill(kKeyboardNoSlot);
    maps.colourSlots.fill(kKeyboardNoSlot);
    const size_t slots = std::min(keySlots, keyTableBytes / 3);
    const size_t limit = ColourSlotLimit(keySlots);
    for (size_t key = 0; key < kKeyboardKeys; ++key) {
        for (size_t slot = 0; slot < slots && slot < kKeyboardNoSlot; ++slot) {
            if (protocol::ReadKeySlot(keyTable, keyTableBytes, slot) ==
                kKeyboardIdentification[key]) {
                maps.keySlots[key] = uint8_t(slot);
                break;
            }
        }
        const uint8_t slot = maps.keySlots[key];
        if (slot != kKeyboardNoSlot && slot < colourTableBytes && colourTable[slot] < limit) {
            maps.colourSlots[key] = colourTable[slot];
        }
    }
    return maps;
}

}  // namespace q840::session
