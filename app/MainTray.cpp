// The main window's tray icon as a status display: which devices are attached, their batteries,
// and the desktop notice of a battery running low.
#include <QGuiApplication>
#include <QLabel>

#include "app/CMainWnd.h"
#include "controls/CDeviceProfileUI.h"
#include "controls/CMpDevicePowerUI.h"
#include "core/base/DebugLine.h"
#include "entry/CDeviceOptionUI.h"
#include "pages/COrvenixUSBDevice.h"
#include "platform/Paths.h"
#include "windows/CMsgWnd.h"

namespace q840 {

std::vector<TrayDevice> CMainWnd::CollectTrayDevices() const {
    std::vector<TrayDevice> devices;
    QWidget* strip = FindControl("device_select_layout");
    if (strip == nullptr) {
        return devices;
    }
    for (QObject* child : strip->children()) {
        auto* entry = qobject_cast<entry::CDeviceOptionUI*>(child);
        if (entry == nullptr || !entry->IsEntryVisible() || entry->GetPage() == nullptr) {
            continue;
        }
        TrayDevice device;
        device.key = QString::number(reinterpret_cast<quintptr>(entry->GetPage()), 16);
        device.name = entry->GetNameLabel() != nullptr ? entry->GetNameLabel()->text() : QString();
        if (auto* power =
                qobject_cast<controls::CMpDevicePowerUI*>(entry->GetPage()->GetBatteryControl())) {
            device.percent = power->GetPercent();
            device.charge = power->GetChargeState();
        }
        devices.push_back(device);
    }
    return devices;
}

void CMainWnd::RefreshTrayStatus() {
    const std::vector<TrayDevice> devices = CollectTrayDevices();
    QString tip = m_trayStatus.ToolTip(QString::fromLatin1(kProductTitle), devices);
    // The rule of the application in front that chose the current profile, when one did.
    if (const QString rule = m_following ? m_following->ToolTipLine() : QString();
        !rule.isEmpty()) {
        tip += '\n' + rule;
    }
    m_tray.SetToolTipText(tip);
    for (const TrayDevice& low : m_trayStatus.TakeLowBattery(devices)) {
        if (m_desktopNotifier) {
            m_desktopNotifier(m_trayStatus.LowSummary(), m_trayStatus.LowBody(low));
        }
    }
}

QMenu* CMainWnd::TrayMenu() const {
    return m_trayMenu;
}

void CMainWnd::FillTrayMenu(ui::CMenuWnd& menu) const {
    QAction* const first = menu.actions().value(0, nullptr);
    bool added = false;
    // The current device's profiles, the current one ticked: a pick switches to it.
    pages::COrvenixUSBDevice* page = CurrentPage();
    controls::CDeviceProfileUI* bar = page != nullptr ? page->GetProfileBar() : nullptr;
    if (bar != nullptr && bar->GetProfileCount() > 0) {
        const std::string current = bar->List().CurrentId();
        for (const profile::ProfileEntry& entry : bar->List().Entries()) {
            ui::MenuCmd cmd{QString::fromLatin1(kTrayProfileCommand),
                            QString::fromStdString(entry.id), QString::fromStdString(entry.name),
                            entry.id == current};
            menu.InsertElement(first, cmd, true);
        }
        added = true;
    }
    // The batteries of the devices that have one: read only.
    for (const TrayDevice& device : CollectTrayDevices()) {
        if (const QString line = m_trayStatus.BatteryLine(device); !line.isEmpty()) {
            menu.InsertElement(first, ui::MenuCmd{QStringLiteral("tray_battery"), QString(), line},
                               false, false);
            added = true;
        }
    }
    if (added && first != nullptr) {
        menu.insertSeparator(first);
    }
}

void CMainWnd::SwitchProfileFromTray(const QString& id) {
    pages::COrvenixUSBDevice* page = CurrentPage();
    controls::CDeviceProfileUI* bar = page != nullptr ? page->GetProfileBar() : nullptr;
    if (bar == nullptr) {
        return;  // the device went away while the menu was open
    }
    if (m_profileCommands->WaitingOnUser()) {
        // A question or a file dialog of a profile command is open: the profiles stay as it
        // found them, as for a switch asked over the bus.
        DebugLine("tray profile switch while a window command waits: not done");
        return;
    }
    const auto& entries = bar->List().Entries();
    int index = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (QString::fromStdString(entries[i].id) == id) {
            index = int(i);
            break;
        }
    }
    if (index < 0 || entries[size_t(index)].id == bar->List().CurrentId()) {
        return;  // deleted meanwhile, or already current
    }
    if (!m_profileCommands->SwitchPageProfile(*page, index)) {
        CMsgWnd::ShowMessage(this, QString(), QStringLiteral("profile_write_failed"), m_uiScale, 1,
                             0);
    }
    RefreshTrayStatus();
}

}  // namespace q840
