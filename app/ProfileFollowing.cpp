/*
 * Ties the desktop's source of the application in front to the rule switcher. Each report from the
 * source enters OnActiveApp, which records the identifier in a most-recent-first list and passes
 * the report to the FollowSwitcher. The switcher asks Devices() for each open page's folder key,
 * rules and current profile, and arms the single-shot timer through its host; when the timer
 * fires, it calls back SwitchTo, which uses the host's window switch. Rules are kept one object
 * per profile folder in m_rules, loaded at first use and made to follow the profile list. The
 * source is stopped before the object goes, so its callback into this object ends first.
 */
#include "app/ProfileFollowing.h"

#include <QCoreApplication>

#include <QDateTime>
#include <QElapsedTimer>

#include "controls/CDeviceProfileUI.h"
#include "core/base/DebugLine.h"
#include "pages/COrvenixUSBDevice.h"

namespace q840 {

namespace {

// The cap on the seen list: past 30 names, the oldest fall off its end.
constexpr int kMaxSeen = 30;

// One clock, started at first use and shared by OnActiveApp and SwitchTo, so their elapsed values
// can be subtracted; m_lastSwitchMs is that difference.
QElapsedTimer& Clock() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock;
}

// A device's key is the directory that holds its profile list file, so pages whose lists share a
// folder share one rules object in m_rules.
std::string FolderKey(const controls::CDeviceProfileUI& bar) {
    return bar.List().ListFilePath().parent_path().string();
}

}  // namespace

// The switcher's host: devices come from the open pages, busy is false when the host has no busy
// callback, switches go through SwitchTo, and settle waits run on m_timer; the lambdas run only
// after construction, so m_timer being declared after m_switcher does no harm.
ProfileFollowing::ProfileFollowing(Host host)
    : m_host(std::move(host)),
      m_switcher(rules::FollowSwitcher::Host{
          [this] { return Devices(); }, [this] { return m_host.busy && m_host.busy(); },
          [this](const std::string& key, const std::string& id) { return SwitchTo(key, id); },
          [this](int ms) { m_timer.start(ms); }}) {
    // Each arm calls start on the one timer, which restarts a running wait, so only the last
    // report's settle time counts.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    // On expiry the switcher decides whether the application stayed in front and which rule
    // applies.
    connect(&m_timer, &QTimer::timeout, this, [this] { m_switcher.OnSettled(); });
    // The program's own windows: the user changes the profiles there.
    m_switcher.SetOwnIdentifiers({"q840vex", "com.halvorn.Q840Vex"});
}

ProfileFollowing::~ProfileFollowing() {
    if (m_source) {
        m_source->Stop();
    }
}

// Without a language callback, the key itself is the text.
QString ProfileFollowing::Text(const char* key) const {
    return m_host.languageText ? m_host.languageText(QString::fromLatin1(key))
                               : QString::fromLatin1(key);
}

void ProfileFollowing::UseSource(std::unique_ptr<activeapp::IActiveAppSource> source,
                                 rules::SourceChoice choice) {
    // The old source is stopped before it is replaced, so it no longer calls OnActiveApp.
    if (m_source) {
        m_source->Stop();
    }
    m_source = std::move(source);
    m_choice = std::move(choice);
    // A failed start is only logged; the source is kept, and SourceText shows its Problem(). A
    // null source starts nothing.
    if (m_source && !m_source->Start([this](const rules::ActiveApp& app) { OnActiveApp(app); })) {
        DebugLine("active application: %s", m_source->Problem().c_str());
    }
}

