/*
 * Simulates one HID device whose interfaces' collections form one flat list, each collection with
 * its own device path and its own open connections, while a peripheral model answers what reaches
 * the command collection. A Write to the command collection takes any injected faults under the
 * device mutex and records the report in the transcript. The peripheral then computes a 64-byte
 * reply, and Deliver queues it, optionally delayed, on every live connection of that collection.
 * Unplugging marks each connection dead and wakes its waiters; plug changes and re-allowed opens
 * call the change listener after all locks are released. Fault counters share TakeFault's rule: 0
 * is off, a positive count is used up, a negative one fires every time.
 */
#include "core/sim/VirtualHidDevice.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

namespace q840::sim {

namespace {

// Byte offsets in a command report and its reply: the command code sits at 3 and the status at 7,
// and bytes 3 to 6 are what an acknowledgement echoes.
constexpr size_t kOffCode = 3;
constexpr size_t kOffStatus = 7;
// Code byte a receiver puts in its reply when its peripheral is not reachable; the wrong-echo
// fault steps over it.
constexpr uint8_t kUnreachable = 0xAA;

using Clock = std::chrono::steady_clock;

// Waits until the writer's cancel signal, an unplug or the time-out; used for a write that the
// device never takes.
hid::HidIoStatus StallWrite(ConnectionState& state, int timeoutMs) {
    // Cancel is checked before dead and is consumed when seen. A negative timeout waits with no
    // deadline, and a zero one returns TimedOut on the first pass unless a cancel or unplug is
    // already pending.
    std::unique_lock<std::mutex> lock(state.mutex);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        if (state.cancel) {
            state.cancel = false;
            return hid::HidIoStatus::Cancelled;
        }
        if (state.dead) {
            return hid::HidIoStatus::Error;
        }
        if (timeoutMs >= 0 && Clock::now() >= deadline) {
            return hid::HidIoStatus::TimedOut;
        }
        if (timeoutMs < 0) {
            state.cv.wait(lock);
        } else {
            state.cv.wait_until(lock, deadline);
        }
    }
}

bool IsWriteCommand(uint8_t code) {
    return code == cmd::kWriteInfo || code == cmd::kWriteSettings || code == cmd::kWriteKeyTable ||
           code == cmd::kWriteBanked || code == cmd::kWriteMacroArea ||
           code == cmd::kWriteShootArea;
}

// Example: a counter of 2 yields true twice, then sits at 0 and yields false; -1 is never
// decremented and yields true on every call.
bool TakeFault(int& counter) {
    if (counter == 0) {
        return false;
    }
    if (counter > 0) {
        --counter;
    }
    return true;
}

}  // namespace

VirtualHidDevice::VirtualHidDevice(std::string channel, uint16_t vendorId, uint16_t productId,
                                   std::vector<InterfaceLayout> interfaces,
                                   std::shared_ptr<VirtualPeripheral> peripheral, bool receiver)
    : m_channel(std::move(channel)), m_peripheral(std::move(peripheral)), m_receiver(receiver) {
    m_attributes.vendorId = vendorId;
    m_attributes.productId = productId;
    m_attributes.versionNumber = 0x0100;
    for (size_t i = 0; i < interfaces.size(); ++i) {
        std::vector<uint8_t> descriptor;
        // An interface with more than one collection numbers them, which adds "&colNN" to their
        // paths; an interface's collection descriptors are concatenated into that interface's
        // single descriptor.
        const bool numbered = interfaces[i].collections.size() > 1;
        for (size_t c = 0; c < interfaces[i].collections.size(); ++c) {
            const CollectionLayout& layout = interfaces[i].collections[c];
            descriptor.insert(descriptor.end(), layout.descriptor.begin(), layout.descriptor.end());
            // Collections are indexed across all interfaces in order, and m_connections keeps one
            // list for each such index.
            m_collections.push_back(Collection{i, static_cast<int>(c), numbered, layout});
        }
        m_descriptors.push_back(std::move(descriptor));
        m_interfaceNumbers.push_back(interfaces[i].number);
    }
    m_connections.resize(m_collections.size());
}

