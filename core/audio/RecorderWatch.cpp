#include "core/audio/RecorderWatch.h"

#include <dbus/dbus.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "core/base/DebugLine.h"

namespace q840::audio {

namespace {

struct Connection {
    DBusConnection* c = nullptr;
    ~Connection() {
        if (c != nullptr) {
            dbus_connection_close(c);
            dbus_connection_unref(c);
        }
    }
};

// The stop event's waker writes to this, so the poll below wakes for a stop too. Held by a
// shared pointer: a Set() racing RemoveWaker may still write once after the watch ended.
struct WakeFd {
    int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ~WakeFd() {
        if (fd >= 0) {
            close(fd);
        }
    }
    void Wake() const {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(fd, &one, sizeof(one));
    }
};

void Report(bool present, const std::function<void(bool)>& callback) {
    // The lines the watcher has always written: found, or waiting for the recorder.
    OutputDebugLine(present ? "关闭句柄" : "尝试生成程序");
    callback(present);
}

// Reads a NameOwnerChanged signal for `name`: true with *present set when it is one.
bool ReadOwnerChange(DBusMessage* message, const std::string& name, bool* present) {
    if (!dbus_message_is_signal(message, DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
        return false;
    }
    const char* changed = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    DBusError error;
    dbus_error_init(&error);
    const bool read =
        dbus_message_get_args(message, &error, DBUS_TYPE_STRING, &changed, DBUS_TYPE_STRING,
                              &oldOwner, DBUS_TYPE_STRING, &newOwner, DBUS_TYPE_INVALID);
    dbus_error_free(&error);
    if (!read || name != changed) {
        return false;
    }
    *present = newOwner != nullptr && *newOwner != '\0';
    return true;
}

}  // namespace

void WatchBusName(const StopEvent& stop, const std::string& address, const std::string& busName,
                  const std::function<void(bool present)>& present) {
    static std::once_flag threads;
    std::call_once(threads, [] { dbus_threads_init_default(); });
    if (address.empty()) {
        DebugLine("audio recorder watch: no session bus");
        return;
    }
    DBusError error;
    dbus_error_init(&error);
    Connection bus;
    bus.c = dbus_connection_open_private(address.c_str(), &error);
    if (bus.c == nullptr || !dbus_bus_register(bus.c, &error)) {
        DebugLine("audio recorder watch: the bus cannot be reached (%s)",
                  error.message ? error.message : "");
        dbus_error_free(&error);
        return;
    }
    dbus_connection_set_exit_on_disconnect(bus.c, FALSE);
    const std::string rule =
        "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
        "member='NameOwnerChanged',arg0='" +
        busName + "'";
    dbus_bus_add_match(bus.c, rule.c_str(), &error);
    if (dbus_error_is_set(&error)) {
        DebugLine("audio recorder watch: %s", error.message);
        dbus_error_free(&error);
        return;
    }
    // Subscribed first, asked second: a change between the two still arrives as a signal.
    bool owned = dbus_bus_name_has_owner(bus.c, busName.c_str(), &error) != 0;
    dbus_error_free(&error);
    Report(owned, present);

    auto wake = std::make_shared<WakeFd>();
    const int waker = stop.AddWaker([wake] { wake->Wake(); });
    int busFd = -1;
    dbus_connection_get_unix_fd(bus.c, &busFd);
    while (!stop.IsSet() && dbus_connection_get_is_connected(bus.c)) {
        while (DBusMessage* message = dbus_connection_pop_message(bus.c)) {
            bool now = owned;
            if (ReadOwnerChange(message, busName, &now) && now != owned) {
                owned = now;
                Report(owned, present);
            }
            dbus_message_unref(message);
        }
        pollfd fds[2] = {{busFd, POLLIN, 0}, {wake->fd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) != 0) {
            continue;  // interrupted, or the stop: the loop's test decides
        }
        if ((fds[0].revents & (POLLHUP | POLLERR)) != 0) {
            break;
        }
        dbus_connection_read_write(bus.c, 0);
    }
    stop.RemoveWaker(waker);
    if (owned && !stop.IsSet()) {
        Report(false, present);  // the bus went away: nobody is there any more
    }
    OutputDebugLine("AudioDaemonThreadPrc stop");
}

}  // namespace q840::audio
