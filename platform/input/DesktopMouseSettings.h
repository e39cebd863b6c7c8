#pragma once

// The desktop's own mouse settings, the ones the mouse page's System tab changes: pointer speed,
// pointer precision (acceleration), scroll speed, scrolling a page at a time and the double-click
// time. The tab works in the program's own terms (speed 1-20 with 10 the middle, lines per wheel
// notch 1-20, milliseconds); each desktop takes them in its own range (the table in README.md).
// No Qt here: one implementation per desktop, picked from the environment.

#include <memory>
#include <string>
#include <vector>

namespace q840::input {

// What the tab changes, as bits of a set.
enum DesktopMouseBits : unsigned {
    kDesktopPointerSpeed = 1u << 0,
    kDesktopPointerPrecision = 1u << 1,
    kDesktopScrollLines = 1u << 2,
    kDesktopScrollPage = 1u << 3,
    kDesktopDoubleClick = 1u << 4,
};

struct DesktopMouseValues {
    int pointerSpeed = 10;         // 1 (slowest) to 20 (fastest); 10 leaves the desktop's default
    bool pointerPrecision = true;  // acceleration on
    int scrollLines = 3;           // lines per wheel notch, 1 to 20
    bool scrollPage = false;       // a wheel notch scrolls a page
    int doubleClickMs = 500;       // the longest pause between the clicks of a double click
};

class IDesktopMouseSettings {
public:
    virtual ~IDesktopMouseSettings() = default;
    // The desktop as the tab names it ("GNOME", "KDE Plasma", "the X server :0").
    virtual std::string Name() const = 0;
    // The settings this desktop has (DesktopMouseBits).
    virtual unsigned Supported() const = 0;
    // Gives the desktop the settings named in `which` (those it does not have are passed over).
    // False when the desktop refused or could not be reached; *why says what went wrong.
    virtual bool Apply(const DesktopMouseValues& values, unsigned which, std::string* why) = 0;
};

// Which implementation: Q840_DESKTOP_MOUSE=gnome|kde|x11|none forces one; otherwise GNOME or
// KDE Plasma by XDG_CURRENT_DESKTOP, then an X server at $DISPLAY when the session is not a
// Wayland one. `windowSystem` false (offscreen: screenshots, tests) picks none unless forced, so
// a test never changes the desktop it happens to run on. Null: nothing here can be changed;
// *why says why in a sentence for the tab.
std::unique_ptr<IDesktopMouseSettings> ChooseDesktopMouseSettings(bool windowSystem,
                                                                  std::string* why);

// The desktop's own mouse (or keyboard) settings program as a command line, found on $PATH;
// empty when this desktop has none installed.
std::vector<std::string> DesktopSettingsProgram(bool keyboard);

// The mapping onto each desktop's range (README.md has the table).
// GNOME and KDE Plasma: libinput's speed, -1 to 1, 0 for the middle notch.
double LibinputSpeed(int pointerSpeed);
// The X server's acceleration as numerator / denominator and its threshold in pixels.
struct XPointerControl {
    int numerator = 1;
    int denominator = 1;
    int threshold = 0;
};
XPointerControl XPointerControlOf(int pointerSpeed, bool pointerPrecision);

// For tests: one implementation by name ("gnome", "kde", "x11"), or null.
std::unique_ptr<IDesktopMouseSettings> MakeDesktopMouseSettings(const std::string& name);

}  // namespace q840::input