bool VirtualHidDevice::IsPlugged() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_plugged;
}

void VirtualHidDevice::SetChangeListener(std::function<void()> listener) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changeListener = std::move(listener);
}

void VirtualHidDevice::SetPlugged(bool plugged) {
    std::vector<std::shared_ptr<ConnectionState>> doomed;
    std::function<void()> listener;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Setting the same state again changes nothing and calls no listener.
        if (m_plugged == plugged) {
            return;
        }
        m_plugged = plugged;
        listener = m_changeListener;
        if (!plugged) {
            // Live connections are gathered and the lists emptied under m_mutex, so a later plug
            // starts with no connections and old ones are not revived.
            for (auto& list : m_connections) {
                for (auto& weak : list) {
                    if (auto state = weak.lock()) {
                        doomed.push_back(state);
                    }
                }
                list.clear();
            }
        }
    }
    // Each state's mutex is taken here only after m_mutex is released, so this step never holds
    // both locks; readers and StallWrite wake and see dead.
    for (auto& state : doomed) {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->dead = true;
        state->queue.clear();
        state->cv.notify_all();
    }
    // Called with no lock held, so the listener may call back into this device.
    if (listener) {
        listener();
    }
}

void VirtualHidDevice::InjectNoReply(int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_noReply = count;
}

void VirtualHidDevice::InjectWrongEcho(int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wrongEcho = count;
}

void VirtualHidDevice::InjectStatus(uint8_t status, int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_statusByte = status;
    m_statusFaults = count;
}

void VirtualHidDevice::InjectWriteTimeout(int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writeTimeouts = count;
}

void VirtualHidDevice::InjectLostWrites(int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lostWrites = count;
}

void VirtualHidDevice::SetLatency(int milliseconds) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_latencyMs = milliseconds < 0 ? 0 : milliseconds;
}

void VirtualHidDevice::InjectOutputReportFailures(int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_outputFailures = count;
}

void VirtualHidDevice::SetOutputReportLatency(int milliseconds) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_outputLatencyMs = milliseconds < 0 ? 0 : milliseconds;
}

void VirtualHidDevice::UnplugOnNextCommand() {
    UnplugOnCommand(1);
}

void VirtualHidDevice::UnplugOnCommand(int n) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unplugCountdown = n < 0 ? 0 : n;
}

void VirtualHidDevice::DenyOpen(const std::string& reason) {
    std::function<void()> listener;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only clearing the denial on a plugged device notifies the listener; setting a reason
        // does not.
        m_openDenied = reason;
        // A node allowed again is what udev's event after its rules stands for.
        if (reason.empty() && m_plugged) {
            listener = m_changeListener;
        }
    }
    if (listener) {
        listener();
    }
}

std::string VirtualHidDevice::OpenDenied() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_openDenied;
}

void VirtualHidDevice::ScriptReply(std::vector<uint8_t> bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scriptedReplies.push_back(std::move(bytes));
}

void VirtualHidDevice::ClearFaults() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Resets every injected fault, latency, countdown, denial and scripted reply; the observer,
    // the transcript and the plug state stay as they are.
    m_noReply = m_wrongEcho = m_statusFaults = m_writeTimeouts = m_lostWrites = m_latencyMs = 0;
    m_unplugCountdown = m_outputFailures = m_outputLatencyMs = 0;
    m_openDenied.clear();
    m_scriptedReplies.clear();
}

void VirtualHidDevice::SetCommandObserver(CommandObserver observer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Held through a shared_ptr so Write can copy it under the lock and call it outside; replacing
    // it during such a call keeps the running one alive.
    m_commandObserver =
        observer ? std::make_shared<CommandObserver>(std::move(observer)) : nullptr;
}

void VirtualHidDevice::SetTranscript(std::shared_ptr<Transcript> transcript,
                                     std::string pathSuffix) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_transcript = std::move(transcript);
    m_pathSuffix = std::move(pathSuffix);
}

