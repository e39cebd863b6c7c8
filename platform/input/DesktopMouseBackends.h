#pragma once

// The desktops the System tab can change, one maker each (DesktopMouseSettings.h chooses).

#include <memory>
#include <string>

#include "platform/input/DesktopMouseSettings.h"

namespace q840::input {

// GNOME: the org.gnome.desktop.peripherals.mouse keys through GSettings.
std::unique_ptr<IDesktopMouseSettings> MakeGnomeMouseSettings();
// KDE Plasma: kdeglobals and kcminputrc in $XDG_CONFIG_HOME, and KWin's input devices on the
// session bus where KWin is the compositor.
std::unique_ptr<IDesktopMouseSettings> MakeKdeMouseSettings();
// Any X server: the core pointer control (acceleration and threshold).
std::unique_ptr<IDesktopMouseSettings> MakeX11PointerSettings(const std::string& display);

// Sets key=value in [group] of a KDE configuration file (groups as KDE writes them, nested ones
// as "[Libinput][1133][49291][name]"), keeping every other line; the file is replaced whole
// through a temporary file. False when it could not be written.
bool SetKdeConfigValue(const std::string& path, const std::string& group, const std::string& key,
                       const std::string& value);

}  // namespace q840::input
