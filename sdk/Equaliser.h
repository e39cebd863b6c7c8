#pragma once

// The headset's equaliser on Linux: ten peaking filters in front of the headset's output, as a
// PipeWire filter chain (a virtual sink whose output plays to the headset's sink). This header
// is the part that needs no PipeWire: the bands, what the chain is made of, which sink is the
// headset's, and the answers to the equaliser's properties; PipeWireEqualiser.h runs it.
//
// | property | get | set |
// |---|---|---|
// | "Enable_EQ_GFX" | 1 while the chain is there | 1 makes the chain, 0 removes it |
// | "EQ_Slider1" … "EQ_Slider10" | the gain last set (dB) | the gain of band 1 … 10, live |
//
// Both fail, get and set, while the equaliser cannot work (no PipeWire, or PipeWire does not
// list the headset's sink), so the program knows the equaliser is not there.

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace q840::sdk {

constexpr int kEqualiserBands = 10;
// The bands' centres (Hz), band 1 first.
constexpr std::array<double, kEqualiserBands> kBandHz = {31,   62,   125,  250,  500,
                                                         1000, 2000, 4000, 8000, 16000};
// A band's width: about an octave.
constexpr double kBandQ = 1.41;
// The gains a band takes (dB); values beyond are held at the limit.
constexpr int kMinGainDb = -20;
constexpr int kMaxGainDb = 20;

// The virtual sink's node name and the name of the stream that plays it to the headset.
constexpr const char* kEqualiserSinkName = "q840_headset_equaliser";
constexpr const char* kEqualiserOutputName = "q840_headset_equaliser.output";

using Gains = std::array<int32_t, kEqualiserBands>;
using Properties = std::map<std::string, std::string>;

int32_t ClampGain(int32_t db);

// The filter chain module's arguments (SPA JSON): ten bands in a row, stereo, the virtual sink
// named kEqualiserSinkName and its output playing to the node named `headsetSink` only (it is
// not moved to another output when the headset goes).
std::string FilterChainArgs(const std::string& headsetSink, const Gains& gains);
// The control a band's gain is set through (band 0 … 9): "band1:Gain" … "band10:Gain".
std::string GainControl(int band);

// Whether a PipeWire node is the headset's sink: an audio sink that carries the headset's USB
// ids, or whose device does, or that is a PCM of the headset's ALSA card (`alsaCard`, -1 when
// unknown). Nothing else, so the computer's own sound card is never chosen.
bool IsHeadsetSink(const Properties& node, const Properties* device, int alsaCard);

// The node name in a default sink's metadata value ({ "name": "..." }); empty without one.
std::string MetadataName(const std::string& json);

// Why the equaliser cannot work, for the editors.
enum class EqualiserState { kReady, kNeedsPipeWire, kNoHeadsetOutput };

// What the stand-in's host asks of the equaliser. Every call returns promptly.
class IEqualiser {
public:
    virtual ~IEqualiser() = default;
    // Looks for PipeWire and the headset's sink again; `alsaCard` is the headset's card.
    virtual void Refresh(int alsaCard) = 0;
    virtual EqualiserState State(std::string* why) = 0;
    // Makes (true) or removes (false) the chain.
    virtual bool SetEnabled(bool on) = 0;
    virtual bool Enabled() const = 0;
    virtual bool SetGain(int band, int32_t db) = 0;
    virtual int32_t Gain(int band) const = 0;
};

// The answer to one equaliser property through `eq`: 0 and the value as text in `answer` for a
// get, 0 for a set that was done; -1 for a name that is not the equaliser's or while it cannot
// work.
int EqualiserProperty(IEqualiser& eq, const std::string& name, bool set, int32_t value,
                      std::string* answer);

}  // namespace q840::sdk
