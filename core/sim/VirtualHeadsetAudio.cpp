/*
 * Answers the audio library's device-list and property calls for the simulated headset through
 * three callbacks on an OsConfHost whose context is this object. Both device lists show one device
 * only while the plugged callback and the bound flag both hold. Property gets and sets go through
 * a name-to-text table guarded by one mutex. Every property call is logged first, even one that
 * then fails, so a test can read the sequence back with Calls(). ToJson and FromJson carry the
 * bound flag and the table through the state file.
 */
#include "core/sim/VirtualHeadsetAudio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace q840::sim {

namespace {

// Properties whose values are 32-bit floats (levels); the others are integers.
bool IsFloat(const std::string& name) {
    // Any name containing "Volume" counts, so "VolumeScalarControl" and "AAVolumeScalarControl"
    // are floats while "GetAAMaxVol" is an integer.
    return name.find("Volume") != std::string::npos;
}

// Turns a null-terminated wide name into the std::string used for log entries and table keys,
// stopping at half of OS_CONF_BUFFER_BYTES characters and replacing each character from 0x80 up
// with '?'.
std::string Narrow(const OsConfChar* text) {
    std::string out;
    for (size_t i = 0; text[i] != 0 && i < OS_CONF_BUFFER_BYTES / 2; ++i) {
        out.push_back(text[i] < 0x80 ? char(text[i]) : '?');
    }
    return out;
}

}  // namespace

VirtualHeadsetAudio::VirtualHeadsetAudio(std::function<bool()> plugged)
    : m_plugged(std::move(plugged)) {
    // A headset as it leaves the factory: its microphone on at three quarters, the monitor
    // muted, no voice effect; the equaliser's and the surround's values are not set yet (the
    // program writes their defaults).
    m_values = {{"GetSupportFeature", "131072,0,0,0,0,0,0"},
                {"MuteControl", "0"},
                {"VolumeScalarControl", "0.75"},
                {"GetAAMaxVol", "1"},
                {"AAMuteControl", "1"},
                {"AAVolumeScalarControl", "0.5"},
                {"Enable_MAGICVOICE", "0"},
                {"MagicVoice_Selection", "0"}};
    // The callbacks are captureless lambdas, so they convert to plain function pointers and reach
    // this object again through the context; the host therefore refers to this instance for as
    // long as it lives.
    m_host.context = this;
    m_host.deviceCount = [](void* self, int list, uint32_t* count) {
        return static_cast<VirtualHeadsetAudio*>(self)->DeviceCount(list, count);
    };
    m_host.deviceById = [](void* self, int list, int index, OsConfAudioDevice* device) {
        return static_cast<VirtualHeadsetAudio*>(self)->DeviceById(list, index, device);
    };
    m_host.property = [](void* self, OsConfAudioDevice device, const OsConfChar* name, void* value,
                         const void* parameter, uint32_t direction) {
        return static_cast<VirtualHeadsetAudio*>(self)->Property(device, name, value, parameter,
                                                                 direction);
    };
}

void VirtualHeadsetAudio::SetBound(bool bound) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bound = bound;
}

bool VirtualHeadsetAudio::Bound() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bound;
}

bool VirtualHeadsetAudio::Value(const std::string& name, std::string* text) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_values.find(name);
    *text = it != m_values.end() ? it->second : std::string();
    return it != m_values.end();
}

void VirtualHeadsetAudio::SetValue(const std::string& name, const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values[name] = text;
}

void VirtualHeadsetAudio::Remove(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.erase(name);
}

void VirtualHeadsetAudio::Refuse(const std::string& name, bool refuse) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refused[name] = refuse;
}

std::vector<VirtualHeadsetAudio::Call> VirtualHeadsetAudio::Calls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

void VirtualHeadsetAudio::ClearCalls() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