std::string VirtualHidDevice::PathOf(size_t collectionIndex) const {
    const Collection& c = m_collections.at(collectionIndex);
    char buffer[96];
    // Example: vendor 0x1234, product 0x5678, interface 1 and the fourth collection of a numbered
    // interface give "sim:vid_1234&pid_5678&mi_01&col04", followed by the suffix set with
    // SetTranscript.
    std::snprintf(buffer, sizeof buffer, "sim:vid_%04x&pid_%04x&mi_%02x", m_attributes.vendorId,
                  m_attributes.productId, m_interfaceNumbers[c.interfaceIndex]);
    std::string path = buffer;
    if (c.numbered) {
        // Collections count from 1 in device paths.
        std::snprintf(buffer, sizeof buffer, "&col%02x", c.indexInInterface + 1);
        path += buffer;
    }
    // Only the suffix needs the lock; the collection layout is fixed after construction.
    std::lock_guard<std::mutex> lock(m_mutex);
    return path + m_pathSuffix;
}

std::shared_ptr<ConnectionState> VirtualHidDevice::Connect(size_t collectionIndex) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns null when the device is unplugged or the collection index is past the end.
    if (!m_plugged || collectionIndex >= m_collections.size()) {
        return nullptr;
    }
    auto state = std::make_shared<ConnectionState>();
    auto& list = m_connections[collectionIndex];
    // Forget connections that were closed.
    std::erase_if(list, [](const std::weak_ptr<ConnectionState>& w) { return w.expired(); });
    list.push_back(state);
    return state;
}

void VirtualHidDevice::Deliver(size_t collectionIndex, const uint8_t* bytes, size_t length,
                               ReportKind kind, int delayMs) {
    std::vector<std::shared_ptr<ConnectionState>> targets;
    std::shared_ptr<Transcript> transcript;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_plugged) {
            return;
        }
        for (auto& weak : m_connections[collectionIndex]) {
            if (auto state = weak.lock()) {
                targets.push_back(state);
            }
        }
        transcript = m_transcript;
    }
    // Recorded once, even when no connection is open, and outside m_mutex because PathOf locks it.
    if (transcript) {
        transcript->Record(Direction::DeviceToHost, kind, m_channel, PathOf(collectionIndex), bytes,
                           length);
    }
    // Every queued copy carries the same time from which it counts as ready, so latency delays the
    // reply without blocking the writer.
    const auto readyAt = Clock::now() + std::chrono::milliseconds(delayMs);
    for (auto& state : targets) {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->dead) {
            continue;
        }
        constexpr size_t kQueueLimit = 256;  // an unread queue drops its oldest reports
        if (state->queue.size() >= kQueueLimit) {
            state->queue.pop_front();
        }
        state->queue.push_back({readyAt, std::vector<uint8_t>(bytes, bytes + length)});
        state->cv.notify_all();
    }
}

void VirtualHidDevice::SendEvent(uint16_t code) {
    for (size_t i = 0; i < m_collections.size(); ++i) {
        if (m_collections[i].layout.role == CollectionRole::Event) {
            // The two-byte code follows the report ID low byte first, so 0x0102 becomes
            // {kEventReportId, 0x02, 0x01}; any remaining bytes are zero. The report goes to each
            // event collection.
            const uint8_t report[kEventReportSize] = {kEventReportId, uint8_t(code & 0xFF),
                                                      uint8_t(code >> 8)};
            Deliver(i, report, sizeof report, ReportKind::Event, 0);
        }
    }
}

