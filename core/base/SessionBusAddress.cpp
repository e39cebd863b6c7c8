/*
 * Finds the session bus address: a non-empty DBUS_SESSION_BUS_ADDRESS as given, else the bus
 * socket under XDG_RUNTIME_DIR, else an empty string.
 */
#include "core/base/SessionBusAddress.h"

#include <sys/stat.h>

#include <cstdlib>

namespace q840 {

std::string SessionBusAddress() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
        return address;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') {
        return {};
    }
    const std::string socket = std::string(runtime) + "/bus";
    struct stat st {};
    // A missing path, or anything but a socket there, counts as no bus.
    if (stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) {
        return {};
    }
    return "unix:path=" + socket;
}

}  // namespace q840
