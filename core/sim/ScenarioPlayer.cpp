/*
 * Plays a scenario's timed events against a virtual bus. ScenarioPlayer keeps a cursor (next event
 * index and round) under a mutex. It works out when the next event is due and applies every event
 * due by a given elapsed time. ScenarioRunner drives a player from a background thread that sleeps
 * until the next due time, then advances the player to the time that has really elapsed since
 * Start. Events act either on the bus's mouse peripheral or on the device that a channel label
 * finds, and an event whose target is absent is only logged.
 */
#include "core/sim/ScenarioPlayer.h"

#include "core/base/DebugLine.h"

namespace q840::sim {

namespace {

// How long Stop, and so the destructor, waits for the scenario thread to end.
constexpr int kRunnerStopWaitMs = 1000;

}  // namespace

ScenarioPlayer::ScenarioPlayer(std::shared_ptr<VirtualBus> bus, Scenario scenario)
    : m_bus(std::move(bus)), m_scenario(std::move(scenario)) {}

// The caller must hold m_mutex. Due times count from the start of playback: in round r, event i
// falls at repeat × r + its own `at`. Past the last event, a zero repeat ends playback; otherwise
// the next event is the first one of round r + 1. Example: repeat 10 s, events at 1 s and 4 s,
// round 2 with m_next at 2 gives 10 × 3 + 1 = 31 s.
std::optional<std::chrono::milliseconds> ScenarioPlayer::NextDueLocked() const {
    if (m_scenario.events.empty()) {
        return std::nullopt;
    }
    if (m_next < m_scenario.events.size()) {
        return m_scenario.repeat * m_round + m_scenario.events[m_next].at;
    }
    if (m_scenario.repeat.count() == 0) {
        return std::nullopt;
    }
    return m_scenario.repeat * (m_round + 1) + m_scenario.events.front().at;
}

std::optional<std::chrono::milliseconds> ScenarioPlayer::NextDue() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return NextDueLocked();
}

size_t ScenarioPlayer::Played() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_played;
}

// Plays in list order every event due at or before `elapsed` and returns how many it played. An
// event is never played before the events listed ahead of it. When `elapsed` is far ahead of a
// repeating scenario, each missed round is played in turn rather than skipped.
size_t ScenarioPlayer::AdvanceTo(std::chrono::milliseconds elapsed) {
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t played = 0;
    for (;;) {
        const auto due = NextDueLocked();
        if (!due || *due > elapsed) {
            break;
        }
        // The round moves on only when the next round's first event is actually played, so
        // NextDueLocked keeps answering from the finished round until then.
        if (m_next >= m_scenario.events.size()) {
            ++m_round;
            m_next = 0;
        }
        Apply(m_scenario.events[m_next]);
        ++m_next;
        ++played;
    }
    m_played += played;
    return played;
}

// Runs with m_mutex held, because AdvanceTo calls it, so every bus and peripheral call below
// happens under the player's lock. An empty channel finds no device, so Plug, Unplug, Fault and
// ClearFaults then do nothing.
void ScenarioPlayer::Apply(const ScenarioEvent& e) {
    DebugLine("simulator: scenario line %d: %s", e.line, DescribeEvent(e).c_str());
    const std::shared_ptr<VirtualPeripheral> mouse = m_bus->Mouse();
    const std::shared_ptr<VirtualHidDevice> device =
        e.channel.empty() ? nullptr : m_bus->Find(e.channel);
    switch (e.action) {
        case ScenarioAction::Plug:
            if (device) {
                m_bus->Plug(device);
            }
            break;
        case ScenarioAction::Unplug:
            if (device) {
                m_bus->Unplug(device);
            }
            break;
        case ScenarioAction::Sleep:
        case ScenarioAction::Wake:
            if (mouse) {
                mouse->SetAsleep(e.action == ScenarioAction::Sleep);
            }
            break;
        case ScenarioAction::LinkDown:
        case ScenarioAction::LinkUp:
            if (mouse) {
                mouse->SetLinkUp(e.action == ScenarioAction::LinkUp);
            }
            break;
        case ScenarioAction::Battery:
            if (mouse) {
                // The value is cut to 8 bits here and not range-checked.
                mouse->SetBattery(uint8_t(e.value), e.charging);
            }
            break;
        case ScenarioAction::Fault:
            if (!device) {
                break;
            }
            switch (e.fault) {
                case ScenarioFault::NoReply:
                    device->InjectNoReply(e.count);
                    break;
                case ScenarioFault::WrongEcho:
                    device->InjectWrongEcho(e.count);
                    break;
                case ScenarioFault::StatusFF:
                    device->InjectStatus(kStatusBadRequest, e.count);
                    break;
                case ScenarioFault::StatusFE:
                    device->InjectStatus(kStatusUnsupported, e.count);
                    break;
                case ScenarioFault::WriteTimeout:
                    device->InjectWriteTimeout(e.count);
                    break;
                case ScenarioFault::LostWrites:
                    device->InjectLostWrites(e.count);
                    break;
            }
            break;
        case ScenarioAction::ClearFaults:
            if (device) {
                device->ClearFaults();
            }
            break;
        case ScenarioAction::Event:
            if (mouse) {
                mouse->RaiseEvent(uint16_t(e.value));
            }
            break;
        case ScenarioAction::SwitchProfile:
            if (mouse) {
                mouse->SwitchProfile(uint8_t(e.value));
            }
            break;
    }
}

ScenarioRunner::ScenarioRunner(std::shared_ptr<ScenarioPlayer> player)
    : m_player(std::move(player)) {}

ScenarioRunner::~ScenarioRunner() {
    Stop();
}

bool ScenarioRunner::Start() {
    const auto start = std::chrono::steady_clock::now();
    return m_thread.Start(
        [player = m_player, start](const StopEvent& stop) {
            // One wake-up per event: the thread sleeps until the next one is due.
            while (const auto due = player->NextDue()) {
                if (stop.WaitUntil(start + *due)) {
                    return;
                }
                // The player is advanced to the measured time rather than to `due`, so a late
                // wake-up plays everything that fell due in the meantime.
                player->AdvanceTo(std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start));
            }
        },
        "q840-scenario");
}

// Logs and returns false when the thread has not ended within kRunnerStopWaitMs.
bool ScenarioRunner::Stop() {
    if (!m_thread.Stop(kRunnerStopWaitMs)) {
        DebugLine("simulator: the scenario thread did not end in time");
        return false;
    }
    return true;
}

}  // namespace q840::sim