hid::HidIoStatus VirtualHidDevice::Write(size_t collectionIndex, ConnectionState& writer,
                                         const uint8_t* buffer, size_t length, size_t* transferred,
                                         int timeoutMs) {
    if (transferred) {
        *transferred = 0;
    }
    {
        // The writer's own cancel or unplug is honoured before anything else, and a pending cancel
        // is consumed.
        std::lock_guard<std::mutex> lock(writer.mutex);
        if (writer.dead) {
            return hid::HidIoStatus::Error;
        }
        if (writer.cancel) {
            writer.cancel = false;
            return hid::HidIoStatus::Cancelled;
        }
    }
    if (buffer == nullptr || length == 0 || collectionIndex >= m_collections.size()) {
        return hid::HidIoStatus::Error;
    }
    const Collection& collection = m_collections[collectionIndex];

    std::shared_ptr<Transcript> transcript;
    bool stall = false;
    bool noReply = false;
    bool wrongEcho = false;
    bool badStatus = false;
    bool unplug = false;
    bool lost = false;
    uint8_t statusByte = 0;
    int latency = 0;
    std::optional<std::vector<uint8_t>> scripted;
    std::shared_ptr<CommandObserver> observer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_plugged) {
            return hid::HidIoStatus::Error;
        }
        transcript = m_transcript;
        if (collection.layout.role == CollectionRole::Command) {
            observer = m_commandObserver;
            // A stalled write consumes no other fault, so the other counters still apply to the
            // next command that gets through.
            stall = TakeFault(m_writeTimeouts);
            if (!stall) {
                noReply = TakeFault(m_noReply);
                wrongEcho = TakeFault(m_wrongEcho);
                badStatus = TakeFault(m_statusFaults);
                statusByte = m_statusByte;
                // The countdown fires on its nth command: UnplugOnCommand(2) leaves 1 after the
                // first write and unplugs on the second.
                unplug = m_unplugCountdown > 0 && --m_unplugCountdown == 0;
                // Only write commands long enough to carry a code byte can be lost.
                lost = length > kOffCode && IsWriteCommand(buffer[kOffCode]) &&
                       TakeFault(m_lostWrites);
                latency = m_latencyMs;
                if (!m_scriptedReplies.empty()) {
                    // Scripted replies are used one per command, oldest first.
                    scripted = std::move(m_scriptedReplies.front());
                    m_scriptedReplies.pop_front();
                }
            }
        }
    }
    if (stall) {
        // The device does not take the report: nothing reaches it, nothing is recorded.
        return StallWrite(writer, timeoutMs);
    }
    if (transcript) {
        transcript->Record(Direction::HostToDevice, ReportKind::Command, m_channel,
                           PathOf(collectionIndex), buffer, length);
    }
    // The transcript and the observer see the report before it takes effect, and transferred
    // reports the whole length even when no answer follows.
    if (observer) {
        (*observer)(buffer, length);
    }
    if (transferred) {
        *transferred = length;
    }
    if (collection.layout.role != CollectionRole::Command) {
        return hid::HidIoStatus::Ok;  // output to other collections is taken and ignored
    }
    // A headset LED report is handed to the peripheral and gets no reply; faults taken above are
    // still used up.
    if (buffer[0] == kHeadsetLedReportId) {
        m_peripheral->OnSetOutputReport(buffer, length);
        return hid::HidIoStatus::Ok;
    }
    if (unplug) {
        // Pulled out right after the report went over the wire: no answer, pending reads fail.
        SetPlugged(false);
        // The write is still reported as Ok, and the peripheral never sees the command.
        return hid::HidIoStatus::Ok;
    }

    // The device reads whole 64-byte reports; a short write arrives zero-filled.
    uint8_t command[kCommandReportSize] = {};
    std::memcpy(command, buffer, length < kCommandReportSize ? length : kCommandReportSize);
    uint8_t reply[kCommandReportSize] = {};
    // For a receiver whose peripheral is unreachable, the first eight bytes echo the command,
    // bytes 1 and 2 and the status are zeroed, and the code becomes kUnreachable; the peripheral
    // does not see the command.
    if (m_receiver && !m_peripheral->Reachable()) {
        // The receiver answers for a mouse that is asleep or out of range.
        std::memcpy(reply, command, 8);
        reply[1] = reply[2] = 0;
        reply[kOffCode] = kUnreachable;
        reply[kOffStatus] = 0;
    } else if (lost) {
        // Acknowledged as the device acknowledges a write, and dropped.
        reply[0] = command[0];
        // Only byte 0 and bytes 3 to 6 are echoed, with an OK status. The rest stays zero, and
        // since the peripheral is not called, its state is unchanged.
        std::memcpy(reply + kOffCode, command + kOffCode, kOffStatus - kOffCode);
        reply[kOffStatus] = kStatusOk;
    } else {
        m_peripheral->Answer(command, reply, m_receiver);
    }
    // With no reply, the peripheral has still applied the command; only the answer is withheld.
    if (noReply) {
        return hid::HidIoStatus::Ok;
    }
    // A scripted reply replaces the computed one as given, without the wrong-echo or status
    // faults, although the peripheral has still answered.
    if (scripted) {
        Deliver(collectionIndex, scripted->data(), scripted->size(), ReportKind::Reply, latency);
        return hid::HidIoStatus::Ok;
    }
    if (wrongEcho) {
        reply[kOffCode] = static_cast<uint8_t>(reply[kOffCode] + 1);
        // Stepping over kUnreachable keeps a wrong echo from reading as an unreachable reply: 0xA9
        // would become 0xAB.
        if (reply[kOffCode] == kUnreachable) {
            reply[kOffCode] = static_cast<uint8_t>(reply[kOffCode] + 1);
        }
    }
    if (badStatus) {
        reply[kOffStatus] = statusByte;
    }
    // The reply delivered here is always the full 64-byte report.
    Deliver(collectionIndex, reply, sizeof reply, ReportKind::Reply, latency);
    return hid::HidIoStatus::Ok;
}

