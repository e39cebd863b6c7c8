/*
 * Finds the headset's ALSA card by its USB id and opens that card's microphone element through
 * IMixer. It then answers, on the headset's behalf, the device-count, device-lookup and property
 * calls of the host callback table. The constructor fills m_host with lambdas that cast the
 * context pointer back to this AlsaHeadset, so the object must outlive any use of Host(). Refresh
 * must run before queries: until it finds and opens the card, Present() is false, so the device
 * count is zero and the other calls fail. Playback-device properties go to the optional equaliser;
 * recording-device ones go to the element's capture side, or its playback side for names starting
 * with "AA".
 */
#include "sdk/AlsaHeadset.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace q840::sdk {

namespace {

// FindHeadsetCard formats these as lower-case "%04x:%04x" text before comparing it with each
// card's usbid line.
constexpr uint16_t kHeadsetVendor = 0x0C76;
constexpr uint16_t kHeadsetProduct = 0x1630;
// The device records: the card number is the identifier.
constexpr uint32_t kPlaybackType = 1;
constexpr uint32_t kRecordingType = 2;

// Converts the host's name to ASCII, stopping at the terminator or after OS_CONF_BUFFER_BYTES/2
// characters. Any code unit of 0x80 or above becomes '?', so a name with such characters never
// equals a known property name.
std::string Narrow(const OsConfChar* text) {
    std::string out;
    for (size_t i = 0; text[i] != 0 && i < OS_CONF_BUFFER_BYTES / 2; ++i) {
        out.push_back(text[i] < 0x80 ? char(text[i]) : '?');
    }
    return out;
}

// Writes text into the caller's buffer as OsConfChar units, truncated to OS_CONF_BUFFER_BYTES/2 -
// 1 characters so that the terminator always fits. Each byte is zero-extended rather than decoded
// as UTF-8.
void Answer(void* value, const std::string& text) {
    auto* out = static_cast<OsConfChar*>(value);
    size_t i = 0;
    for (; i < text.size() && i < OS_CONF_BUFFER_BYTES / 2 - 1; ++i) {
        out[i] = OsConfChar(static_cast<unsigned char>(text[i]));
    }
    out[i] = 0;
}

// Four decimals, so a fraction of 0.5 is answered as "0.5000".
std::string Level(double fraction) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", fraction);
    return text;
}

