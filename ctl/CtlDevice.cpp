/*
 * Finds and opens the device the command-line tool talks to. ProbeAll lists every HID interface,
 * opens each one briefly to read its capabilities and attributes, and matches it to an interface
 * table row. Connect sorts those probes by row and keeps command-role rows of the wanted kind. It
 * opens the matching channel inside a new device session and returns the first probe that passes
 * the link check; when none does, it reports the last reason it met. TypeName, KindWanted and
 * IsSupportedDevice are lookups over catalogue type codes and the interface table, and
 * IdentifyMouse checks a connected mouse before anything is changed.
 */
#include "ctl/CtlDevice.h"

#include "ctl/CtlCommands.h"
#include "ctl/CtlOutput.h"

#include <algorithm>
#include <array>

namespace q840::ctl {

namespace {

using catalogue::InterfaceRow;

// Channel types handed to CDeviceProtocol::SetChannel.
constexpr int kChannelPrimary = 1;
constexpr int kChannelReceiver = 2;

// Appended to the no-device text and to each open failure Connect reports, because a missing
// access rule looks to the user like an absent device.
constexpr const char* kPermissionHint =
    "does the udev rule give you access? see docs/hidraw-permissions.md";

// q840ctl does not listen to the device's events.
class NoEvents : public session::IDeviceEventSink {
public:
    void OnSettingsChangedEvent() override {}
    void OnKeyPressEvent() override {}
    void OnDeviceEvent(int) override {}
};
// Handed to every DeviceSession that Connect creates, so none of them acts on device events.
NoEvents g_noEvents;

// Builds Connect's default failure line from the --device word. "pad" gives "no mouse pad found:
// is it plugged in, and " followed by the hint. The empty word gives "no supported device found:
// is the mouse plugged in, and ...". Any other unlisted word gives "no supported device found: is
// it plugged in, and ...".
std::string NoDeviceText(const std::string& wanted) {
    const std::string what = wanted == "pad"       ? "no mouse pad found"
                             : wanted == "headset" ? "no headset found"
                             : wanted == "mouse"   ? "no mouse found"
                                                   : "no supported device found";
    const std::string it = wanted.empty() ? "is the mouse plugged in" : "is it plugged in";
    return what + ": " + it + ", and " + kPermissionHint;
}

}  // namespace

// Names a catalogue type code for messages; any code outside the six listed gives "unknown".
const char* TypeName(uint16_t typeCode) {
    switch (typeCode) {
        case catalogue::kTypeKeyboard:
            return "keyboard";
        case catalogue::kTypeMouse:
            return "mouse";
        case catalogue::kTypeMousePad:
            return "mouse pad";
        case catalogue::kTypeMouseReceiver:
            return "mouse through its receiver";
        case catalogue::kTypeHeadset:
            return "headset";
        case catalogue::kTypeKeyboardReceiver:
            return "keyboard through its receiver";
        default:
            return "unknown";
    }
}

// The empty word accepts every type, keyboards included. "mouse" accepts both the cable type and
// the receiver type. Any word other than the four listed accepts nothing, so Connect then finds no
// device.
bool KindWanted(const std::string& wanted, uint16_t typeCode) {
    if (wanted.empty()) {
        return true;
    }
    if (wanted == "mouse") {
        return typeCode == catalogue::kTypeMouse || typeCode == catalogue::kTypeMouseReceiver;
    }
    if (wanted == "pad") {
        return typeCode == catalogue::kTypeMousePad;
    }
    if (wanted == "headset") {
        return typeCode == catalogue::kTypeHeadset;
    }
    return false;
}

// True when any interface table row has this vendor and product; rows with product 0 are skipped,
// so they never match.
bool IsSupportedDevice(const catalogue::PathNumbers& n) {
    return std::any_of(catalogue::kInterfaceTable.begin(), catalogue::kInterfaceTable.end(),
                       [&](const InterfaceRow& r) {
                           return r.productId != 0 && r.vendorId == n.vendorId &&
                                  r.productId == n.productId;
                       });
}

// Opens each enumerated path only long enough to read its caps and attributes, then closes it. The
// row is looked up with the vendor and product the open device reports, which replace those parsed
// from the path. A path that cannot be opened keeps row -1 and records why.
std::vector<Probe> ProbeAll(bool* enumerated) {
    std::vector<Probe> probes;
    hid::CHidDevice scanner;
    *enumerated = scanner.Enumerate();
    if (!*enumerated) {
        return probes;
    }
    while (const char* path = scanner.NextPath()) {
        Probe p;
        p.path = path;
        p.numbers = catalogue::ReadPathNumbers(p.path);
        hid::CHidDevice device;
        p.opened = device.Open(p.path, true, false, true, false);
        if (p.opened) {
            p.caps = device.GetCaps();
            p.attributes = device.GetAttributes();
            catalogue::PathNumbers n = p.numbers;
            n.vendorId = p.attributes.vendorId;
            n.productId = p.attributes.productId;
            p.row = catalogue::FindInterfaceRowByUsage(n, p.caps.usagePage, p.caps.usage);
            device.Close();
        } else {
            p.openError = device.GetLastOpenError();
            // Falls back to a generic message when the device gives no error text.
            if (p.openError.empty()) {
                p.openError = "cannot open " + p.path;
            }
        }
        probes.push_back(std::move(p));
    }
    // Releases the path list only after the loop, once every path has been copied into a Probe's
    // string.
    scanner.FreePaths();
    return probes;
}

// Checks in this order: no answer, then an unknown record (reported with its signature and state),
// then an Identify count other than 1, which is reported as the key table read failing. Every
// failure returns Fail's result for kExitDeviceError. Only a known record with a count of 1 gives
// kExitOk.
int IdentifyMouse(session::MouseDevice& mouse, std::ostream& err, const std::string& nothingDone) {
    session::InfoResult found = session::InfoResult::NoAnswer;
    const int read = mouse.Identify(&found);
    if (found == session::InfoResult::NoAnswer) {
        return Fail(err, kExitDeviceError,
                    "reading the mouse's information record failed: it did not answer; nothing "
                    "was " +
                        nothingDone);
    }
    if (found == session::InfoResult::Unknown) {
        const protocol::InfoRecord& info = mouse.Info();
        return Fail(err, kExitDeviceError,
                    "the mouse's information record is not one the program knows (signature " +
                        Hex(info.signature, 4) + ", state " + std::to_string(info.state) +
                        "): nothing was " + nothingDone);
    }
    if (read != 1) {
        return Fail(err, kExitDeviceError,
                    "reading the mouse's key table failed: it stopped answering; nothing was " +
                        nothingDone);
    }
    return kExitOk;
}

std::optional<Connection> Connect(const std::string& wantedKind, std::string* whyNot) {
    bool enumerated = false;
    std::vector<Probe> probes = ProbeAll(&enumerated);
    if (!enumerated) {
        *whyNot = "the HID interfaces cannot be listed: is /sys/class/hidraw there?";
        return std::nullopt;
    }
    // The cable before the receiver, then the other devices, in catalogue order.
    std::stable_sort(probes.begin(), probes.end(),
                     [](const Probe& a, const Probe& b) { return a.row < b.row; });
    std::string reason = NoDeviceText(wantedKind);
    // Only the first unopenable supported node sets the permission reason. A later open or link
    // failure still overwrites it, so reason ends up holding the last failure met.
    bool denied = false;
    for (const Probe& p : probes) {
        if (p.row < 0) {
            // A node of a supported device that cannot be opened is most often a missing udev
            // rule: say so rather than that there is no device.
            if (!p.opened && !denied && IsSupportedDevice(p.numbers)) {
                reason = "found " + p.path + " but cannot open it (" + p.openError +
                         "): " + kPermissionHint;
                denied = true;
            }
            continue;
        }
        // p.row is at least 0 here, so the index stays inside the table.
        const InterfaceRow& r = catalogue::kInterfaceTable[size_t(p.row)];
        if (r.role != catalogue::kRoleCommand || r.productId == 0 ||
            !KindWanted(wantedKind, r.typeCode)) {
            continue;
        }
        // When a step below fails, c and its session are dropped before the next probe is tried.
        Connection c;
        c.session = std::make_unique<session::DeviceSession>(g_noEvents);
        c.row = p.row;
        c.path = p.path;
        protocol::CDeviceProtocol& protocol = c.Protocol();
        const bool receiver = catalogue::IsReceiverType(r.typeCode);
        // Receiver type codes use the receiver channel and all other codes use the primary one;
        // SetChannel below must name the same channel.
        hid::CHidDevice& channel =
            receiver ? protocol.ReceiverChannel() : protocol.PrimaryChannel();
        if (!channel.Open(p.path, true, true, true, false)) {
            reason = channel.GetLastOpenError().empty()
                         ? "cannot open " + p.path + ": " + kPermissionHint
                         : channel.GetLastOpenError() + ": " + kPermissionHint;
            continue;
        }
        protocol.SetChannel(receiver ? kChannelReceiver : kChannelPrimary);
        protocol.SetOpen(true);
        // A receiver whose mouse is asleep fails here and the loop tries the next row; only a
        // probe that opens and passes this check is returned.
        if (!protocol.LinkCheck()) {
            reason =
                "the mouse behind the receiver does not answer: is it switched on and awake? a "
                "click wakes it";
            continue;
        }
        return c;
    }
    *whyNot = reason;
    return std::nullopt;
}

}  // namespace q840::ctl
