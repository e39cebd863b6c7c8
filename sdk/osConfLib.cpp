// The stand-in for the headset's audio configuration library. On Linux there is no vendor
// library: this one answers the program's calls from a host that knows the headset. The device
// simulator is the host in tests and demos (`Q840ConfLibSetHost`); otherwise the ALSA mixer of
// the headset's own sound card is (AlsaHeadset.h), looked for again at every device list, with the
// equaliser as a PipeWire filter chain in front of the headset's output (PipeWireEqualiser.h).
// Without the headset's card it lists no device, so the program chooses none and the headset's
// audio controls say they are not available. A property call the host cannot serve fails, get and
// set alike (a set never succeeds where the value could not be read).

#include "sdk/osConfLib.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "sdk/AlsaHeadset.h"
#include "sdk/PipeWireEqualiser.h"

namespace {

std::atomic<const OsConfHost*> g_host{nullptr};

// The sound cards' folder: /proc/asound, or Q840_ASOUND_ROOT (tests point it at a tree of their
// own, so that a developer's real headset is never touched).
q840::sdk::AlsaHeadset& Alsa() {
    static q840::sdk::AlsaHeadset alsa(
        q840::sdk::MakeAlsaMixer(),
        [] {
            const char* root = std::getenv("Q840_ASOUND_ROOT");
            return std::string(root != nullptr ? root : "/proc/asound");
        }(),
        q840::sdk::MakePipeWireEqualiser());
    return alsa;
}

const OsConfHost* Host() {
    const OsConfHost* host = g_host.load();
    return host != nullptr ? host : Alsa().Host();
}

}  // namespace

extern "C" {

int ConfLibInit(void) {
    return 0;
}

int CreateDeviceList(void) {
    if (g_host.load() == nullptr) {
        Alsa().Refresh();
    }
    return 0;
}

int GetDeviceCount(int list, uint32_t* count) {
    if (count == nullptr) {
        return -1;
    }
    *count = 0;
    const OsConfHost* host = Host();
    return host->deviceCount != nullptr ? host->deviceCount(host->context, list, count) : 0;
}

int GetDeviceById(int list, int index, OsConfAudioDevice* device) {
    if (device == nullptr) {
        return -1;
    }
    *device = OsConfAudioDevice{};
    const OsConfHost* host = Host();
    return host->deviceById != nullptr ? host->deviceById(host->context, list, index, device) : -1;
}

int PropertyControl(OsConfAudioDevice device, const OsConfChar* name, void** value,
                    void** parameter, uint32_t direction) {
    const OsConfHost* host = Host();
    if (host->property == nullptr || name == nullptr || value == nullptr || *value == nullptr ||
        direction > OS_CONF_SET) {
        return -1;
    }
    return host->property(host->context, device, name, *value,
                          parameter != nullptr ? *parameter : nullptr, direction);
}

// Resolved by the program and never called: they answer "not done".
int RegisterCallbackFunction(void) {
    return -1;
}
int ConfLibUnInit(void) {
    return 0;
}
int ShowAsioPanel(void) {
    return -1;
}
int PlayTestSound(void) {
    return -1;
}
int StopTestSound(void) {
    return -1;
}
int CloseTestSound(void) {
    return -1;
}

void Q840ConfLibSetHost(const OsConfHost* host) {
    g_host.store(host);
}

int Q840ConfLibEqualiserStatus(char* why, uint32_t size) {
    std::string text;
    int status = Q840_EQ_READY;
    if (g_host.load() == nullptr && !Alsa().Present()) {
        status = Q840_EQ_NO_HEADSET_OUTPUT;
        text = "the headset's sound card is not there";
    } else if (g_host.load() == nullptr) {
        switch (Alsa().Equaliser()->State(&text)) {
            case q840::sdk::EqualiserState::kReady:
                break;
            case q840::sdk::EqualiserState::kNeedsPipeWire:
                status = Q840_EQ_NEEDS_PIPEWIRE;
                break;
            case q840::sdk::EqualiserState::kNoHeadsetOutput:
                status = Q840_EQ_NO_HEADSET_OUTPUT;
                break;
        }
    }
    if (why != nullptr && size > 0) {
        const size_t n = std::min<size_t>(text.size(), size - 1);
        std::memcpy(why, text.data(), n);
        why[n] = '\0';
    }
    return status;
}

}  // extern "C"