// The microphone element of one card, through alsa-lib.
class AlsaMixer : public IMixer {
public:
    ~AlsaMixer() override { Close(); }
    // Any previous handle is closed first, so Open can be repeated on each Refresh. If attach,
    // register or load fails, both pointers are left null and the call returns false.
    bool Open(int card) override {
        Close();
        const std::string name = "hw:" + std::to_string(card);
        if (snd_mixer_open(&m_mixer, 0) < 0) {
            m_mixer = nullptr;
            return false;
        }
        if (snd_mixer_attach(m_mixer, name.c_str()) < 0 ||
            snd_mixer_selem_register(m_mixer, nullptr, nullptr) < 0 ||
            snd_mixer_load(m_mixer) < 0) {
            Close();
            return false;
        }
        // The element named "Mic" (what USB audio headsets call it), else the first that records.
        for (snd_mixer_elem_t* e = snd_mixer_first_elem(m_mixer); e != nullptr;
             e = snd_mixer_elem_next(e)) {
            // Inactive elements are never chosen.
            if (!snd_mixer_selem_is_active(e)) {
                continue;
            }
            const bool records =
                snd_mixer_selem_has_capture_volume(e) || snd_mixer_selem_has_capture_switch(e);
            // The first element that records is kept as a fallback. A later element whose name
            // contains "Mic" replaces it and ends the search, so elements "Capture" then "Mic" end
            // up on "Mic".
            if (records && std::strstr(snd_mixer_selem_get_name(e), "Mic") != nullptr) {
                m_elem = e;
                break;
            }
            if (records && m_elem == nullptr) {
                m_elem = e;
            }
        }
        return m_elem != nullptr;
    }
    // These report volume controls only. A switch-only element counts as neither, so GetVolume and
    // SetVolume refuse it, while the switch calls still work.
    bool HasCapture() override {
        return m_elem != nullptr && snd_mixer_selem_has_capture_volume(m_elem);
    }
    bool HasPlayback() override {
        return m_elem != nullptr && snd_mixer_selem_has_playback_volume(m_elem);
    }
    // Only the front-left channel is read and taken as the whole element's state. Returns false,
    // leaving *on untouched, when the element has no switch on that side or alsa-lib fails.
    bool GetSwitch(bool capture, bool* on) override {
        int value = 0;
        const auto channel = SND_MIXER_SCHN_FRONT_LEFT;
        if (m_elem == nullptr ||
            (capture ? !snd_mixer_selem_has_capture_switch(m_elem)
                     : !snd_mixer_selem_has_playback_switch(m_elem)) ||
            (capture ? snd_mixer_selem_get_capture_switch(m_elem, channel, &value)
                     : snd_mixer_selem_get_playback_switch(m_elem, channel, &value)) < 0) {
            return false;
        }
        *on = value != 0;
        return true;
    }
    // Sets every channel. When the element has no switch on that side, the call fails without
    // writing anything.
    bool SetSwitch(bool capture, bool on) override {
        if (m_elem == nullptr) {
            return false;
        }
        return (capture ? snd_mixer_selem_has_capture_switch(m_elem) &&
                              snd_mixer_selem_set_capture_switch_all(m_elem, on ? 1 : 0) >= 0
                        : snd_mixer_selem_has_playback_switch(m_elem) &&
                              snd_mixer_selem_set_playback_switch_all(m_elem, on ? 1 : 0) >= 0);
    }
    // Maps the raw front-left value onto 0-1 of the element's range. For example, raw 32 on a
    // range of 0-127 gives 32/127 ≈ 0.252. A range whose high is not above its low is rejected,
    // which also rules out dividing by zero.
    bool GetVolume(bool capture, double* fraction) override {
        long low = 0, high = 0, value = 0;
        const auto channel = SND_MIXER_SCHN_FRONT_LEFT;
        if (m_elem == nullptr || !(capture ? HasCapture() : HasPlayback()) ||
            (capture ? snd_mixer_selem_get_capture_volume_range(m_elem, &low, &high)
                     : snd_mixer_selem_get_playback_volume_range(m_elem, &low, &high)) < 0 ||
            high <= low ||
            (capture ? snd_mixer_selem_get_capture_volume(m_elem, channel, &value)
                     : snd_mixer_selem_get_playback_volume(m_elem, channel, &value)) < 0) {
            return false;
        }
        *fraction = double(value - low) / double(high - low);
        return true;
    }
    bool SetVolume(bool capture, double fraction) override {
        long low = 0, high = 0;
        if (m_elem == nullptr || !(capture ? HasCapture() : HasPlayback()) ||
            (capture ? snd_mixer_selem_get_capture_volume_range(m_elem, &low, &high)
                     : snd_mixer_selem_get_playback_volume_range(m_elem, &low, &high)) < 0 ||
            high <= low) {
            return false;
        }
        // Clamps the fraction to 0-1, then rounds to the nearest raw step. On a range of 0-127,
        // 0.5 gives 0 + lround(63.5) = 64, and 1.7 gives 127.
        const long value = low + std::lround(std::clamp(fraction, 0.0, 1.0) * double(high - low));
        return (capture ? snd_mixer_selem_set_capture_volume_all(m_elem, value)
                        : snd_mixer_selem_set_playback_volume_all(m_elem, value)) >= 0;
    }

private:
    // The pointers are nulled whether or not a handle was open, so a later Open or the destructor
    // never closes the same handle twice.
    void Close() {
        if (m_mixer != nullptr) {
            snd_mixer_close(m_mixer);
        }
        m_mixer = nullptr;
        m_elem = nullptr;
    }
    snd_mixer_t* m_mixer = nullptr;
    snd_mixer_elem_t* m_elem = nullptr;
};

}  // namespace

std::unique_ptr<IMixer> MakeAlsaMixer() {
    return std::make_unique<AlsaMixer>();
}

// Probes card0 to card31, reading the first line of each usbid file and comparing its first nine
// characters with the "vendor:product" text. Missing cards are skipped, and the lowest-numbered
// match wins.
int FindHeadsetCard(const std::string& asoundRoot, uint16_t vendor, uint16_t product) {
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, "%04x:%04x", vendor, product);
    for (int card = 0; card < 32; ++card) {
        std::ifstream usbid(asoundRoot + "/card" + std::to_string(card) + "/usbid");
        std::string id;
        if (usbid && std::getline(usbid, id) && id.substr(0, 9) == wanted) {
            return card;
        }
    }
    return -1;
}

AlsaHeadset::AlsaHeadset(std::unique_ptr<IMixer> mixer, std::string asoundRoot,
                         std::unique_ptr<IEqualiser> equaliser)
    : m_mixer(std::move(mixer)),
      m_asoundRoot(std::move(asoundRoot)),
      m_equaliser(std::move(equaliser)) {
    // These lambdas capture nothing, so they convert to plain function pointers. The object itself
    // travels as the context pointer.
    m_host.context = this;
    m_host.deviceCount = [](void* self, int list, uint32_t* count) {
        return static_cast<AlsaHeadset*>(self)->DeviceCount(list, count);
    };
    m_host.deviceById = [](void* self, int list, int index, OsConfAudioDevice* device) {
        return static_cast<AlsaHeadset*>(self)->DeviceById(list, index, device);
    };
    m_host.property = [](void* self, OsConfAudioDevice device, const OsConfChar* name, void* value,
                         const void* parameter, uint32_t direction) {
        return static_cast<AlsaHeadset*>(self)->Property(device, name, value, parameter, direction);
    };
}

