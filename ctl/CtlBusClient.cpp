/*
 * Talks to the program's control object on the session bus through libdbus. Connect opens and
 * registers a private connection. NameHasOwner asks whether the service name is taken. Call sends
 * one method call with an optional string array and an optional unsigned number, blocks for the
 * answer, and sorts its arguments into a Reply. Until Connect succeeds, the other methods report
 * that there is no connection. The destructor closes and releases the private connection.
 */
#include "ctl/CtlBusClient.h"

#include <dbus/dbus.h>

#include <cstdlib>
#include <mutex>

#include "core/base/ControlInterface.h"
#include "core/base/SessionBusAddress.h"

namespace q840::ctl {

namespace {

// The error of one libdbus call, freed on every path.
struct Error {
    DBusError e;
    Error() { dbus_error_init(&e); }
    ~Error() { dbus_error_free(&e); }
    bool IsSet() const { return dbus_error_is_set(&e) != 0; }
    std::string Text() const { return e.message != nullptr ? e.message : "unknown error"; }
};

// Reads the reply's arguments: strings, arrays of strings and 32-bit integers.
void ReadArguments(DBusMessage* message, BusClient::Reply& reply) {
    DBusMessageIter it;
    // A message without arguments leaves the reply untouched.
    if (!dbus_message_iter_init(message, &it)) {
        return;
    }
    // Arguments of other types, and arrays of other element types, are skipped. Each kind goes to
    // its own list, so the order between kinds is lost.
    do {
        const int type = dbus_message_iter_get_arg_type(&it);
        if (type == DBUS_TYPE_STRING) {
            const char* text = nullptr;
            dbus_message_iter_get_basic(&it, &text);
            reply.strings.emplace_back(text != nullptr ? text : "");
        } else if (type == DBUS_TYPE_INT32) {
            dbus_int32_t value = 0;
            dbus_message_iter_get_basic(&it, &value);
            reply.ints.push_back(value);
        } else if (type == DBUS_TYPE_ARRAY &&
                   dbus_message_iter_get_element_type(&it) == DBUS_TYPE_STRING) {
            DBusMessageIter element;
            dbus_message_iter_recurse(&it, &element);
            // The loop stops at the array's end, where the element type reads as invalid.
            while (dbus_message_iter_get_arg_type(&element) == DBUS_TYPE_STRING) {
                const char* text = nullptr;
                dbus_message_iter_get_basic(&element, &text);
                reply.stringArray.emplace_back(text != nullptr ? text : "");
                dbus_message_iter_next(&element);
            }
        }
    } while (dbus_message_iter_next(&it));
}

}  // namespace

BusClient::~BusClient() {
    if (m_connection != nullptr) {
        dbus_connection_close(m_connection);
        dbus_connection_unref(m_connection);
    }
}

bool BusClient::Connect(std::string* why) {
    static std::once_flag threads;
    // libdbus thread support is switched on once per process, before the first connection is made.
    std::call_once(threads, [] { dbus_threads_init_default(); });
    const std::string address = SessionBusAddress();
    if (address.empty()) {
        *why = "there is no session bus (DBUS_SESSION_BUS_ADDRESS is not set)";
        return false;
    }
    Error error;
    // A private connection may be closed by its owner, which the destructor and the failure path
    // below rely on.
    m_connection = dbus_connection_open_private(address.c_str(), &error.e);
    if (m_connection == nullptr) {
        *why = "the session bus cannot be reached: " + error.Text();
        return false;
    }
    // Without this, a dropped bus would end the whole process.
    dbus_connection_set_exit_on_disconnect(m_connection, FALSE);
    // Registering with the bus (its Hello) must happen before calls on a privately opened
    // connection. On failure the pointer is cleared so that later calls and the destructor see no
    // connection.
    if (!dbus_bus_register(m_connection, &error.e)) {
        *why = "the session bus does not answer: " + error.Text();
        dbus_connection_close(m_connection);
        dbus_connection_unref(m_connection);
        m_connection = nullptr;
        return false;
    }
    return true;
}

bool BusClient::NameHasOwner(const char* name) {
    if (m_connection == nullptr) {
        return false;
    }
    Error error;
    // The call also returns false on error, but the error is checked as well, so that any failure
    // reads as "no owner".
    return dbus_bus_name_has_owner(m_connection, name, &error.e) != 0 && !error.IsSet();
}

BusClient::Reply BusClient::Call(const char* member, const std::vector<std::string>* words,
                                 std::optional<uint32_t> number, int timeoutMs) {
    Reply reply;
    if (m_connection == nullptr) {
        reply.errorText = "not connected to the session bus";
        return reply;
    }
    DBusMessage* call = dbus_message_new_method_call(control::kBusName, control::kObjectPath,
                                                     control::kInterface, member);
    if (call == nullptr) {
        reply.errorText = "out of memory";
        return reply;
    }
    DBusMessageIter it;
    dbus_message_iter_init_append(call, &it);
    bool built = true;
    // A null words pointer sends no array, while an empty vector still sends an empty array.
    if (words != nullptr) {
        DBusMessageIter array;
        built = dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING,
                                                 &array) != 0;
        for (const std::string& w : *words) {
            // The bus refuses strings that are not UTF-8; such a word names no setting anyway.
            const char* text = w.c_str();
            // Once one word fails, later appends are skipped, but the container is still closed
            // below before the message is released.
            built = built && dbus_validate_utf8(text, nullptr) &&
                    dbus_message_iter_append_basic(&array, DBUS_TYPE_STRING, &text);
        }
        // The close is evaluated first, so it runs even when an earlier step failed.
        built = dbus_message_iter_close_container(&it, &array) != 0 && built;
    }
    if (number) {
        const dbus_uint32_t value = *number;
        built = built && dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &value);
    }
    if (!built) {
        dbus_message_unref(call);
        reply.errorName = control::kErrorUsage;
        reply.errorText = "an argument is not valid UTF-8 text";
        return reply;
    }
    Error error;
    // An error reply from the service also comes back as a null answer, with the remote error's
    // name and message in error.
    DBusMessage* answer =
        dbus_connection_send_with_reply_and_block(m_connection, call, timeoutMs, &error.e);
    dbus_message_unref(call);
    if (answer == nullptr) {
        reply.errorName = error.e.name != nullptr ? error.e.name : "";
        reply.errorText = error.Text();
        return reply;
    }
    // The call counts as successful even when the answer has no arguments.
    reply.ok = true;
    ReadArguments(answer, reply);
    dbus_message_unref(answer);
    return reply;
}

}  // namespace q840::ctl
