/*
 * Follows the X window in front over an xcb connection of its own. Start connects, finds the root
 * of the display's screen, interns the atoms and asks for PropertyNotify on the root. From then on
 * the socket notifier calls OnReadable, which drains xcb's queue and calls ReadActive only when
 * the root's _NET_ACTIVE_WINDOW changed. ReadActive tells the sink only when the window differs
 * from the last one told, and reads its WM_CLASS and _NET_WM_PID through AppOfWindow. Every
 * property read is a blocking round trip that can queue events, so the code drains again after
 * reads made outside OnReadable.
 */
#include "platform/activeapp/X11ActiveAppSource.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include "core/base/DebugLine.h"

namespace q840::activeapp {

namespace {

// The value of a window's property, up to `longs` 32-bit units; empty when it has none.
std::string ReadProperty(xcb_connection_t* c, uint32_t window, uint32_t atom, uint32_t type,
                         uint32_t longs) {
    // Reads from offset 0, so a value longer than `longs` units is cut off. A missing property
    // comes back with type none, which does not match `type`, so it gives empty.
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom, type, 0, longs), nullptr);
    if (reply == nullptr) {
        return {};
    }
    std::string value;
    if (reply->type == type) {
        value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     size_t(xcb_get_property_value_length(reply)));
    }
    std::free(reply);
    return value;
}

// Takes the first four bytes as one 32-bit value (xcb replies arrive in the client's byte order).
// Fewer than four bytes give 0, which ReadActive treats as no window in front.
uint32_t Word(const std::string& bytes) {
    uint32_t value = 0;
    if (bytes.size() >= sizeof value) {
        std::memcpy(&value, bytes.data(), sizeof value);
    }
    return value;
}

}  // namespace

X11ActiveAppSource::X11ActiveAppSource(std::string display) : m_display(std::move(display)) {}

X11ActiveAppSource::~X11ActiveAppSource() {
    Stop();
}

// Returns 0 when the request fails. only_if_exists is 0, so the server creates an atom that does
// not exist yet.
uint32_t X11ActiveAppSource::InternAtom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const uint32_t atom = reply != nullptr ? reply->atom : 0;
    std::free(reply);
    return atom;
}

bool X11ActiveAppSource::Start(Sink sink) {
    Stop();
    m_sink = std::move(sink);
    int screenNumber = 0;
    // xcb_connect fills screenNumber from the display name, for example 1 for ":0.1".
    m_connection = xcb_connect(m_display.empty() ? nullptr : m_display.c_str(), &screenNumber);
    // xcb_connect hands back a connection object even when it fails, so the error is tested here
    // and Stop still disconnects it.
    if (xcb_connection_has_error(m_connection)) {
        m_problem =
            "no X server answers at " + (m_display.empty() ? std::string("$DISPLAY") : m_display);
        Stop();
        return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // Steps the roots iterator to the screen named in the display.
    for (int i = 0; i < screenNumber && it.rem > 0; ++i) {
        xcb_screen_next(&it);
    }
    m_root = it.data != nullptr ? it.data->root : 0;
    m_activeAtom = InternAtom("_NET_ACTIVE_WINDOW");
    m_pidAtom = InternAtom("_NET_WM_PID");
    m_clientListAtom = InternAtom("_NET_CLIENT_LIST");
    // Only the root and the active-window atom are required. A zero pid or client-list atom just
    // leaves pids at 0 and RunningApps empty.
    if (m_root == 0 || m_activeAtom == 0) {
        m_problem = "the X server gave no root window";
        Stop();
        return false;
    }
    // Only the root's property changes: the window manager rewrites _NET_ACTIVE_WINDOW when the
    // user brings another window to the front.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection),
                                                   QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11ActiveAppSource::OnReadable);
    m_problem.clear();
    // Stop reset m_lastWindow, so this first read reports the window already in front.
    ReadActive();
    // Events the first read's round trips took in are waiting in xcb's queue, not on the socket.
    OnReadable();
    return true;
}

void X11ActiveAppSource::Stop() {
    m_notifier.reset();
    if (m_connection != nullptr) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
    m_lastWindow = 0xFFFFFFFFu;
}

void X11ActiveAppSource::OnReadable() {
    if (m_connection == nullptr) {
        return;
    }
    // Every round trip of a read may queue further events in xcb: drain until none is left.
    for (;;) {
        bool changed = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            // The mask clears the high bit, which marks events sent with SendEvent, so those count
            // as well.
            if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
                const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(event);
                changed |= p->window == m_root && p->atom == m_activeAtom;
            }
            std::free(event);
        }
        // Checked after draining, because xcb_poll_for_event returns null both when the queue is
        // empty and when the connection is lost.
        if (xcb_connection_has_error(m_connection)) {
            m_problem = "the X server closed the connection";
            DebugLine("active application: %s", m_problem.c_str());
            Stop();
            return;
        }
        if (!changed) {
            return;
        }
        // This read's round trips can queue further PropertyNotify events, so the loop polls again
        // until a pass sees no change.
        ReadActive();
    }
}

void X11ActiveAppSource::ReadActive() {
    const uint32_t window =
        Word(ReadProperty(m_connection, m_root, m_activeAtom, XCB_ATOM_WINDOW, 1));
    if (window == m_lastWindow) {
        return;
    }
    m_lastWindow = window;
    // Window 0 means nothing is in front, and the sink gets an empty ActiveApp.
    const rules::ActiveApp app = window != 0 ? AppOfWindow(window) : rules::ActiveApp{};
    if (m_sink) {
        m_sink(app);
    }
}

rules::ActiveApp X11ActiveAppSource::AppOfWindow(uint32_t window) {
    rules::ActiveApp app;
    // "instance\0class\0"
    const std::string wmClass =
        ReadProperty(m_connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256);
    // For example, "xterm\0XTerm\0" gives instance "xterm" and class "XTerm". A value with no NUL
    // is all instance and leaves the class empty.
    const size_t nul = wmClass.find('\0');
    app.instance = wmClass.substr(0, nul);
    if (nul != std::string::npos) {
        app.className = wmClass.substr(nul + 1);
        app.className = app.className.substr(0, app.className.find('\0'));
    }
    app.pid = Word(ReadProperty(m_connection, window, m_pidAtom, XCB_ATOM_CARDINAL, 1));
    app.program = rules::ProgramOfProcess(app.pid);
    // A window without _NET_WM_PID has pid 0 and is never counted as this process.
    app.own = app.pid != 0 && app.pid == int64_t(getpid());
    return app;
}

std::vector<rules::ActiveApp> X11ActiveAppSource::RunningApps() {
    std::vector<rules::ActiveApp> apps;
    if (m_connection == nullptr || m_clientListAtom == 0) {
        return apps;
    }
    // A window manager lists a few hundred windows at most.
    const std::string list =
        ReadProperty(m_connection, m_root, m_clientListAtom, XCB_ATOM_WINDOW, 4096);
    // Each window id takes 4 bytes, and 4096 units cap the list at 4096 windows. A trailing
    // partial id is skipped.
    for (size_t at = 0; at + sizeof(uint32_t) <= list.size(); at += sizeof(uint32_t)) {
        rules::ActiveApp app = AppOfWindow(Word(list.substr(at, sizeof(uint32_t))));
        if (!app.Unknown()) {
            apps.push_back(std::move(app));
        }
    }
    // The round trips may have queued a change of the active window in xcb.
    OnReadable();
    return apps;
}

}  // namespace q840::activeapp
