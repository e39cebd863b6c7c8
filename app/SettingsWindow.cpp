// The main window's side of the settings window: opening it with the language list and the
// update information list, passing on the update process's progress, and the stand-in update
// process of the simulated devices.
#include <QCoreApplication>
#include <QPointer>

#include "app/CMainWnd.h"
#include "app/Language.h"
#include "app/RegisteredMessages.h"
#include "app/UpdateStandIn.h"
#include "controls/CDeviceProfileUI.h"
#include "core/base/DebugLine.h"
#include "core/catalogue/Catalogue.h"
#include "ctl/CtlRules.h"
#include "entry/CDeviceOptionUI.h"
#include "pages/COrvenixUSBDevice.h"
#include "windows/CSetWnd.h"

#ifndef Q840_VERSION
#define Q840_VERSION "0"
#endif

namespace q840 {

// Builds one entry per row of the model table, paired by index with the selector's entries. Its
// version number is read from the open device's active channel, and the last entry takes the
// program's version. Rows whose version number is 0 are then left out; the list is offered to the
// update helper when one is set.
std::vector<windows::UpdateEntry> CMainWnd::BuildUpdateEntries() {
    std::vector<windows::UpdateEntry> all;
    const std::vector<entry::CDeviceOptionUI*>& entries = m_devices->Entries();
    // The table's index doubles as the selector's index; rows beyond the selector's entries have
    // no page.
    for (size_t i = 0; i < catalogue::kDeviceModelTable.size(); ++i) {
        const catalogue::DeviceModelRow& row = catalogue::kDeviceModelTable[i];
        windows::UpdateEntry entry;
        entry.flag = row.numbers[0];
        entry.vendorWord = QString::fromLatin1(row.makerWord);
        entry.modelCode = QString::fromLatin1(row.modelCode);
        entry.shortName = QString::fromLatin1(row.typeAbbreviation);
        entry.displayName = QString::fromLatin1(row.typeAbbreviation2);
        entry.versionText = QString::fromLatin1(row.version);
        // The device behind the selector entry at the same place, when it is open.
        pages::COrvenixUSBDevice* page = i < entries.size() ? entries[i]->GetPage() : nullptr;
        if (page != nullptr && page->CommandProtocol().IsOpen()) {
            protocol::CDeviceProtocol& proto = page->CommandProtocol();
            // The channel the protocol is using now, the receiver or the primary one, gives the
            // version.
            hid::CHidDevice& channel =
                proto.GetChannel() == protocol::CDeviceProtocol::kReceiverChannel
                    ? proto.ReceiverChannel()
                    : proto.PrimaryChannel();
            entry.versionNumber = channel.GetAttributes().versionNumber;
        }
        DebugLine("update list: %s %s, version %04x", row.modelCode,
                  page == nullptr                    ? "no page"
                  : page->CommandProtocol().IsOpen() ? "open"
                                                     : "closed",
                  entry.versionNumber);
        all.push_back(entry);
    }
    // The last entry is the program itself, with its package's version ("1.0.2" is 102).
    if (!all.empty()) {
        // This is set before the filter, so the program's row is kept whenever its version text
        // gives a number other than 0.
        all.back().versionNumber = windows::VersionNumberFromText(QStringLiteral(Q840_VERSION));
    }
    std::vector<windows::UpdateEntry> versioned;
    for (windows::UpdateEntry& entry : all) {
        if (entry.versionNumber != 0) {
            versioned.push_back(std::move(entry));
        }
    }
    if (m_updateStandIn != nullptr) {
        m_updateStandIn->Offer(versioned);
    }
    return versioned;
}

CSetWnd::Options CMainWnd::SettingsOptions(bool besideButton) {
    CSetWnd::Options options;
    options.mainHandle = GetHWND();
    options.scale = m_uiScale;
    options.languageIndex = m_languageIndex;
    // The language texts keep the list's order, which languageIndex indexes.
    for (const LanguageEntry& language : ReadLanguageList()) {
        options.languageTexts << language.text;
    }
    options.entries = BuildUpdateEntries();
    options.progressMessage = Messages().UWM_UPDATE_PROGRESS_MSG;
    options.besideOwner = besideButton;
    options.follow = [this] { return FollowPart(); };
    // Without the update helper, the request is only logged.
    options.onUpdateRequested = [this](int rows) {
        if (m_updateStandIn != nullptr) {
            m_updateStandIn->Start(rows);
        } else {
            DebugLine("update requested for %d rows: the update program takes it from here", rows);
        }
    };
    return options;
}

// With no current page, bar or rules, only the source text is filled and the callbacks stay unset.
CSetWnd::Options::Follow CMainWnd::FollowPart() {
    CSetWnd::Options::Follow part;
    part.sourceText = m_following->SourceText();
    // The rules of the device the window shows.
    QPointer<pages::COrvenixUSBDevice> page = CurrentPage();
    controls::CDeviceProfileUI* bar = page != nullptr ? page->GetProfileBar() : nullptr;
    rules::ProfileRules* rules = page != nullptr ? m_following->RulesOf(*page) : nullptr;
    if (bar == nullptr || rules == nullptr) {
        return part;
    }
    const auto alive = [this, page] { return page != nullptr && CurrentPage() == page; };
    part.ruleLines = [this, rules, alive] {
        QStringList lines;
        if (!alive()) {
            return lines;
        }
        for (const rules::Rule& rule : rules->AllRules()) {
            lines << LanguageText(QStringLiteral("follow_rule_row"))
                         .arg(rule.IsOther() ? LanguageText(QStringLiteral("follow_other_apps"))
                                             : QString::fromStdString(rule.application),
                              QString::fromStdString(rule.profileName));
        }
        return lines;
    };
    part.ruleApplications = [rules, alive] {
        QStringList names;
        if (alive()) {
            for (const rules::Rule& rule : rules->AllRules()) {
                names << QString::fromStdString(rule.application);
            }
        }
        return names;
    };
    // Not guarded by alive, because the offered applications do not depend on the page.
    part.applications = [this] { return m_following->OfferedApplications(); };
    part.profiles = [page, alive] {
        QStringList names;
        if (alive()) {
            for (const std::string& name : page->GetProfileBar()->List().Names()) {
                names << QString::fromStdString(name);
            }
        }
        return names;
    };
    // Returns an empty string both on success and when nothing is done (no live page, a window
    // command waiting, an index out of range); otherwise the refusal text.
    part.add = [this, rules, page, alive](const QString& application, int index) {
        if (!alive() || m_profileCommands->WaitingOnUser()) {
            return QString();
        }
        const profile::ProfileList& list = page->GetProfileBar()->List();
        if (index < 0 || index >= list.Count()) {
            return QString();
        }
        // By name: names are unique in a list, and a name wins over a number.
        const ctl::RuleChange change = ctl::AddRule(
            *rules, list, {application.toStdString(), list.Entries()[size_t(index)].name});
        return change.done ? QString() : QString::fromStdString(change.text);
    };
    part.remove = [rules, alive](const QString& application) {
        if (!alive()) {
            return QString();
        }
        const ctl::RuleChange change = ctl::RemoveRule(*rules, {application.toStdString()});
        return change.done ? QString() : QString::fromStdString(change.text);
    };
    return part;
}

void CMainWnd::OpenSettings(bool besideButton) {
    if (m_settingsHandle != nullptr) {
        // m_settingsHandle is the open window's handle; a second call while it is open does
        // nothing.
        return;  // one at a time
    }
    CSetWnd::ShowSettings(this, m_settingsHandle, SettingsOptions(besideButton));
}

void CMainWnd::OnUpdateProgress(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The settings window shows it; with none open there is nothing to show it on.
    if (m_settingsHandle != nullptr) {
        // Posted rather than sent, so the progress reaches the settings window through its queue;
        // with no window, it is dropped.
        PostMessageW(m_settingsHandle, msg, wParam, lParam);
    }
}

void CMainWnd::SetUpdateStandIn(UpdateStandIn* standIn) {
    // Null leaves updates to the update program and offers no list to a helper.
    m_updateStandIn = standIn;
}

}  // namespace q840
