/*
 * A simulated HID bus holding virtual devices. It lists the collection paths of plugged devices
 * and opens one collection as a SimConnection. Reads are served from a report queue in a
 * ConnectionState the connection shares with the device, and writes and output reports go to the
 * device. Add gives each device a listener that forwards its changes to every live change monitor.
 * The bus also finds devices by channel and peripherals by kind. When a state file is set, the bus
 * saves its state as it is destroyed.
 */
#include "core/sim/VirtualBus.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "core/base/DebugLine.h"
#include "core/sim/DemoDevices.h"
#include "core/sim/SimState.h"

namespace q840::sim {

namespace {

using Clock = std::chrono::steady_clock;

// Reads wait on the shared ConnectionState's queue and flags under its mutex. Writes and output
// reports are passed to the device together with this collection's index.
class SimConnection : public hid::IHidConnection {
public:
    SimConnection(std::shared_ptr<VirtualHidDevice> device, size_t collection,
                  std::shared_ptr<ConnectionState> state)
        : m_device(std::move(device)), m_collection(collection), m_state(std::move(state)) {}

    const hid::HidAttributes& Attributes() const override { return m_device->Attributes(); }
    // A collection reports the descriptor of the interface it belongs to.
    const std::vector<uint8_t>& ReportDescriptor() const override {
        return m_device->InterfaceDescriptor(m_device->Collections()[m_collection].interfaceIndex);
    }
    int CollectionIndex() const override {
        return m_device->Collections()[m_collection].indexInInterface;
    }

    // Each pass checks cancel first, then dead, then whether the front report's readyAt has come.
    // Otherwise it times out or sleeps until the earlier of the deadline and that readyAt. A
    // negative timeout waits without limit. A zero timeout returns a ready report or TimedOut at
    // once. Only the front report's time is checked, so later reports wait behind it.
    hid::HidIoStatus Read(uint8_t* buffer, size_t length, size_t* transferred,
                          int timeoutMs) override {
        if (transferred) {
            *transferred = 0;
        }
        ConnectionState& s = *m_state;
        std::unique_lock<std::mutex> lock(s.mutex);
        const bool forever = timeoutMs < 0;
        const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
        for (;;) {
            if (s.cancel) {
                // The flag is consumed, so one Cancel ends one Read.
                s.cancel = false;
                return hid::HidIoStatus::Cancelled;
            }
            if (s.dead) {
                return hid::HidIoStatus::Error;
            }
            const auto now = Clock::now();
            if (!s.queue.empty() && s.queue.front().readyAt <= now) {
                const std::vector<uint8_t> report = std::move(s.queue.front().bytes);
                s.queue.pop_front();
                // Never more than the caller's buffer holds.
                const size_t n = std::min(length, report.size());
                if (buffer && n) {
                    std::memcpy(buffer, report.data(), n);
                }
                if (transferred) {
                    *transferred = buffer ? n : 0;
                }
                return hid::HidIoStatus::Ok;
            }
            if (!forever && now >= deadline) {
                return hid::HidIoStatus::TimedOut;
            }
            auto wakeAt = forever ? Clock::time_point::max() : deadline;
            if (!s.queue.empty()) {
                wakeAt = std::min(wakeAt, s.queue.front().readyAt);
            }
            // Every wake-up, spurious ones included, goes back through all the checks above.
            if (wakeAt == Clock::time_point::max()) {
                s.cv.wait(lock);
            } else {
                s.cv.wait_until(lock, wakeAt);
            }
        }
    }

    hid::HidIoStatus Write(const uint8_t* buffer, size_t length, size_t* transferred,
                           int timeoutMs) override {
        return m_device->Write(m_collection, *m_state, buffer, length, transferred, timeoutMs);
    }

    // With no Read waiting, the flag stays set and cancels the next Read.
    void Cancel() override {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->cancel = true;
        m_state->cv.notify_all();
    }