// There are three states: no source, a source with a problem (its name and the problem), or a
// running source; the XWayland notes then follow on a new line.
QString ProfileFollowing::SourceText() const {
    QString text;
    if (m_source == nullptr) {
        text = Text("follow_source_none");
    } else if (!m_source->Problem().empty()) {
        text = Text("follow_source_failed")
                   .arg(QString::fromLatin1(rules::SourceName(m_source->Kind())),
                        QString::fromStdString(m_source->Problem()));
    } else {
        text = Text("follow_source_running")
                   .arg(QString::fromLatin1(rules::SourceName(m_source->Kind())));
    }
    switch (m_choice.note) {
        case rules::SourceNote::XWaylandOnlyGnome:
            return text + '\n' + Text("follow_note_gnome");
        case rules::SourceNote::XWaylandOnly:
            return text + '\n' + Text("follow_note_xwayland");
        case rules::SourceNote::NoDesktop:
        case rules::SourceNote::None:
            break;
    }
    return text;
}

void ProfileFollowing::OnActiveApp(const rules::ActiveApp& app) {
    // Every report is time-stamped, even own or unknown applications, so LastSwitchMs counts from
    // the latest change in front.
    m_frontSinceMs = Clock().elapsed();
    // Own windows and unknown applications stay out of the seen list but still reach the switcher.
    if (!app.own && !app.Unknown()) {
        const QString name = QString::fromStdString(app.Identifier());
        // Remove and then prepend keep each name once, most recent first: seen [a, b, c] with b in
        // front gives [b, a, c].
        m_seen.removeAll(name);
        m_seen.prepend(name);
        while (m_seen.size() > kMaxSeen) {
            m_seen.removeLast();
        }
    }
    m_switcher.OnActiveApp(app);
}

QStringList ProfileFollowing::SeenApplications() const {
    return m_seen;
}

QStringList ProfileFollowing::OfferedApplications() {
    QStringList running;
    std::vector<rules::ActiveApp> apps;
    if (m_source != nullptr) {
        apps = m_source->RunningApps();
    }
    for (const rules::ActiveApp& app : apps) {
        if (!app.own && !app.Unknown()) {
            running << QString::fromStdString(app.Identifier());
        }
    }
    // When there is no source or it lists nothing, the programs on the display are offered
    // instead, without this process's own program.
    if (apps.empty()) {
        const std::string self = rules::ProgramOfProcess(QCoreApplication::applicationPid());
        for (const std::string& program : rules::ProgramsOnTheDisplay()) {
            if (program != self) {
                running << QString::fromStdString(program);
            }
        }
    }
    // Only the running names are sorted, case-insensitively; the seen names keep their order at
    // the front. For example, seen [x] and running [y, x] give [x, y].
    running.sort(Qt::CaseInsensitive);
    QStringList offered = m_seen;
    for (const QString& name : running) {
        if (!offered.contains(name)) {
            offered << name;
        }
    }
    return offered;
}

// Pages without a bar or with an empty list are skipped; every pair returned therefore has a bar
// with at least one profile.
std::vector<std::pair<pages::COrvenixUSBDevice*, std::string>>
ProfileFollowing::PagesWithProfiles() {
    std::vector<std::pair<pages::COrvenixUSBDevice*, std::string>> pages;
    if (!m_host.openPages) {
        return pages;
    }
    for (pages::COrvenixUSBDevice* page : m_host.openPages()) {
        const controls::CDeviceProfileUI* bar = page->GetProfileBar();
        if (bar != nullptr && bar->List().Count() > 0) {
            pages.emplace_back(page, FolderKey(*bar));
        }
    }
    return pages;
}

rules::ProfileRules* ProfileFollowing::RulesOf(pages::COrvenixUSBDevice& page) {
    const controls::CDeviceProfileUI* bar = page.GetProfileBar();
    // The same condition as PagesWithProfiles, so pages it lists always get rules here.
    if (bar == nullptr || bar->List().Count() == 0) {
        return nullptr;
    }
    const std::string key = FolderKey(*bar);
    auto& rules = m_rules[key];
    // The first request for a folder key creates, loads and aligns that folder's rules; later
    // calls return the same object.
    if (!rules) {
        rules = std::make_unique<rules::ProfileRules>();
        rules->SetFolder(key);
        rules->Load();
        // Profiles deleted while the program did not run (by hand) take their rules too.
        rules->Follow(bar->List().Entries());
    }
    return rules.get();
}

