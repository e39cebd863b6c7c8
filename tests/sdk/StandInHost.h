#pragma once

// The stand-in's ALSA host as the program reaches it, for the tests of the stand-in's hosts: the
// library's five functions over one AlsaHeadset, and a mixer whose microphone always answers.

#include "core/session/ConfLib.h"
#include "sdk/AlsaHeadset.h"

namespace q840::test {

// The five functions the program calls, answered by `alsa` (one at a time).
inline session::ConfLibApi ApiOver(sdk::AlsaHeadset& alsa) {
    static sdk::AlsaHeadset* s_alsa = nullptr;
    s_alsa = &alsa;
    session::ConfLibApi api;
    api.init = [] { return 0; };
    api.createDeviceList = [] {
        s_alsa->Refresh();
        return 0;
    };
    api.deviceCount = [](int list, uint32_t* count) { return s_alsa->DeviceCount(list, count); };
    api.deviceById = [](int list, int index, OsConfAudioDevice* device) {
        return s_alsa->DeviceById(list, index, device);
    };
    api.property = [](OsConfAudioDevice device, const OsConfChar* name, void** value,
                      void** parameter, uint32_t direction) {
        return s_alsa->Property(device, name, *value, parameter ? *parameter : nullptr, direction);
    };
    return api;
}

// A microphone at half level, switched on, without a side tone.
class PlainMixer : public sdk::IMixer {
public:
    bool Open(int) override { return true; }
    bool HasCapture() override { return true; }
    bool HasPlayback() override { return false; }
    bool GetSwitch(bool, bool* on) override {
        *on = true;
        return true;
    }
    bool SetSwitch(bool, bool) override { return true; }
    bool GetVolume(bool, double* v) override {
        *v = 0.5;
        return true;
    }
    bool SetVolume(bool, double) override { return true; }
};

}  // namespace q840::test
