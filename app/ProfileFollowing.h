#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/rules/FollowSwitcher.h"
#include "core/rules/ProfileRules.h"
#include "core/rules/SourceChoice.h"
#include "platform/activeapp/IActiveAppSource.h"

namespace q840::pages {
class COrvenixUSBDevice;
}

namespace q840 {

// Profiles that follow the application in front, in the window: the desktop's source tells of
// each application that comes to the front, the switcher waits until it stays, and the page's
// profile is switched with the window's own switch (the one the profile bar and the control
// interface use). Keeps each device's rules (its folder's "ProfileRules.json"), follows its
// profile list after a rename or a delete and tells the user of rules a delete took away.
class ProfileFollowing : public QObject {
    Q_OBJECT
public:
    struct Host {
        // Every page whose command interface is open.
        std::function<std::vector<pages::COrvenixUSBDevice*>()> openPages;
        // The window's profile switch on that page to the profile at `index`.
        std::function<void(pages::COrvenixUSBDevice&, int index)> switchProfile;
        // A window command waits on the user.
        std::function<bool()> busy;
        // A switch was made: the tray's tooltip says so.
        std::function<void()> switched;
        // Tells the user something (a message box): the text as shown.
        std::function<void(const QString& text)> tell;
        // The text of a language key in the current language.
        std::function<QString(const QString& key)> languageText;
    };

    explicit ProfileFollowing(Host host);
    ~ProfileFollowing() override;

    // Takes the source (null: none) and starts it; `choice` says which and why, for the
    // settings window.
    void UseSource(std::unique_ptr<activeapp::IActiveAppSource> source, rules::SourceChoice choice);
    activeapp::IActiveAppSource* Source() const { return m_source.get(); }
    const rules::SourceChoice& Choice() const { return m_choice; }
    // The settings window's line about the source: which, and what it cannot see.
    QString SourceText() const;

    // The rules of the page's device, read at first use and following its profile list;
    // null for a page without profiles.
    rules::ProfileRules* RulesOf(pages::COrvenixUSBDevice& page);
    // The page's profile list changed (a rename, a delete): the rules follow it, and the user
    // is told of rules a deleted profile took away.
    void ProfilesChanged(pages::COrvenixUSBDevice& page);

    // The tooltip's line: the rule that switched the current profile; empty when none did (or
    // the profile was changed since).
    QString ToolTipLine();
    // Applications to offer when a rule is added: those seen in front since start, the most
    // recent first.
    QStringList SeenApplications() const;
    // What the rule editor offers: those seen in front (the most recent first), then the
    // applications with a window now as the desktop lists them (where it cannot, the programs
    // of this user that run on the display), sorted, none twice, never this program.
    QStringList OfferedApplications();

    // The application in front (what the source said last), for tests and the debug output.
    rules::FollowSwitcher& Switcher() { return m_switcher; }
    // The timer of the settle time (a test may wait for it).
    const QTimer& SettleTimer() const { return m_timer; }
    // Wall time from an application coming to the front to its profile being current, of the
    // last switch (ms), for the performance figures.
    qint64 LastSwitchMs() const { return m_lastSwitchMs; }

private:
    void OnActiveApp(const rules::ActiveApp& app);
    std::vector<rules::FollowDevice> Devices();
    bool SwitchTo(const std::string& deviceKey, const std::string& profileId);
    // The page and the folder key of each open page with profiles.
    std::vector<std::pair<pages::COrvenixUSBDevice*, std::string>> PagesWithProfiles();
    QString Text(const char* key) const;

    Host m_host;
    std::unique_ptr<activeapp::IActiveAppSource> m_source;
    rules::SourceChoice m_choice;
    rules::FollowSwitcher m_switcher;
    QTimer m_timer;
    std::map<std::string, std::unique_ptr<rules::ProfileRules>> m_rules;
    QStringList m_seen;
    qint64 m_frontSinceMs = 0;
    qint64 m_lastSwitchMs = -1;
};

}  // namespace q840
