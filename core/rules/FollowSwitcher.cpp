#include "core/rules/FollowSwitcher.h"

#include <algorithm>

namespace q840::rules {

void FollowSwitcher::OnActiveApp(ActiveApp app) {
    if (!app.own) {
        const std::vector<std::string> names = app.Identifiers();
        app.own = std::any_of(m_own.begin(), m_own.end(), [&](const std::string& own) {
            return std::any_of(names.begin(), names.end(),
                               [&](const std::string& n) { return SameApplication(n, own); });
        });
    }
    m_front = std::move(app);
    // Every change starts the wait again: only the application the user stays with counts.
    m_settling = true;
    if (m_host.arm) {
        m_host.arm(kSettleMs);
    }
}

void FollowSwitcher::OnSettled() {
    if (!m_settling) {
        return;
    }
    if (m_host.busy && m_host.busy()) {
        // The user answers a question of the window first; the application in front is taken
        // once they have.
        if (m_host.arm) {
            m_host.arm(kSettleMs);
        }
        return;
    }
    m_settling = false;
    if (!m_host.devices) {
        return;
    }
    for (const FollowDevice& device : m_host.devices()) {
        if (device.rules == nullptr) {
            continue;
        }
        const std::optional<Rule> rule = device.rules->Match(m_front);
        if (!rule || rule->profileId == device.currentProfileId) {
            continue;
        }
        if (m_host.switchTo && m_host.switchTo(device.key, rule->profileId)) {
            m_last = FollowSwitch{device.key, *rule, m_front.Identifier()};
            ++m_switches;
        }
    }
}

}  // namespace q840::rules