int VirtualHeadsetAudio::DeviceCount(int list, uint32_t* count) {
    // The count is 1 only for the playback and recording lists while the headset is plugged and
    // bound, otherwise 0; the call itself always returns 0.
    const bool present = m_plugged() && Bound();
    *count = present && (list == OS_CONF_LIST_PLAYBACK || list == OS_CONF_LIST_RECORDING) ? 1 : 0;
    return 0;
}

int VirtualHeadsetAudio::DeviceById(int list, int index, OsConfAudioDevice* device) {
    uint32_t count = 0;
    DeviceCount(list, &count);
    // Only index 0 can pass, and only when DeviceCount gave 1, so an unplugged or unbound headset
    // fails here with -1.
    if (index < 0 || uint32_t(index) >= count) {
        return -1;
    }
    *device = list == OS_CONF_LIST_PLAYBACK ? kPlayback : kRecording;
    return 0;
}

int VirtualHeadsetAudio::Property(OsConfAudioDevice device, const OsConfChar* wideName, void* value,
                                  const void* parameter, uint32_t direction) {
    Call call;
    call.name = Narrow(wideName);
    call.device = device.id;
    call.set = direction == OS_CONF_SET;
    if (parameter != nullptr) {
        std::memcpy(&call.parameter, parameter, sizeof call.parameter);
    }
    // A set's value is read as one 32-bit word. For a float property, 0.75f is printed with %.6g
    // as "0.75"; for the others the word becomes its decimal text, so the table holds text either
    // way.
    if (call.set) {
        int32_t word = 0;
        std::memcpy(&word, value, sizeof word);
        if (IsFloat(call.name)) {
            float level = 0;
            std::memcpy(&level, &word, sizeof level);
            char text[32];
            std::snprintf(text, sizeof text, "%.6g", double(level));
            call.value = text;
        } else {
            call.value = std::to_string(word);
        }
    }
    // Taken before locking m_mutex because Bound() locks the same mutex, which is not recursive.
    const bool present = m_plugged() && Bound();
    std::lock_guard<std::mutex> lock(m_mutex);
    // The call is logged before any check, so refused, absent or unknown-device calls still appear
    // in Calls().
    m_calls.push_back(call);
    const bool known = device.id == kPlayback.id || device.id == kRecording.id;
    if (!present || !known || m_refused[call.name]) {
        return -1;
    }
    if (call.set) {
        m_values[call.name] = call.value;
        return 0;
    }
    const auto it = m_values.find(call.name);
    if (it == m_values.end()) {
        return -1;
    }
    auto* out = static_cast<OsConfChar*>(value);
    // A get copies the stored text one byte per character into the caller's buffer, cut short to
    // leave room for the terminator, so a longer value arrives truncated.
    const size_t n = std::min(it->second.size(), size_t(OS_CONF_BUFFER_BYTES / 2 - 1));
    for (size_t i = 0; i < n; ++i) {
        out[i] = OsConfChar(static_cast<unsigned char>(it->second[i]));
    }
    out[n] = 0;
    return 0;
}

Json::Value VirtualHeadsetAudio::ToJson() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    Json::Value audio(Json::objectValue);
    audio["bound"] = m_bound;
    Json::Value& properties = audio["properties"] = Json::Value(Json::objectValue);
    for (const auto& [name, text] : m_values) {
        properties[name] = text;
    }
    return audio;
}

void VirtualHeadsetAudio::FromJson(const Json::Value& audio) {
    if (!audio.isObject()) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (audio["bound"].isBool()) {
        m_bound = audio["bound"].asBool();
    }
    const Json::Value& properties = audio["properties"];
    if (properties.isObject()) {
        // A properties object replaces the whole table and drops entries that are not strings; the
        // refusals and the call log are left as they were.
        m_values.clear();
        for (const std::string& name : properties.getMemberNames()) {
            if (properties[name].isString()) {
                m_values[name] = properties[name].asString();
            }
        }
    }
}

}  // namespace q840::sim
