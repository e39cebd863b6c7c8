#include "platform/input/DesktopMouseSettings.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <sstream>

#include "platform/input/DesktopMouseBackends.h"

namespace q840::input {

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// XDG_CURRENT_DESKTOP is a colon-separated list ("ubuntu:GNOME", "KDE").
bool DesktopIs(const std::string& name) {
    std::stringstream list(Env("XDG_CURRENT_DESKTOP"));
    std::string part;
    while (std::getline(list, part, ':')) {
        if (part == name) {
            return true;
        }
    }
    return false;
}

bool OnPath(const std::string& program) {
    std::stringstream path(Env("PATH"));
    std::string folder;
    while (std::getline(path, folder, ':')) {
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

double LibinputSpeed(int pointerSpeed) {
    // 10 is the desktop's own default (0); the slower half reaches -1 at 1, the faster half 1 at
    // 20, so both ends of the program's slider are the desktop's ends.
    const int s = std::clamp(pointerSpeed, 1, 20);
    return s <= 10 ? (s - 10) / 9.0 : (s - 10) / 10.0;
}

XPointerControl XPointerControlOf(int pointerSpeed, bool pointerPrecision) {
    // The X server's only pointer setting is acceleration: moves faster than the threshold go
    // the factor times as far. Speed 10 is the server's own default (2/1 from 4 pixels), each
    // notch a fifth more or less. Without precision the pointer goes exactly as the mouse does:
    // the core protocol has no constant speed factor.
    XPointerControl c;
    if (!pointerPrecision) {
        return c;
    }
    const int s = std::clamp(pointerSpeed, 1, 20);
    const int divisor = std::gcd(s, 5);
    c.numerator = s / divisor;
    c.denominator = 5 / divisor;
    c.threshold = 4;
    return c;
}

std::unique_ptr<IDesktopMouseSettings> MakeDesktopMouseSettings(const std::string& name) {
    if (name == "gnome") {
        return MakeGnomeMouseSettings();
    }
    if (name == "kde") {
        return MakeKdeMouseSettings();
    }
    if (name == "x11") {
        return MakeX11PointerSettings(Env("DISPLAY"));
    }
    return nullptr;
}

std::unique_ptr<IDesktopMouseSettings> ChooseDesktopMouseSettings(bool windowSystem,
                                                                  std::string* why) {
    const std::string forced = Env("Q840_DESKTOP_MOUSE");
    if (!forced.empty()) {
        auto chosen = MakeDesktopMouseSettings(forced);
        if (chosen == nullptr) {
            *why = "switched off (Q840_DESKTOP_MOUSE=" + forced + ")";
        }
        return chosen;
    }
    if (!windowSystem) {
        *why = "no desktop: the program runs without a window system";
        return nullptr;
    }
    if (DesktopIs("GNOME")) {
        return MakeGnomeMouseSettings();
    }
    if (DesktopIs("KDE")) {
        return MakeKdeMouseSettings();
    }
    const bool wayland = !Env("WAYLAND_DISPLAY").empty() || Env("XDG_SESSION_TYPE") == "wayland";
    if (wayland) {
        // The compositor keeps the pointer settings; an X server beside it (Xwayland) only
        // serves older programs and its acceleration moves nothing.
        *why = "this Wayland compositor (" +
               (Env("XDG_CURRENT_DESKTOP").empty() ? std::string("unknown")
                                                   : Env("XDG_CURRENT_DESKTOP")) +
               ") lets no other program change its mouse settings";
        return nullptr;
    }
    if (!Env("DISPLAY").empty()) {
        return MakeX11PointerSettings(Env("DISPLAY"));
    }
    *why = "there is no X server or known desktop to change";
    return nullptr;
}

std::vector<std::string> DesktopSettingsProgram(bool keyboard) {
    struct Panel {
        const char* desktop;  // as XDG_CURRENT_DESKTOP names it
        bool keyboard;
        const char* program;
        const char* argument;  // may be null
    };
    static const Panel kPanels[] = {
        {"GNOME", false, "gnome-control-center", "mouse"},
        {"GNOME", true, "gnome-control-center", "keyboard"},
        {"KDE", false, "systemsettings", "kcm_mouse"},
        {"KDE", true, "systemsettings", "kcm_keyboard"},
        {"KDE", false, "systemsettings5", "mouse"},
        {"KDE", true, "systemsettings5", "keyboard"},
        {"XFCE", false, "xfce4-mouse-settings", nullptr},
        {"XFCE", true, "xfce4-keyboard-settings", nullptr},
        {"MATE", false, "mate-mouse-properties", nullptr},
        {"MATE", true, "mate-keyboard-properties", nullptr},
        {"X-Cinnamon", false, "cinnamon-settings", "mouse"},
        {"X-Cinnamon", true, "cinnamon-settings", "keyboard"},
        {"LXQt", false, "lxqt-config-input", nullptr},
        {"LXQt", true, "lxqt-config-input", nullptr},
    };
    // A desktop forced for the System tab is the desktop whose panel opens.
    const std::string forced = Env("Q840_DESKTOP_MOUSE");
    for (const Panel& panel : kPanels) {
        const std::string desktop = panel.desktop;
        const bool ours = DesktopIs(desktop) || (forced == "gnome" && desktop == "GNOME") ||
                          (forced == "kde" && desktop == "KDE");
        if (panel.keyboard != keyboard || !ours || !OnPath(panel.program)) {
            continue;
        }
        std::vector<std::string> command{panel.program};
        if (panel.argument != nullptr) {
            command.emplace_back(panel.argument);
        }
        return command;
    }
    return {};
}

}  // namespace q840::input
