#pragma once

// What the device models share about their one write: what a commit did, how it was asked for,
// and the write-ahead marks that keep an area pending (on disk) from before it is sent until the
// device holds it.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/profile/PendingWrites.h"
#include "core/protocol/codecs/SettingsBlock.h"
#include "core/session/MouseKeys.h"

namespace q840::session {

// What one Commit did.
struct CommitResult {
    using Area = profile::PendingArea;
    // Areas written (and, where the mouse can be asked, read back equal).
    std::vector<Area> written;
    // Areas that did not reach the mouse whole, or read back different: pending now.
    std::vector<Area> failed;
    // The macro area was refused before anything was sent: the macros do not fit.
    MacroAreaImage::Refusal refusal = MacroAreaImage::Refusal::None;
    // TooManySteps: the refused macro's step count; AreaTooLarge: the steps too many for the area.
    int excess = 0;
    // TooManySteps: the refused macro (number in the macro list and its name); -1 otherwise.
    int refusedMacro = -1;
    std::string refusedMacroName;
    // Key buttons whose macro is not on the mouse: they went to it with their factory function
    // (or, with keepKeysOnRefusal, the key table was not written at all).
    std::vector<int> keysWithoutMacro;
    // The profile could not be saved: nothing was written to the mouse.
    bool profileNotSaved = false;
    // The protocol is muted (a mouse this program does not know): nothing was sent.
    bool muted = false;
    // The macro area found no mouse to send to (asleep or out of reach behind the receiver):
    // nothing of it was sent, and it waits quietly for the mouse's next arrival.
    bool macrosUnreached = false;
    // Why the settings block failed, with the block written and the one read back.
    enum class SettingsFailure { None, NotTaken, NotReadBack, ReadBackDiffers };
    SettingsFailure settingsFailure = SettingsFailure::None;
    int settingsReadBackCode = 0;  // NotReadBack: the protocol's result code
    std::array<uint8_t, protocol::SettingsBlock::kSize> settingsWritten{};
    std::array<uint8_t, protocol::SettingsBlock::kSize> settingsReadBack{};

    bool Wrote(Area a) const;
    bool Failed(Area a) const;
    bool Ok() const {
        return failed.empty() && refusal == MacroAreaImage::Refusal::None && !profileNotSaved;
    }
    // Something was tried.
    bool Any() const {
        return !written.empty() || !failed.empty() || refusal != MacroAreaImage::Refusal::None ||
               profileNotSaved;
    }
};

struct CommitOptions {
    // Save the profile first (false: the caller saved it, or nothing in it changed).
    bool saveProfile = true;
    // When the macro area is refused: true leaves the mouse's key table as it is (the key
    // editor's send: the mouse keeps what it has); false writes the table with the keys of the
    // macros that did not go on their factory functions, so that no key names a position in a
    // macro area the mouse does not hold.
    bool keepKeysOnRefusal = false;
    // Byte 0 of the settings block written (the mouse always takes profile 0's block).
    uint8_t settingsValue = 0;
    // Also write the areas left pending by earlier commits (the mouse's arrival, its settings
    // event). Otherwise only what was marked goes: a key the user applied but did not send yet
    // stays on the profile until it is sent.
    bool includePending = false;
};

// The pending marks of one commit. Made before anything is sent, it marks every area about to
// go as pending on disk; Note and Keep decide each area's mark as the commit goes, and Settle
// writes the marks the commit ends with (once), with a debug line for each mark that changed and
// one call of the observer. A program killed between the profile's save and the device's answer
// so leaves the area pending, and the next arrival writes the profile's values instead of reading
// the device's old ones back over them.
class WriteAhead {
public:
    using Area = profile::PendingArea;
    static uint8_t Bit(Area a) { return uint8_t(1u << unsigned(a)); }

    WriteAhead(profile::PendingWrites& pending, uint8_t wanted,
               const std::function<void()>& observer);
    WriteAhead(const WriteAhead&) = delete;
    WriteAhead& operator=(const WriteAhead&) = delete;

    // The area went (ok) or did not: written or failed in `result`, its mark cleared or kept.
    void Note(Area a, bool ok, CommitResult& result);
    // The area's mark without a word in the result.
    void Keep(Area a, bool pending);
    void Settle();

private:
    profile::PendingWrites& m_pending;
    const std::function<void()>& m_observer;
    uint8_t m_before = 0;
    uint8_t m_after = 0;
};

}  // namespace q840::session
