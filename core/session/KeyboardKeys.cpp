/*
 * Builds the keyboard's per-key maps from what it reports. BuildKeyboardMaps finds each key's slot
 * by matching its factory identification in the key table, then hands the result to
 * MapsOfKeySlots, which checks each slot against the slot count and reads the key's colour slot
 * from the colour table. MergeLearnedSlots combines slots kept from earlier reads with those found
 * now; learned slots win.
 */
#include "core/session/KeyboardKeys.h"

#include <algorithm>

namespace q840::session {

size_t ColourSlotLimit(size_t keySlots) {
    return std::min(keySlots, kKeyboardKeys);
}

KeyboardMaps BuildKeyboardMaps(const uint8_t* keyTable, size_t keyTableBytes,
                               const uint8_t* colourTable, size_t colourTableBytes,
                               size_t keySlots) {
    KeyboardSlotMap found;
    found.fill(kKeyboardNoSlot);
    // A slot takes 3 table bytes, and slots stop below kKeyboardNoSlot so a found slot fits a byte
    // and never reads as "none".
    const size_t slots = std::min(keySlots, keyTableBytes / 3);
    for (size_t key = 0; key < kKeyboardKeys; ++key) {
        for (size_t slot = 0; slot < slots && slot < kKeyboardNoSlot; ++slot) {
            if (protocol::ReadKeySlot(keyTable, keyTableBytes, slot) ==
                kKeyboardIdentification[key]) {
                found[key] = uint8_t(slot);
                // The first matching slot wins; a key matched by no slot keeps kKeyboardNoSlot.
                break;
            }
        }
    }
    return MapsOfKeySlots(found, colourTable, colourTableBytes, keySlots);
}

KeyboardMaps MapsOfKeySlots(const KeyboardSlotMap& keySlots, const uint8_t* colourTable,
                            size_t colourTableBytes, size_t slotCount) {
    KeyboardMaps maps;
    maps.keySlots.fill(kKeyboardNoSlot);
    maps.colourSlots.fill(kKeyboardNoSlot);
    const size_t limit = ColourSlotLimit(slotCount);
    for (size_t key = 0; key < kKeyboardKeys; ++key) {
        const uint8_t slot = keySlots[key];
        if (slot == kKeyboardNoSlot || slot >= slotCount) {
            continue;
        }
        maps.keySlots[key] = slot;
        // A colour slot is kept only when the key slot lies inside the colour table and its entry
        // is below ColourSlotLimit.
        if (slot < colourTableBytes && colourTable[slot] < limit) {
            maps.colourSlots[key] = colourTable[slot];
        }
    }
    return maps;
}

KeyboardSlotMap MergeLearnedSlots(const KeyboardSlotMap& learned, const KeyboardSlotMap& found) {
    KeyboardSlotMap slots = learned;
    for (size_t key = 0; key < kKeyboardKeys; ++key) {
        // Keys already learned keep their slot, and keys found nowhere stay as learned.
        if (slots[key] != kKeyboardNoSlot || found[key] == kKeyboardNoSlot) {
            continue;
        }
        // A slot learned for a key of another factory assignment is that key's, whatever it holds
        // now (it may have been given this key's function).
        bool othersSlot = false;
        for (size_t other = 0; other < kKeyboardKeys && !othersSlot; ++other) {
            // Keys sharing one identification do not block each other.
            othersSlot = learned[other] == found[key] &&
                         !(kKeyboardIdentification[other] == kKeyboardIdentification[key]);
        }
        if (!othersSlot) {
            slots[key] = found[key];
        }
    }
    return slots;
}

}  // namespace q840::session