void ProfileFollowing::ProfilesChanged(pages::COrvenixUSBDevice& page) {
    rules::ProfileRules* rules = RulesOf(page);
    if (rules == nullptr) {
        return;
    }
    // The bar is not null here, because RulesOf returned rules only for a page with a bar.
    const std::vector<rules::Rule> dropped = rules->Follow(page.GetProfileBar()->List().Entries());
    if (dropped.empty()) {
        return;
    }
    QStringList applications;
    for (const rules::Rule& rule : dropped) {
        applications << (rule.IsOther() ? Text("follow_other_apps")
                                        : QString::fromStdString(rule.application));
    }
    // The message names only the first dropped rule's profile, with every dropped rule's
    // application.
    const QString text = Text("follow_rules_dropped")
                             .arg(QString::fromStdString(dropped.front().profileName),
                                  applications.join(QStringLiteral(", ")));
    DebugLine("profile rules dropped with their profile: %s", qPrintable(applications.join(',')));
    if (m_host.tell) {
        m_host.tell(text);
    }
}

std::vector<rules::FollowDevice> ProfileFollowing::Devices() {
    std::vector<rules::FollowDevice> devices;
    for (const auto& [page, key] : PagesWithProfiles()) {
        // RulesOf cannot return null here, because the pages were filtered by the same condition.
        devices.push_back({key, RulesOf(*page), page->GetProfileBar()->List().CurrentId()});
    }
    return devices;
}

// Finds the first page with that folder key that holds the profile id, and switches to its index
// in Entries. Success is judged by the list's current id afterwards, because the window's switch
// may refuse. Returns false when no page or profile matches.
bool ProfileFollowing::SwitchTo(const std::string& deviceKey, const std::string& profileId) {
    for (const auto& [page, key] : PagesWithProfiles()) {
        if (key != deviceKey) {
            continue;
        }
        const auto& entries = page->GetProfileBar()->List().Entries();
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].id != profileId) {
                continue;
            }
            m_host.switchProfile(*page, int(i));
            const bool done = page->GetProfileBar()->List().CurrentId() == profileId;
            if (done) {
                m_lastSwitchMs = Clock().elapsed() - m_frontSinceMs;
                DebugLine(
                    "profile \"%s\" by the rule of the application in front, %lld ms after it "
                    "came to the front",
                    entries[i].name.c_str(), static_cast<long long>(m_lastSwitchMs));
                if (m_host.switched) {
                    // After the switcher has noted the switch.
                    QTimer::singleShot(0, this, [this] { m_host.switched(); });
                }
            }
            return done;
        }
    }
    return false;
}

// Empty when there was no switch, or when no page with that key still has the rule's profile
// current. The name comes from the stored selection when it is in range, otherwise from the rule's
// recorded name.
QString ProfileFollowing::ToolTipLine() {
    const std::optional<rules::FollowSwitch>& last = m_switcher.LastSwitch();
    if (!last) {
        return {};
    }
    for (const auto& [page, key] : PagesWithProfiles()) {
        const profile::ProfileList& list = page->GetProfileBar()->List();
        if (key != last->deviceKey || list.CurrentId() != last->rule.profileId) {
            continue;
        }
        const int selected = list.StoredSelection();
        const QString name = selected >= 0 && selected < list.Count()
                                 ? QString::fromStdString(list.Entries()[size_t(selected)].name)
                                 : QString::fromStdString(last->rule.profileName);
        const QString rule = last->rule.IsOther() ? Text("follow_other_apps")
                                                  : QString::fromStdString(last->rule.application);
        return Text("follow_tray_tip").arg(name, rule);
    }
    return {};
}

}  // namespace q840
