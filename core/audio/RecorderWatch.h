#pragma once

// Watches the session bus for the audio recorder: the audio thread sleeps until the bus says
// that the recorder's name gained or lost its owner (NameOwnerChanged), so a recorder started
// after the program is found at once, and nothing wakes while nothing changes.

#include <functional>
#include <string>

#include "core/base/SessionBusAddress.h"
#include "core/base/StopEvent.h"

namespace q840::audio {

// The body of the audio thread. Connects to the bus at `address`, reports whether `busName` has
// an owner now and then on every change, until `stop` is set or the bus goes away. `present`
// runs on this thread. Returns at once (with a debug line) when there is no bus.
void WatchBusName(const StopEvent& stop, const std::string& address, const std::string& busName,
                  const std::function<void(bool present)>& present);

}  // namespace q840::audio
