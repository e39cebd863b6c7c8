#pragma once

// The headset's microphone and side tone through the ALSA mixer of the headset's own sound card:
// the stand-in library's host on a real machine. Only the card whose USB id is the headset's is
// used, so nothing here ever changes the computer's own sound card.
//
// | property | ALSA |
// |---|---|
// | "MuteControl" | the microphone's capture switch (1: off) |
// | "VolumeScalarControl" | the microphone's capture volume, 0-1 |
// | "GetAAMaxVol" | succeeds where the microphone has a playback path (side tone) |
// | "AAMuteControl", "AAVolumeScalarControl" | that path's switch and volume |
// | "VolumeControl", "AAVolumeControl" | read as the levels above; never written (the program only
//   writes their defaults, which would silence the microphone) |
// | "GetSupportFeature" | seven zeros: no voice effect to read |
// | "Enable_EQ_GFX", "EQ_Slider1" … "EQ_Slider10" (playback) | the equaliser (Equaliser.h), where
//   there is one and it can work; else they fail |
// | everything else (voice effects, echo, noise cancelling, surround) | fails, get and set: the
//   vendor's processing has no counterpart here |
//
// Some headsets apply the side tone only while the microphone is being recorded.

#include <cstdint>
#include <memory>
#include <string>

#include "sdk/Equaliser.h"
#include "sdk/osConfLib.h"

namespace q840::sdk {

// The few mixer operations used, on one card's microphone element.
class IMixer {
public:
    virtual ~IMixer() = default;
    // Opens card N's mixer and finds its microphone element; false where it has none.
    virtual bool Open(int card) = 0;
    virtual bool HasCapture() = 0;
    virtual bool HasPlayback() = 0;
    // Switches: true = on (sound passes). Volumes: 0-1 of the element's range.
    virtual bool GetSwitch(bool capture, bool* on) = 0;
    virtual bool SetSwitch(bool capture, bool on) = 0;
    virtual bool GetVolume(bool capture, double* fraction) = 0;
    virtual bool SetVolume(bool capture, double fraction) = 0;
};

std::unique_ptr<IMixer> MakeAlsaMixer();

// The headset's card number from the sound cards' USB ids (`asoundRoot` is /proc/asound;
// cardN/usbid holds "0c76:1630"); -1 when none is the headset.
int FindHeadsetCard(const std::string& asoundRoot, uint16_t vendor, uint16_t product);

class AlsaHeadset {
public:
    // `equaliser` may be null: the equaliser's properties then fail.
    AlsaHeadset(std::unique_ptr<IMixer> mixer, std::string asoundRoot,
                std::unique_ptr<IEqualiser> equaliser = nullptr);

    // Looks for the headset's card again (at every device list the program makes), and for
    // its output in PipeWire when the card is there.
    void Refresh();
    bool Present() const { return m_card >= 0; }

    int DeviceCount(int list, uint32_t* count);
    int DeviceById(int list, int index, OsConfAudioDevice* device);
    int Property(OsConfAudioDevice device, const OsConfChar* name, void* value,
                 const void* parameter, uint32_t direction);

    // The equaliser, or null.
    IEqualiser* Equaliser() const { return m_equaliser.get(); }

    // The host the library hands its calls to.
    const OsConfHost* Host() const { return &m_host; }

private:
    std::unique_ptr<IMixer> m_mixer;
    std::string m_asoundRoot;
    std::unique_ptr<IEqualiser> m_equaliser;
    int m_card = -1;
    OsConfHost m_host{};
};

}  // namespace q840::sdk
