#pragma once

// The simulated headset's audio function, as its audio configuration library sees it: one
// playback and one recording device while the headset is plugged and its audio function bound,
// and a table of properties answered as text. It is the host of the library's stand-in
// (`Host()`, sdk/osConfLib.h) under --simulate and in tests, keeps its values in the simulator's
// state file, and records every call so a test can assert them in their order.

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/osConfLib.h"

namespace q840::sim {

class VirtualHeadsetAudio {
public:
    static constexpr OsConfAudioDevice kPlayback{1, 1, 0, 1};
    static constexpr OsConfAudioDevice kRecording{2, 2, 0, 1};

    struct Call {
        std::string name;
        uint32_t device = 0;  // the record's id
        bool set = false;
        std::string value;      // what a set wrote, as the table keeps it
        int32_t parameter = 0;  // the parameter's first word (0 without one)
        bool operator==(const Call&) const = default;
    };

    // `plugged`: the headset is on the bus (its audio function goes with it).
    explicit VirtualHeadsetAudio(std::function<bool()> plugged);

    // The headset's audio function is bound to its driver (a headset whose sound card is
    // missing lists no device).
    void SetBound(bool bound);
    bool Bound() const;

    // The property's value as a get answers it; "" and false when it has none.
    bool Value(const std::string& name, std::string* text) const;
    void SetValue(const std::string& name, const std::string& text);
    void Remove(const std::string& name);
    // A property whose every get and set fails (what the headset cannot do).
    void Refuse(const std::string& name, bool refuse = true);

    std::vector<Call> Calls() const;
    void ClearCalls();

    // The stand-in library's host, valid while this object lives.
    const OsConfHost* Host() const { return &m_host; }

    Json::Value ToJson() const;
    void FromJson(const Json::Value& audio);

private:
    int DeviceCount(int list, uint32_t* count);
    int DeviceById(int list, int index, OsConfAudioDevice* device);
    int Property(OsConfAudioDevice device, const OsConfChar* name, void* value,
                 const void* parameter, uint32_t direction);

    std::function<bool()> m_plugged;
    mutable std::mutex m_mutex;
    bool m_bound = true;
    std::map<std::string, std::string> m_values;
    std::map<std::string, bool> m_refused;
    std::vector<Call> m_calls;
    OsConfHost m_host{};
};

}  // namespace q840::sim
