/*
 * Stands in for the page's audio editors: each Set call from HeadsetAudio writes a public field
 * and the matching Get call reads it back. A test can preset a field, drive the session and then
 * check what was left. The presets vector plays the list of custom equaliser names.
 */
#pragma once

// The headset's audio editors as a test holds them: each control's value in a member, set and
// read as the page's editors do.

#include <string>
#include <vector>

#include "core/session/HeadsetAudio.h"

namespace q840::test {

struct FakeHeadsetAudioView : session::IHeadsetAudioView {
    int eqType = -1;
    bool customEnabled = false;
    // Ten equaliser bands; SetEqBand and GetEqBand take an index from 0 to 9.
    int bands[10] = {};
    bool micOn = false, monitorOn = false;
    int micLevel = 0, monitorLevel = 0;
    std::wstring nameField;
    std::vector<std::wstring> presets;
    // Starts at -1, which the tests read as no preset selected.
    int selection = -1;
    bool effectArea = false, effectOn = false;
    int effect = 0;

    void SetEqType(int t) override { eqType = t; }
    void SetCustomEqEnabled(bool e) override { customEnabled = e; }
    void SetEqBand(int i, int v) override { bands[i] = v; }
    int GetEqBand(int i) override { return bands[i]; }
    void SetMicOn(bool on) override { micOn = on; }
    void SetMonitorOn(bool on) override { monitorOn = on; }
    void SetMicLevel(int v) override { micLevel = v; }
    int GetMicLevel() override { return micLevel; }
    void SetMonitorLevel(int v) override { monitorLevel = v; }
    int GetMonitorLevel() override { return monitorLevel; }
    std::wstring GetCustomEqName() override { return nameField; }
    void AddCustomEq(const std::wstring& name) override { presets.push_back(name); }
    int GetCustomEqSelection() override { return selection; }
    int GetCustomEqCount() override { return int(presets.size()); }
    // Selecting a preset also clears the typed name, so a later SaveCustomEq with an empty name
    // overwrites the selected preset.
    void SelectCustomEq(int k) override {
        selection = k;
        nameField.clear();
    }
    // k must lie within presets; later names move up one place.
    void RemoveCustomEqAt(int k) override { presets.erase(presets.begin() + k); }
    void RemoveAllCustomEq() override { presets.clear(); }
    std::wstring GetCustomEqNameAt(int k) override { return presets[size_t(k)]; }
    void SetVoiceEffectArea(bool e) override { effectArea = e; }
    void SetVoiceEffectOn(bool on) override { effectOn = on; }
    bool IsVoiceEffectOn() override { return effectOn; }
    void SetVoiceEffect(int n) override { effect = n; }
};

}  // namespace q840::test
