/*
 * Runs the recorder's side of a private session-bus connection. Connect opens it, watches the
 * program's bus name, records whether the program is present and claims the recorder's name
 * without queueing. After that the owner calls Dispatch whenever Fd() is readable, and Handle
 * turns name-owner changes, PostMessage calls and CopyData calls into the stored handlers,
 * answering introspection and unknown calls itself. SendLevelFrame goes the other way: it packs a
 * frame into a CopyData call that asks for no reply.
 */
#include "audio/RecorderBus.h"

#include <dbus/dbus.h>

#include <cstring>
#include <vector>

#include "core/audio/RecorderLink.h"

namespace q840::recorder {

namespace {

// Returned unchanged by Introspect on any path; it lists the two message methods Handle accepts
// and the introspection method itself.
constexpr char kIntrospection[] =
    "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
    "<node>\n"
    " <interface name=\"com.halvorn.Q840Vex.Messages\">\n"
    "  <method name=\"PostMessage\"><arg name=\"name\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"wParam\" type=\"t\" direction=\"in\"/>"
    "<arg name=\"lParam\" type=\"x\" direction=\"in\"/></method>\n"
    "  <method name=\"CopyData\"><arg name=\"dwData\" type=\"t\" direction=\"in\"/>"
    "<arg name=\"data\" type=\"ay\" direction=\"in\"/></method>\n"
    " </interface>\n"
    " <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
    "  <method name=\"Introspect\"><arg name=\"xml\" type=\"s\" direction=\"out\"/></method>\n"
    " </interface>\n"
    "</node>\n";

// A scoped DBusError, initialised on construction and freed on destruction, so every early return
// releases whatever message libdbus set; Text falls back when none was set.
struct Error {
    DBusError e;
    Error() { dbus_error_init(&e); }
    ~Error() { dbus_error_free(&e); }
    std::string Text() const { return e.message ? e.message : "unknown error"; }
};

// Takes ownership of `reply` and unrefs it whenever it is non-null; it is sent only when the
// caller did not flag its call as wanting no reply, and a null reply is skipped.
void Reply(DBusConnection* bus, DBusMessage* call, DBusMessage* reply) {
    if (reply != nullptr) {
        if (!dbus_message_get_no_reply(call)) {
            dbus_connection_send(bus, reply, nullptr);
        }
        dbus_message_unref(reply);
    }
}

}  // namespace

// The connection is private, so it is closed here before the last reference is dropped; the flush
// first pushes out anything still queued.
RecorderBus::~RecorderBus() {
    if (m_bus != nullptr) {
        dbus_connection_flush(m_bus);
        dbus_connection_close(m_bus);
        dbus_connection_unref(m_bus);
    }
}

// The match rule is added before the presence query, so a name change between the two still
// arrives later as a signal. Any bus failure gives NoBus; Taken means only that the name request
// failed without an error, because the name already has another owner.
RecorderBus::Claim RecorderBus::Connect(const std::string& address, Handlers handlers,
                                        std::string* why) {
    m_handlers = std::move(handlers);
    if (address.empty()) {
        *why = "there is no session bus (DBUS_SESSION_BUS_ADDRESS is not set)";
        return Claim::NoBus;
    }
    Error error;
    m_bus = dbus_connection_open_private(address.c_str(), &error.e);
    if (m_bus == nullptr || !dbus_bus_register(m_bus, &error.e)) {
        *why = "the session bus cannot be reached: " + error.Text();
        return Claim::NoBus;
    }
    // Keeps libdbus from ending the process when the bus disconnects; the owner can watch
    // IsConnected instead.
    dbus_connection_set_exit_on_disconnect(m_bus, FALSE);
    // The program's comings and goings, before asking whether it is there.
    const std::string rule =
        std::string(
            "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
            "member='NameOwnerChanged',arg0='") +
        audio::kProgramBusName + "'";
    dbus_bus_add_match(m_bus, rule.c_str(), &error.e);
    if (dbus_error_is_set(&error.e)) {
        *why = "the session bus refused a watch: " + error.Text();
        return Claim::NoBus;
    }
    // No error object is passed, so a failed query reads as "absent".
    m_programPresent = dbus_bus_name_has_owner(m_bus, audio::kProgramBusName, nullptr) != 0;
    // With DO_NOT_QUEUE the request fails at once if the name is owned, instead of waiting in line
    // for it.
    const int claim = dbus_bus_request_name(m_bus, audio::kRecorderBusName,
                                            DBUS_NAME_FLAG_DO_NOT_QUEUE, &error.e);
    if (claim != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
        *why = dbus_error_is_set(&error.e)
                   ? "the session bus refused the recorder's name: " + error.Text()
                   : "another recorder already runs on this bus";
        return dbus_error_is_set(&error.e) ? Claim::NoBus : Claim::Taken;
    }
    return Claim::Owned;
}

// Stays -1 when there is no connection or libdbus has no unix descriptor for it.
int RecorderBus::Fd() const {
    int fd = -1;
    if (m_bus != nullptr) {
        dbus_connection_get_unix_fd(m_bus, &fd);
    }
    return fd;
}

bool RecorderBus::IsConnected() const {
    return m_bus != nullptr && dbus_connection_get_is_connected(m_bus);
}

// A timeout of 0 reads and writes only what is ready, so this never blocks. Each popped message is
// unreffed right after Handle, and the final flush sends the replies Handle queued.
void RecorderBus::Dispatch() {
    if (m_bus == nullptr) {
        return;
    }
    dbus_connection_read_write(m_bus, 0);
    while (DBusMessage* message = dbus_connection_pop_message(m_bus)) {
        Handle(message);
        dbus_message_unref(message);
    }
    dbus_connection_flush(m_bus);
}

void RecorderBus::Handle(DBusMessage* message) {
    // Only signals about the program's name are acted on. An empty new owner means the name was
    // released, so presence becomes false; the flag is set before the handler runs, so
    // ProgramPresent agrees with it inside the handler.
    if (dbus_message_is_signal(message, DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
        const char* name = nullptr;
        const char* oldOwner = nullptr;
        const char* newOwner = nullptr;
        Error error;
        if (dbus_message_get_args(message, &error.e, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING,
                                  &oldOwner, DBUS_TYPE_STRING, &newOwner, DBUS_TYPE_INVALID) &&
            std::strcmp(name, audio::kProgramBusName) == 0) {
            m_programPresent = *newOwner != '\0';
            if (m_handlers.program) {
                m_handlers.program(m_programPresent);
            }
        }
        return;
    }
    // Other signals, method returns and errors are dropped without an answer.
    if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL) {
        return;
    }
    if (dbus_message_is_method_call(message, DBUS_INTERFACE_INTROSPECTABLE, "Introspect")) {
        DBusMessage* reply = dbus_message_new_method_return(message);
        const char* xml = kIntrospection;
        dbus_message_append_args(reply, DBUS_TYPE_STRING, &xml, DBUS_TYPE_INVALID);
        Reply(m_bus, message, reply);
        return;
    }
    // The message methods are served only on kObjectPath; a call on another path falls through to
    // the unknown-method error.
    const char* path = dbus_message_get_path(message);
    const bool ours = path != nullptr && std::strcmp(path, audio::kObjectPath) == 0;
    Error error;
    if (ours && dbus_message_is_method_call(message, audio::kMessagesInterface, "PostMessage")) {
        const char* name = nullptr;
        dbus_uint64_t wParam = 0;
        dbus_int64_t lParam = 0;
        if (dbus_message_get_args(message, &error.e, DBUS_TYPE_STRING, &name, DBUS_TYPE_UINT64,
                                  &wParam, DBUS_TYPE_INT64, &lParam, DBUS_TYPE_INVALID)) {
            // A PostMessage with any other name is still acknowledged but reaches no handler.
            if (std::strcmp(name, audio::kCommandMessage) == 0 && m_handlers.command) {
                m_handlers.command(wParam, lParam);
            }
            Reply(m_bus, message, dbus_message_new_method_return(message));
            return;
        }
    } else if (ours &&
               dbus_message_is_method_call(message, audio::kMessagesInterface, "CopyData")) {
        dbus_uint64_t kind = 0;
        const uint8_t* bytes = nullptr;
        int size = 0;
        if (dbus_message_get_args(message, &error.e, DBUS_TYPE_UINT64, &kind, DBUS_TYPE_ARRAY,
                                  DBUS_TYPE_BYTE, &bytes, &size, DBUS_TYPE_INVALID)) {
            if (m_handlers.copyData) {
                // A negative size is clamped to zero. `bytes` points into the message, which
                // Dispatch unrefs after Handle returns, so the handler must copy what it keeps.
                m_handlers.copyData(kind, bytes, size_t(size > 0 ? size : 0));
            }
            Reply(m_bus, message, dbus_message_new_method_return(message));
            return;
        }
    }
    // Reached for a wrong path, interface or method, or when the arguments failed to parse. The
    // shared `error` tells the two apart: a parse failure gives InvalidArgs with libdbus's text,
    // and anything else gives UnknownMethod.
    Reply(m_bus, message,
          dbus_message_new_error(
              message,
              dbus_error_is_set(&error.e) ? DBUS_ERROR_INVALID_ARGS : DBUS_ERROR_UNKNOWN_METHOD,
              dbus_error_is_set(&error.e) ? error.e.message : "no such method here"));
}

// Returns false when the bus is down, the call cannot be built or libdbus cannot queue it; true
// means the frame was queued, not that it was delivered.
bool RecorderBus::SendLevelFrame(const LevelFrame& frame) {
    if (!IsConnected()) {
        return false;
    }
    DBusMessage* call = dbus_message_new_method_call(audio::kProgramBusName, audio::kObjectPath,
                                                     audio::kMessagesInterface, "CopyData");
    if (call == nullptr) {
        return false;
    }
    // Little-endian 32-bit values, as the program reads them on every machine.
    uint8_t bytes[sizeof(frame)];
    // Each value is split lowest byte first, so 0x01020304 goes out as 04 03 02 01 on any host;
    // negative values keep their two's-complement bits through the cast.
    for (size_t i = 0; i < frame.size(); ++i) {
        const uint32_t v = static_cast<uint32_t>(frame[i]);
        bytes[i * 4] = uint8_t(v);
        bytes[i * 4 + 1] = uint8_t(v >> 8);
        bytes[i * 4 + 2] = uint8_t(v >> 16);
        bytes[i * 4 + 3] = uint8_t(v >> 24);
    }
    const dbus_uint64_t kind = audio::kKindLevelFrame;
    const uint8_t* data = bytes;
    const int size = int(sizeof(bytes));
    // No reply asked for: a program that is busy never holds the recorder.
    dbus_message_set_no_reply(call, TRUE);
    const bool built = dbus_message_append_args(call, DBUS_TYPE_UINT64, &kind, DBUS_TYPE_ARRAY,
                                                DBUS_TYPE_BYTE, &data, size, DBUS_TYPE_INVALID);
    const bool sent = built && dbus_connection_send(m_bus, call, nullptr);
    dbus_message_unref(call);
    // Flushing here sends the frame now rather than at the next Dispatch.
    dbus_connection_flush(m_bus);
    return sent;
}

}  // namespace q840::recorder
