#pragma once

// Profiles that follow the application in front. Told of every application that comes to the
// front, it waits until one has stayed there for kSettleMs (so Alt+Tab through a row of windows
// writes nothing to the mouse), then gives each device the profile of the matching rule through
// the host's switch: not while a window command waits on the user (it tries again kSettleMs
// later), and not when the device's current profile is already the rule's. It holds no timer
// and no thread of its own: the host arms one single-shot timer and calls OnSettled.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/rules/ActiveApp.h"
#include "core/rules/ProfileRules.h"

namespace q840::rules {

// One device with profiles, as the host has it now.
struct FollowDevice {
    std::string key;  // stays the same for the device while it is there (its folder)
    const ProfileRules* rules = nullptr;
    std::string currentProfileId;
};

// What the last switch did, for the tray icon's tooltip.
struct FollowSwitch {
    std::string deviceKey;
    Rule rule;          // the rule that switched (IsOther(): any other application)
    std::string front;  // the identifier of the application in front
    bool operator==(const FollowSwitch&) const = default;
};

class FollowSwitcher {
public:
    // How long an application stays in front before its profile is taken.
    static constexpr int kSettleMs = 500;

    struct Host {
        std::function<std::vector<FollowDevice>()> devices;
        // A window command waits on the user: the profiles stay as the command found them.
        std::function<bool()> busy;
        // Makes the profile current on the device as the window's switch does; true when done.
        std::function<bool(const std::string& deviceKey, const std::string& profileId)> switchTo;
        // (Re)starts the single-shot timer that calls OnSettled after `ms`.
        std::function<void(int ms)> arm;
    };

    explicit FollowSwitcher(Host host) : m_host(std::move(host)) {}

    // Identifiers of this program's own windows (where no process number tells them apart).
    void SetOwnIdentifiers(std::vector<std::string> names) { m_own = std::move(names); }

    // An application came to the front (or the front window changed its class).
    void OnActiveApp(ActiveApp app);
    // The timer ran out: the application in front has stayed there.
    void OnSettled();

    const ActiveApp& Front() const { return m_front; }
    bool Settling() const { return m_settling; }
    const std::optional<FollowSwitch>& LastSwitch() const { return m_last; }
    // Switches done since start (each a profile made current on a device).
    int SwitchCount() const { return m_switches; }

private:
    Host m_host;
    std::vector<std::string> m_own;
    ActiveApp m_front;
    bool m_settling = false;
    std::optional<FollowSwitch> m_last;
    int m_switches = 0;
};

}  // namespace q840::rules
