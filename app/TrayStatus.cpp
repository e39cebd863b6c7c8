/*
 * Builds the tray tooltip and the low-battery notices from a list of devices, with texts looked up
 * through the TextSource. TakeLowBattery keeps m_warned between calls, so it must see each new
 * device list to know when a discharge has ended.
 */
#include "app/TrayStatus.h"

#include <QStringList>

namespace q840 {

// Without a TextSource the key itself is the text.
QString TrayStatus::Text(const char* key) const {
    return m_texts ? m_texts(QString::fromLatin1(key)) : QString::fromLatin1(key);
}

QString TrayStatus::ToolTip(const QString& title, const std::vector<TrayDevice>& devices) const {
    QStringList lines{title};
    if (devices.empty()) {
        lines << Text("tray_tip_no_device");
    }
    for (const TrayDevice& device : devices) {
        lines << (device.percent < 0 ? device.name : BatteryLine(device));
    }
    return lines.join('\n');
}

QString TrayStatus::BatteryLine(const TrayDevice& device) const {
    if (device.percent < 0) {
        return QString();
    }
    // charge 1 is charging, 0 is full, and any other value gets the plain battery line; in the
    // text %1 is the name and %2 the percent.
    const char* key = device.charge == 1   ? "tray_tip_charging"
                      : device.charge == 0 ? "tray_tip_full"
                                           : "tray_tip_battery";
    return Text(key).arg(device.name).arg(device.percent);
}

std::vector<TrayDevice> TrayStatus::TakeLowBattery(const std::vector<TrayDevice>& devices) {
    std::vector<TrayDevice> low;
    for (const TrayDevice& device : devices) {
        if (device.percent < 0) {
            continue;
        }
        // A device on battery at 18 % neither re-arms nor warns. At 15 % it warns once, and at 12
        // % insert fails because its key is still in the set.
        if (device.charge != kChargeOnBattery || device.percent > kRearmPercent) {
            m_warned.erase(device.key);  // charged: the next discharge is told of again
            continue;
        }
        if (device.percent <= kLowPercent && m_warned.insert(device.key).second) {
            low.push_back(device);
        }
    }
    return low;
}

QString TrayStatus::LowSummary() const {
    return Text("battery_low_title");
}

QString TrayStatus::LowBody(const TrayDevice& device) const {
    return Text("battery_low_text").arg(device.name).arg(device.percent);
}

}  // namespace q840
