#pragma once

// The application whose window is in front, as a desktop tells of it. Every source fills what
// its desktop knows: an X server the window's class and instance (WM_CLASS) and its process
// (_NET_WM_PID); sway its app_id or, for an XWayland window, its class and instance; Hyprland
// and KWin the class. A rule names one of these identifiers.

#include <cstdint>
#include <string>
#include <vector>

namespace q840::rules {

struct ActiveApp {
    std::string className;  // WM_CLASS class, Wayland app_id, KWin's resourceClass
    std::string instance;   // WM_CLASS instance, KWin's resourceName
    std::string program;    // the process's program name (/proc/PID/comm), when known
    int64_t pid = 0;        // 0 unknown
    // The window is one of this program's own: the user is changing the profiles there, so the
    // front window's rules leave the mouse alone.
    bool own = false;

    // No window in front, or one the desktop names no way at all.
    bool Unknown() const { return className.empty() && instance.empty() && program.empty(); }
    // The name shown for it: the class, else the instance, else the program.
    const std::string& Identifier() const;
    // Every non-empty identifier, in the order a rule is matched against them.
    std::vector<std::string> Identifiers() const;
    bool operator==(const ActiveApp&) const = default;
};

// The program name of a running process ("" when not readable): the text of /proc/PID/comm.
std::string ProgramOfProcess(int64_t pid);

// The programs of this user's processes that run on a display (DISPLAY or WAYLAND_DISPLAY in
// their environment), by program name, sorted and without repeats, this process left out: what
// the rule editor offers where the desktop cannot list its windows. `procRoot` is /proc; a test
// gives a tree of its own.
std::vector<std::string> ProgramsOnTheDisplay(const std::string& procRoot = "/proc");

}  // namespace q840::rules
