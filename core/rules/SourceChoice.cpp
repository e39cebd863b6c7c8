/*
 * Picks the window source from environment values read only through the given env function, so a
 * test can pass its own table. A set Q840_APP_SOURCE wins. Otherwise Hyprland, sway, i3, a KDE
 * Wayland session, any other Wayland session and last a plain X display are tried in that order.
 */
#include "core/rules/SourceChoice.h"

#include <algorithm>
#include <string_view>

namespace q840::rules {

namespace {

// Unset and empty count the same.
bool Set(const char* value) {
    return value != nullptr && *value != '\0';
}

// XDG_CURRENT_DESKTOP is a colon-separated list ("KDE", "ubuntu:GNOME").
bool DesktopIs(const char* desktops, std::string_view name) {
    if (!Set(desktops)) {
        return false;
    }
    std::string_view list(desktops);
    while (!list.empty()) {
        // With no colon, find gives npos and min makes the whole rest the item.
        const size_t end = std::min(list.find(':'), list.size());
        std::string_view item = list.substr(0, end);
        if (item.size() == name.size() &&
            std::equal(item.begin(), item.end(), name.begin(), [](char a, char b) {
                // ASCII letters are compared in upper case, so "kde" matches "KDE".
                return (a >= 'a' && a <= 'z' ? char(a - 32) : a) ==
                       (b >= 'a' && b <= 'z' ? char(b - 32) : b);
            })) {
            return true;
        }
        // Clamped so the last item, with no colon after it, empties the list. Example:
        // "ubuntu:GNOME" for GNOME: "ubuntu" differs in length, then "GNOME" matches.
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return false;
}

std::vector<std::string> HyprlandSockets(const std::function<const char*(const char*)>& env) {
    const std::string signature = env("HYPRLAND_INSTANCE_SIGNATURE");
    std::vector<std::string> sockets;
    // Current versions keep their sockets in the runtime folder, older ones in /tmp/hypr.
    if (const char* runtime = env("XDG_RUNTIME_DIR"); Set(runtime)) {
        // Tried in this order; the /tmp/hypr path is always offered, even without a runtime
        // folder.
        sockets.push_back(std::string(runtime) + "/hypr/" + signature + "/.socket2.sock");
    }
    sockets.push_back("/tmp/hypr/" + signature + "/.socket2.sock");
    return sockets;
}

SourceChoice X11(const char* display, SourceNote note = SourceNote::None) {
    return {SourceKind::X11, note, {display}};
}

}  // namespace

SourceChoice ChooseSource(const std::function<const char*(const char*)>& env) {
    const char* display = env("DISPLAY");
    const char* forced = env("Q840_APP_SOURCE");
    if (Set(forced)) {
        const std::string_view f(forced);
        if (f == "x11") {
            // Forcing x11 without DISPLAY still picks X11, with an empty display.
            return X11(Set(display) ? display : "");
        }
        if (f == "i3") {
            // SWAYSOCK is preferred to I3SOCK.
            const char* socket = Set(env("SWAYSOCK")) ? env("SWAYSOCK") : env("I3SOCK");
            return {SourceKind::I3Ipc, SourceNote::None, {Set(socket) ? socket : ""}};
        }
        if (f == "hyprland") {
            return {SourceKind::Hyprland, SourceNote::None, HyprlandSockets(env)};
        }
        if (f == "kwin") {
            return {SourceKind::KWin, SourceNote::None, {}};
        }
        // Any other forced value, "none" included, turns the source off without a note.
        return {SourceKind::None, SourceNote::None, {}};
    }
    // Hyprland comes first, then sway before i3, so a session that sets several of these takes the
    // first.
    if (Set(env("HYPRLAND_INSTANCE_SIGNATURE"))) {
        return {SourceKind::Hyprland, SourceNote::None, HyprlandSockets(env)};
    }
    if (Set(env("SWAYSOCK"))) {
        return {SourceKind::I3Ipc, SourceNote::None, {env("SWAYSOCK")}};
    }
    if (Set(env("I3SOCK"))) {
        return {SourceKind::I3Ipc, SourceNote::None, {env("I3SOCK")}};
    }
    const char* desktop = env("XDG_CURRENT_DESKTOP");
    if (Set(env("WAYLAND_DISPLAY"))) {
        if (DesktopIs(desktop, "KDE")) {
            return {SourceKind::KWin, SourceNote::None, {}};
        }
        const SourceNote note =
            DesktopIs(desktop, "GNOME") ? SourceNote::XWaylandOnlyGnome : SourceNote::XWaylandOnly;
        // Without DISPLAY there is no X source, but the note still says why.
        if (Set(display)) {
            return X11(display, note);
        }
        return {SourceKind::None, note, {}};
    }
    if (Set(display)) {
        return X11(display);
    }
    return {SourceKind::None, SourceNote::NoDesktop, {}};
}

const char* SourceName(SourceKind kind) {
    switch (kind) {
        case SourceKind::X11:
            return "X11";
        case SourceKind::I3Ipc:
            return "i3 IPC";
        case SourceKind::Hyprland:
            return "Hyprland";
        case SourceKind::KWin:
            return "KWin";
        case SourceKind::None:
            break;
    }
    // Reached for None and for any value outside the enum.
    return "none";
}

}  // namespace q840::rules
