#pragma once

// Where the session bus is, for the parts that talk to it through libdbus (q840ctl, the music
// lighting's recorder and its watch): DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus when
// that socket exists; empty without a bus.

#include <string>

namespace q840 {

std::string SessionBusAddress();

}  // namespace q840