bool VirtualHidDevice::SetOutputReport(size_t collectionIndex, const uint8_t* buffer,
                                       size_t length) {
    if (buffer == nullptr || length == 0 || !IsPlugged()) {
        return false;
    }
    std::shared_ptr<Transcript> transcript;
    bool fail = false;
    int latency = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        transcript = m_transcript;
        fail = TakeFault(m_outputFailures);
        latency = m_outputLatencyMs;
    }
    // Unlike Write's delayed delivery, this sleep blocks the caller, and the failure counter has
    // already been used before it.
    if (latency > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(latency));
    }
    // Plug state is checked again so an unplug during the sleep fails the call; failed reports are
    // not recorded.
    if (fail || !IsPlugged()) {
        return false;
    }
    if (transcript) {
        transcript->Record(Direction::HostToDevice, ReportKind::SetOutputReport, m_channel,
                           PathOf(collectionIndex), buffer, length);
    }
    m_peripheral->OnSetOutputReport(buffer, length);
    return true;
}

// The command collection is second in interface 1, so its path ends in "&col02".
std::vector<InterfaceLayout> MouseInterfaces() {
    return {
        InterfaceLayout{0, {MouseCollection(1), KeyboardCollection(2), EventCollection()}},
        InterfaceLayout{1, {SystemControlCollection(5), CommandCollection()}},
    };
}

// Two vendor filler collections come before the command collection, which is fourth in interface 1
// and gets "&col04".
std::vector<InterfaceLayout> MousePadInterfaces() {
    return {
        InterfaceLayout{0, {MouseCollection(1), KeyboardCollection(2), EventCollection()}},
        InterfaceLayout{1,
                        {SystemControlCollection(5), VendorFillerCollection(6, 0x01),
                         VendorFillerCollection(7, 0x02), CommandCollection()}},
    };
}

// Same layout as the mouse pad's, except that the keyboard collection comes before the mouse one
// in interface 0.
std::vector<InterfaceLayout> KeyboardInterfaces() {
    return {
        InterfaceLayout{0, {KeyboardCollection(1), MouseCollection(2), EventCollection()}},
        InterfaceLayout{1,
                        {SystemControlCollection(5), VendorFillerCollection(6, 0x01),
                         VendorFillerCollection(7, 0x02), CommandCollection()}},
    };
}

// A single collection is not numbered, so the headset's path has no "&col" part.
std::vector<InterfaceLayout> HeadsetInterfaces() {
    return {InterfaceLayout{3, {HeadsetCollection()}}};
}

}  // namespace q840::sim