// Searches for the card on every call. An unplugged headset therefore makes Present() false, and a
// replugged one is found again even under a new card number. A card that is found but whose mixer
// will not open counts as absent.
void AlsaHeadset::Refresh() {
    m_card = FindHeadsetCard(m_asoundRoot, kHeadsetVendor, kHeadsetProduct);
    if (m_card >= 0 && !m_mixer->Open(m_card)) {
        m_card = -1;
    }
    // PipeWire is asked only when the headset is there.
    if (m_card >= 0 && m_equaliser != nullptr) {
        m_equaliser->Refresh(m_card);
    }
}

// While the card is present, each of the two lists holds one device; any other list, or an absent
// card, gives zero. The return value is 0 in every case.
int AlsaHeadset::DeviceCount(int list, uint32_t* count) {
    *count = Present() && (list == OS_CONF_LIST_PLAYBACK || list == OS_CONF_LIST_RECORDING) ? 1 : 0;
    return 0;
}

// Only index 0 exists. The device id is the card number, and the type tells the two lists apart;
// Property relies on that type to route each call.
int AlsaHeadset::DeviceById(int list, int index, OsConfAudioDevice* device) {
    if (!Present() || index != 0 ||
        (list != OS_CONF_LIST_PLAYBACK && list != OS_CONF_LIST_RECORDING)) {
        return -1;
    }
    *device = OsConfAudioDevice{
        uint32_t(m_card), list == OS_CONF_LIST_PLAYBACK ? kPlaybackType : kRecordingType, 0, 1};
    return 0;
}

int AlsaHeadset::Property(OsConfAudioDevice device, const OsConfChar* wideName, void* value,
                          const void* /*parameter*/, uint32_t direction) {
    // A device handed out before a Refresh that moved the headset to another card no longer
    // matches m_card, so its calls fail.
    if (!Present() || device.id != uint32_t(m_card)) {
        return -1;
    }
    const std::string name = Narrow(wideName);
    const bool set = direction == OS_CONF_SET;
    int32_t word = 0;
    float level = 0;
    // For a set, the first four bytes of value are read both as an int32 and as a float, because
    // only the property name says which one is meant. For a get, value is the answer buffer.
    if (set) {
        std::memcpy(&word, value, sizeof word);
        std::memcpy(&level, value, sizeof level);
    }
    // Answered for either device type, before the routing below.
    if (name == "GetSupportFeature" && !set) {
        Answer(value, "0,0,0,0,0,0,0");
        return 0;
    }
    // Every device whose type is not the recording one is routed to the equaliser.
    if (device.type != kRecordingType) {
        // The playback side: the equaliser, where there is one; no surround.
        std::string answer;
        if (m_equaliser == nullptr ||
            EqualiserProperty(*m_equaliser, name, set, word, &answer) != 0) {
            return -1;
        }
        if (!set) {
            Answer(value, answer);
        }
        return 0;
    }
    // The microphone's capture side, then its playback path (the side tone, "AA").
    const bool sideTone = name.rfind("AA", 0) == 0;
    const std::string base = sideTone ? name.substr(2) : name;
    const bool capture = !sideTone;
    if (name == "GetAAMaxVol") {
        // Get only. It answers "1" whenever the element has a playback volume.
        if (set || !m_mixer->HasPlayback()) {
            return -1;
        }
        Answer(value, "1");
        return 0;
    }
    // The property is a mute flag, the inverse of the switch. Writing 0 turns the switch on, so
    // sound passes, and a switch that is on reads back as "0".
    if (base == "MuteControl") {
        bool on = false;
        if (set) {
            return m_mixer->SetSwitch(capture, word == 0) ? 0 : -1;
        }
        if (!m_mixer->GetSwitch(capture, &on)) {
            return -1;
        }
        Answer(value, on ? "0" : "1");
        return 0;
    }
    if (base == "VolumeScalarControl" || base == "VolumeControl") {
        double fraction = 0;
        if (set) {
            // Only the level the user moves is written; the plain volume's default would be 0.
            return base == "VolumeScalarControl" && std::isfinite(level) &&
                           m_mixer->SetVolume(capture, double(level))
                       ? 0
                       : -1;
        }
        // Both volume names read back the same level, for example "0.2520".
        if (!m_mixer->GetVolume(capture, &fraction)) {
            return -1;
        }
        Answer(value, Level(fraction));
        return 0;
    }
    // Every other recording-side property fails, for both get and set.
    return -1;
}

}  // namespace q840::sdk
