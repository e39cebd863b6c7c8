#pragma once

// Which desktop tells the program of the application in front, read from the session's
// environment: Hyprland (HYPRLAND_INSTANCE_SIGNATURE), sway or i3 (SWAYSOCK, I3SOCK), KDE Plasma
// on Wayland (XDG_CURRENT_DESKTOP holding KDE with WAYLAND_DISPLAY), any X server (DISPLAY:
// Xorg, and on a Wayland desktop the XWayland windows only). GNOME on Wayland offers no public
// way: there only XWayland windows (most games under Proton) are seen, through the X11 source.
// Q840_APP_SOURCE=x11|i3|hyprland|kwin|none chooses one whatever the desktop.

#include <functional>
#include <string>
#include <vector>

namespace q840::rules {

enum class SourceKind { None, X11, I3Ipc, Hyprland, KWin };

// What the settings window says beside the source.
enum class SourceNote {
    None,
    XWaylandOnlyGnome,  // GNOME on Wayland: only XWayland windows are seen
    XWaylandOnly,       // another Wayland desktop the program cannot ask: XWayland windows only
    NoDesktop,          // neither an X server nor a Wayland desktop it knows
};

struct SourceChoice {
    SourceKind kind = SourceKind::None;
    SourceNote note = SourceNote::None;
    // The sockets to try in order (i3 IPC, Hyprland's event socket); the X display (X11).
    std::vector<std::string> addresses;
};

// `env` gives a variable's value, or null when it is unset.
SourceChoice ChooseSource(const std::function<const char*(const char*)>& env);

// "X11", "i3 IPC", "Hyprland", "KWin", "none": the source's name as the settings and q840ctl say.
const char* SourceName(SourceKind kind);

}  // namespace q840::rules
