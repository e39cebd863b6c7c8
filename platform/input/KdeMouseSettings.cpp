// KDE Plasma keeps the double-click time and the wheel's lines in kdeglobals and the pointer's
// acceleration in kcminputrc; KWin on Wayland also takes the pointer settings live through its
// input devices on the session bus (and keeps them in kcminputrc itself).

#include <sys/stat.h>

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/input/DesktopMouseBackends.h"

namespace q840::input {

namespace {

// Uses XDG_CONFIG_HOME only when it is absolute. Otherwise it falls back to $HOME/.config, or
// "/.config" when HOME is unset.
std::string ConfigFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && *config == '/') {
        return config;
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config";
}

// Three decimals: LibinputSpeed(15) = (15-10)/10 = 0.5 gives "0.500", and speed 1 gives "-1.000".
std::string Fixed3(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// The pointer devices KWin drives (touchpads left alone), by their bus path.
QStringList KWinPointers() {
    QStringList paths;
    QDBusInterface manager("org.kde.KWin", "/org/kde/KWin/InputDevice",
                           "org.kde.KWin.InputDeviceManager");
    // When no KWin answers on the session bus the list is empty, and Apply then only writes the
    // files.
    if (!manager.isValid()) {
        return paths;
    }
    for (const QString& name : manager.property("devicesSysNames").toStringList()) {
        const QString path = "/org/kde/KWin/InputDevice/" + name;
        QDBusInterface device("org.kde.KWin", path, "org.kde.KWin.InputDevice");
        // Every listed device is asked for both properties. A device that is a pointer and also a
        // touchpad is skipped.
        if (device.property("pointer").toBool() && !device.property("touchpad").toBool()) {
            paths << path;
        }
    }
    return paths;
}

class KdeMouseSettings : public IDesktopMouseSettings {
public:
    std::string Name() const override { return "KDE Plasma"; }
    unsigned Supported() const override {
        // Plasma scrolls by lines only.
        return kDesktopPointerSpeed | kDesktopPointerPrecision | kDesktopScrollLines |
               kDesktopDoubleClick;
    }
    bool Apply(const DesktopMouseValues& values, unsigned which, std::string* why) override {
        const std::string folder = ConfigFolder();
        // The result is ignored: an existing folder fails harmlessly, and any real failure shows
        // when the files are written.
        mkdir(folder.c_str(), 0700);  // a new account may have none yet
        const std::string globals = folder + "/kdeglobals";
        const std::string input = folder + "/kcminputrc";
        bool ok = true;
        if ((which & kDesktopDoubleClick) != 0) {
            // The call comes before `&& ok`, so each chosen key is still written after an earlier
            // write failed.
            ok = SetKdeConfigValue(globals, "KDE", "DoubleClickInterval",
                                   std::to_string(values.doubleClickMs)) &&
                 ok;
        }
        if ((which & kDesktopScrollLines) != 0) {
            ok = SetKdeConfigValue(globals, "KDE", "WheelScrollLines",
                                   std::to_string(values.scrollLines)) &&
                 ok;
        }
        // The X11 session's keys (read at login), then KWin's devices now.
        if ((which & kDesktopPointerSpeed) != 0) {
            ok = SetKdeConfigValue(input, "Mouse", "XLbInptPointerAcceleration",
                                   Fixed3(LibinputSpeed(values.pointerSpeed))) &&
                 ok;
        }
        if ((which & kDesktopPointerPrecision) != 0) {
            ok = SetKdeConfigValue(input, "Mouse", "X11LibInputXAccelProfileFlat",
                                   values.pointerPrecision ? "false" : "true") &&
                 ok;
        }
        // A failed file write returns before KWin's devices are touched or the change notice is
        // sent.
        if (!ok) {
            *why = "KDE's settings in " + folder + " could not be written";
            return false;
        }
        // The setProperty results are not checked. Once the files are written, Apply returns true.
        for (const QString& path : KWinPointers()) {
            QDBusInterface device("org.kde.KWin", path, "org.kde.KWin.InputDevice");
            if ((which & kDesktopPointerSpeed) != 0) {
                device.setProperty("pointerAcceleration", LibinputSpeed(values.pointerSpeed));
            }
            if ((which & kDesktopPointerPrecision) != 0) {
                // Both profile flags are set and always opposite, so only one profile is ever on.
                device.setProperty("pointerAccelerationProfileFlat", !values.pointerPrecision);
                device.setProperty("pointerAccelerationProfileAdaptive", values.pointerPrecision);
            }
        }
        // Running KDE programs read the mouse group again (a settings change, the mouse's).
        QDBusMessage notice = QDBusMessage::createSignal("/KGlobalSettings",
                                                         "org.kde.KGlobalSettings", "notifyChange");
        notice << 3 << 0;
        QDBusConnection::sessionBus().send(notice);
        return true;
    }
};

}  // namespace

// A missing or unreadable file reads as no lines, so it becomes just the header and the entry.
bool SetKdeConfigValue(const std::string& path, const std::string& group, const std::string& key,
                       const std::string& value) {
    std::vector<std::string> lines;
    {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            lines.push_back(line);
        }
    }
    const std::string header = "[" + group + "]";
    const std::string entry = key + "=" + value;
    auto isHeader = [](const std::string& line) { return !line.empty() && line[0] == '['; };
    size_t at = 0;
    // Matches the header exactly, so "[KDE] " with a trailing space does not count and a new group
    // is appended.
    while (at < lines.size() && lines[at] != header) {
        ++at;
    }
    if (at == lines.size()) {
        // A new group gets a blank line before it unless the file is empty or already ends in a
        // blank line.
        if (!lines.empty() && !lines.back().empty()) {
            lines.emplace_back();
        }
        lines.push_back(header);
        lines.push_back(entry);
    } else {
        size_t end = at + 1;
        bool replaced = false;
        for (; end < lines.size() && !isHeader(lines[end]); ++end) {
            // "Key=", and the localised or flagged forms "Key[$e]=" are the same key.
            const std::string& line = lines[end];
            // With key "WheelScrollLines", the line "WheelScrollLines[$e]=5" becomes
            // "WheelScrollLines=3". "WheelScrollLinesX=1" is left alone because 'X' follows the
            // key. Only the first match in the group is replaced.
            if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() &&
                (line[key.size()] == '=' || line[key.size()] == '[')) {
                lines[end] = entry;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            // After the group's last entry, before the blank line that ends it.
            size_t insert = end;
            // For lines "[KDE]", "A=1", "", "[Next]", the loop stops with end at "[Next]" (3) and
            // walks back past the blank line to 2, so the entry lands after "A=1".
            while (insert > at + 1 && lines[insert - 1].empty()) {
                --insert;
            }
            lines.insert(lines.begin() + long(insert), entry);
        }
    }
    // The temporary file sits beside the target, so the rename stays on one filesystem.
    const std::string temporary = path + ".q840-new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const std::string& line : lines) {
            out << line << '\n';
        }
        out.flush();
        // A failed write removes the temporary file and leaves the original untouched.
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    // rename swaps the whole file in one step, so a reader sees either the old file or the new
    // one.
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

std::unique_ptr<IDesktopMouseSettings> MakeKdeMouseSettings() {
    return std::make_unique<KdeMouseSettings>();
}

}  // namespace q840::input