    // Returns false once the connection is dead.
    bool FlushQueue() override {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->dead) {
            return false;
        }
        // Reports still on their way (latency) have not arrived yet and stay.
        const auto now = Clock::now();
        while (!m_state->queue.empty() && m_state->queue.front().readyAt <= now) {
            m_state->queue.pop_front();
        }
        return true;
    }

    bool SetOutputReport(const uint8_t* buffer, size_t length) override {
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            // The connection's lock is released before the device is called.
            if (m_state->dead) {
                return false;
            }
        }
        return m_device->SetOutputReport(m_collection, buffer, length);
    }

private:
    std::shared_ptr<VirtualHidDevice> m_device;
    size_t m_collection;
    std::shared_ptr<ConnectionState> m_state;
};

}  // namespace

// A scan's monitor: a change given while nobody waits is kept for the next wait.
class VirtualBus::ChangeMonitor : public hid::IHidChangeMonitor {
public:
    // Returns true only for a change that came without an interrupt. An interrupt clears itself
    // and leaves a pending change for the next Wait. Example: Change then Interrupt gives false
    // now and true on the next call. A timeout returns false and leaves the flags alone.
    bool Wait(int timeoutMs) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto ready = [this] { return m_changed || m_interrupted; };
        if (timeoutMs < 0) {
            m_cv.wait(lock, ready);
        } else if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
            return false;
        }
        const bool changed = m_changed && !m_interrupted;
        m_interrupted = false;
        m_changed = m_changed && !changed;
        return changed;
    }
    void Interrupt() override { Signal(m_interrupted); }
    void Change() { Signal(m_changed); }

private:
    // The flag is set under the mutex so a waiter can't miss it between its predicate check and
    // its sleep.
    void Signal(bool& flag) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            flag = true;
        }
        m_cv.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_changed = false;
    bool m_interrupted = false;
};

VirtualBus::VirtualBus()
    : m_transcript(std::make_shared<Transcript>()),
      m_headsetAudio(std::make_unique<VirtualHeadsetAudio>([this] {
          const std::shared_ptr<VirtualHidDevice> headset = Find(kHeadsetChannel);
          return headset != nullptr && headset->IsPlugged();
      })) {}

VirtualBus::~VirtualBus() {
    // Saves only when a state file has been set, and a failure is only logged.
    if (!m_stateFile.empty() && !Save()) {
        DebugLine("simulator: could not save the state to %s", m_stateFile.c_str());
    }
}

// A null device, or one already added, is ignored and keeps its plug state. A device sharing
// vendor and product IDs with n earlier ones gets the transcript suffix "#n": the first gets none
// and the second "#1". The listener holds only a weak reference, so a device outliving the bus
// calls nothing on it. If the bus is not owned by a shared_ptr, the listener does nothing.
void VirtualBus::Add(const std::shared_ptr<VirtualHidDevice>& device, bool plugged) {
    if (!device) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (std::find(m_devices.begin(), m_devices.end(), device) != m_devices.end()) {
            return;
        }
        int same = 0;
        for (const auto& d : m_devices) {
            if (d->VendorId() == device->VendorId() && d->ProductId() == device->ProductId()) {
                ++same;
            }
        }
        device->SetTranscript(m_transcript, same ? "#" + std::to_string(same) : std::string());
        m_devices.push_back(device);
    }
    std::weak_ptr<VirtualBus> bus = weak_from_this();
    device->SetChangeListener([bus] {
        if (auto self = bus.lock()) {
            self->RaiseChange();
        }
    });
    device->SetPlugged(plugged);
}

// The bus keeps only a weak reference; a monitor its caller drops is removed at the next
// RaiseChange.
std::shared_ptr<hid::IHidChangeMonitor> VirtualBus::MonitorChanges() {
    auto monitor = std::make_shared<ChangeMonitor>();
    std::lock_guard<std::mutex> lock(m_monitorMutex);
    m_monitors.push_back(monitor);
    return monitor;
}

// Live monitors are collected under the lock and signalled after it is released.
void VirtualBus::RaiseChange() {
    std::vector<std::shared_ptr<ChangeMonitor>> live;
    {
        std::lock_guard<std::mutex> lock(m_monitorMutex);
        for (auto it = m_monitors.begin(); it != m_monitors.end();) {
            if (auto monitor = it->lock()) {
                live.push_back(std::move(monitor));
                ++it;
            } else {
                it = m_monitors.erase(it);
            }
        }
    }
    for (const auto& monitor : live) {
        monitor->Change();
    }
}

void VirtualBus::Plug(const std::shared_ptr<VirtualHidDevice>& device) {
    Add(device, true);
    if (device) {
        // When the device was already known, Add returned early without touching its state, hence
        // this call.
        device->SetPlugged(true);  // Add leaves a device it already knows as it was
    }
}

void VirtualBus::Unplug(const std::shared_ptr<VirtualHidDevice>& device) {
    if (device) {
        device->SetPlugged(false);
    }
}

std::vector<std::shared_ptr<VirtualHidDevice>> VirtualBus::Devices() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_devices;
}

// The first device, in the order they were added, whose channel label matches.
std::shared_ptr<VirtualHidDevice> VirtualBus::Find(const std::string& channel) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& d : m_devices) {
        if (d->Channel() == channel) {
            return d;
        }
    }
    return nullptr;
}

// The first device, in the order they were added, whose peripheral is of `kind`.
std::shared_ptr<VirtualPeripheral> VirtualBus::FindPeripheral(PeripheralKind kind) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& d : m_devices) {
        if (d->Peripheral() && d->Peripheral()->Kind() == kind) {
            return d->Peripheral();
        }
    }
    return nullptr;
}

std::shared_ptr<VirtualPeripheral> VirtualBus::Mouse() const {
    return FindPeripheral(PeripheralKind::Mouse);
}
std::shared_ptr<VirtualPeripheral> VirtualBus::MousePad() const {
    return FindPeripheral(PeripheralKind::MousePad);
}
std::shared_ptr<VirtualPeripheral> VirtualBus::Headset() const {
    return FindPeripheral(PeripheralKind::Headset);
}
std::shared_ptr<VirtualPeripheral> VirtualBus::Keyboard() const {
    return FindPeripheral(PeripheralKind::Keyboard);
}

void VirtualBus::SetStateFile(const std::string& path) {
    m_stateFile = path;
}

bool VirtualBus::Save() const {
    if (m_stateFile.empty()) {
        return false;
    }
    return SaveState(*this, m_stateFile);
}

// Every collection path of every device plugged now, in the order devices were added; it never
// fails. Devices() returns a copy, so no bus lock is held while devices are queried.
bool VirtualBus::Enumerate(std::vector<std::string>& paths) {
    paths.clear();
    for (const auto& device : Devices()) {
        if (!device->IsPlugged()) {
            continue;
        }
        for (size_t c = 0; c < device->Collections().size(); ++c) {
            paths.push_back(device->PathOf(c));
        }
    }
    return true;
}

// The path must name a collection of a device plugged now. A non-empty OpenDenied text refuses the
// open with that text. A null Connect stops the search and reports the path as not found.
std::unique_ptr<hid::IHidConnection> VirtualBus::Open(const std::string& path, bool readAccess,
                                                      bool writeAccess, bool exclusive,
                                                      std::string* errorText) {
    for (const auto& device : Devices()) {
        if (!device->IsPlugged()) {
            continue;
        }
        for (size_t c = 0; c < device->Collections().size(); ++c) {
            if (device->PathOf(c) != path) {
                continue;
            }
            const std::string denied = device->OpenDenied();
            if (!denied.empty()) {
                if (errorText) {
                    *errorText = denied;
                }
                return nullptr;
            }
            auto state = device->Connect(c);
            if (!state) {
                break;
            }
            return std::make_unique<SimConnection>(device, c, std::move(state));
        }
    }
    if (errorText) {
        *errorText = "no such device: " + path;
    }
    return nullptr;
}

}  // namespace q840::sim
