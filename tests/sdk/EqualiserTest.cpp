// The headset's equaliser without PipeWire: what the filter chain is made of, which sink is the
// headset's, and the equaliser's properties as the program reaches them through the stand-in's
// ALSA host (a fake equaliser behind it). Where PipeWire cannot be reached, every equaliser
// property fails and the program knows why.
#include "sdk/Equaliser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/profile/CVa6533Profiledata.h"
#include "core/session/HeadsetAudio.h"
#include "sdk/AlsaHeadset.h"
#include "sdk/PipeWireEqualiser.h"
#include "tests/sdk/StandInHost.h"
#include "tests/session/FakeHeadsetAudioView.h"
#include "tests/support/TempDir.h"

using namespace q840;

namespace {

TEST(EqualiserTest, TheChainHasTenBandsAtTheirCentresInARowAndPlaysOnlyToTheHeadset) {
    sdk::Gains gains = {35, -99, 3, 0, 0, 0, 0, 0, 0, -4};
    const std::string args = sdk::FilterChainArgs("alsa_output.usb-0c76_1630\"x", gains);
    // Each band a peaking filter at its centre, with its gain held within -20..20 dB.
    for (const char* want :
         {"name = band1 label = bq_peaking control = { Freq = 31.0 Q = 1.41 Gain = 20.0 }",
          "name = band2 label = bq_peaking control = { Freq = 62.0 Q = 1.41 Gain = -20.0 }",
          "name = band3 label = bq_peaking control = { Freq = 125.0 Q = 1.41 Gain = 3.0 }",
          "name = band6 label = bq_peaking control = { Freq = 1000.0 Q = 1.41 Gain = 0.0 }",
          "name = band10 label = bq_peaking control = { Freq = 16000.0 Q = 1.41 Gain = -4.0 }",
          // One after the other, sound in at the first and out of the last.
          "{ output = \"band1:Out\" input = \"band2:In\" }",
          "{ output = \"band9:Out\" input = \"band10:In\" }", "inputs = [ \"band1:In\" ]",
          "outputs = [ \"band10:Out\" ]",
          // A sink in front of the headset; its output only ever plays to the headset's sink
          // (the name quoted as it is), never moved to the computer's own output.
          "node.name = \"q840_headset_equaliser\"", "media.class = Audio/Sink",
          "target.object = \"alsa_output.usb-0c76_1630\\\"x\"", "node.dont-reconnect = true"}) {
        EXPECT_NE(args.find(want), std::string::npos) << want << "\nin\n" << args;
    }
    EXPECT_EQ(args.find("band11"), std::string::npos);
    EXPECT_EQ(sdk::GainControl(0), "band1:Gain");
    EXPECT_EQ(sdk::GainControl(9), "band10:Gain");

    // The headset's sink: by its USB ids, its device's, or its ALSA card; nothing else.
    const sdk::Properties headset = {{"media.class", "Audio/Sink"},
                                     {"node.name", "alsa_output.usb-headset"},
                                     {"device.vendor.id", "0x0c76"},
                                     {"device.product.id", "0x1630"}};
    EXPECT_TRUE(sdk::IsHeadsetSink(headset, nullptr, -1));
    sdk::Properties microphone = headset;
    microphone["media.class"] = "Audio/Source";
    EXPECT_FALSE(sdk::IsHeadsetSink(microphone, nullptr, -1));
    const sdk::Properties computer = {
        {"media.class", "Audio/Sink"},  {"node.name", "alsa_output.pci-0000_00_1f.3.analog-stereo"},
        {"api.alsa.pcm.card", "0"},     {"api.alsa.path", "front:0"},
        {"device.vendor.id", "0x8086"}, {"device.product.id", "0x1630"}};
    EXPECT_FALSE(sdk::IsHeadsetSink(computer, nullptr, 2));
    const sdk::Properties byDevice = {{"media.class", "Audio/Sink"}, {"device.id", "40"}};
    const sdk::Properties device = {{"device.vendor.id", "0C76"}, {"device.product.id", "1630"}};
    EXPECT_TRUE(sdk::IsHeadsetSink(byDevice, &device, -1));
    const sdk::Properties card2 = {{"media.class", "Audio/Sink"}, {"api.alsa.path", "front:2"}};
    EXPECT_TRUE(sdk::IsHeadsetSink(card2, nullptr, 2));
    EXPECT_FALSE(sdk::IsHeadsetSink(card2, nullptr, 1));
    EXPECT_FALSE(sdk::IsHeadsetSink(card2, nullptr, -1));
    sdk::Properties ours = headset;
    ours["node.name"] = sdk::kEqualiserSinkName;
    EXPECT_FALSE(sdk::IsHeadsetSink(ours, nullptr, -1));

    EXPECT_EQ(sdk::MetadataName("{ \"name\": \"q840_headset_equaliser\" }"),
              "q840_headset_equaliser");
    EXPECT_EQ(sdk::MetadataName(""), "");
}

class FakeEqualiser : public sdk::IEqualiser {
public:
    sdk::EqualiserState state = sdk::EqualiserState::kReady;
    int refreshedCard = -1;
    bool enabled = false;
    sdk::Gains gains{};

    void Refresh(int card) override { refreshedCard = card; }
    sdk::EqualiserState State(std::string* why) override {
        if (why != nullptr) {
            *why = state == sdk::EqualiserState::kReady ? "" : "needs PipeWire";
        }
        return state;
    }
    bool SetEnabled(bool on) override {
        enabled = on;
        return true;
    }
    bool Enabled() const override { return enabled; }
    bool SetGain(int band, int32_t db) override {
        gains[size_t(band)] = sdk::ClampGain(db);
        return true;
    }
    int32_t Gain(int band) const override { return gains[size_t(band)]; }
};

std::unique_ptr<sdk::AlsaHeadset> HeadsetOnCard2(const test::TempDir& dir,
                                                 std::unique_ptr<sdk::IEqualiser> eq) {
    std::filesystem::create_directories(dir / "card2");
    std::ofstream(dir / "card2" / "usbid") << "0c76:1630\n";
    return std::make_unique<sdk::AlsaHeadset>(std::make_unique<test::PlainMixer>(),
                                              dir.path().string(), std::move(eq));
}

// The program's own calls reach the equaliser: an equaliser type turns it on with its ten
// bands, a slider sets its band, a get answers what was set; names beside the ten bands and
// every call while it cannot work fail.
TEST(EqualiserTest, TheProgramsEqualiserCallsReachTheChainAndFailWhileItCannotWork) {
    test::TempDir dir;
    auto owned = std::make_unique<FakeEqualiser>();
    FakeEqualiser& eq = *owned;
    auto alsa = HeadsetOnCard2(dir, std::move(owned));
    test::FakeHeadsetAudioView view;
    profile::CVa6533Profiledata profile;
    session::HeadsetAudio audio(test::ApiOver(*alsa), view, {});
    audio.Initialise();
    audio.LoadProfile(profile);
    EXPECT_EQ(eq.refreshedCard, 2);
    EXPECT_TRUE(audio.Can().equaliser);
    // The start found the equaliser's values readable and wrote no default over them.
    EXPECT_FALSE(eq.enabled);

    audio.SelectEqType(12);
    EXPECT_TRUE(eq.enabled);
    EXPECT_EQ(eq.gains, (sdk::Gains{2, 1, -2, -4, -8, 4, 12, 16, 18, 15}));
    view.bands[5] = 25;  // beyond the range: held at +20
    audio.SetEqBand(5);
    EXPECT_EQ(eq.gains[5], 20);

    const auto call = [&](const std::u16string& name, uint32_t direction, int32_t set,
                          std::u16string* got) {
        char buffer[OS_CONF_BUFFER_BYTES] = {};
        std::memcpy(buffer, &set, sizeof set);
        const OsConfAudioDevice playback{2, 1, 0, 1};
        const int result =
            alsa->Property(playback, reinterpret_cast<const OsConfChar*>(name.c_str()), buffer,
                           nullptr, direction);
        if (got != nullptr) {
            *got = reinterpret_cast<const char16_t*>(buffer);
        }
        return result;
    };
    std::u16string text;
    EXPECT_EQ(call(u"EQ_Slider7", OS_CONF_GET, 0, &text), 0);
    EXPECT_EQ(text, u"12");
    EXPECT_EQ(call(u"Enable_EQ_GFX", OS_CONF_GET, 0, &text), 0);
    EXPECT_EQ(text, u"1");
    EXPECT_NE(call(u"EQ_Slider11", OS_CONF_SET, 3, nullptr), 0);
    EXPECT_NE(call(u"EQ_Slider0", OS_CONF_GET, 0, &text), 0);
    EXPECT_NE(call(u"Enable_EQ_GFX", OS_CONF_SET, 7, nullptr), 0);
    EXPECT_EQ(call(u"Enable_EQ_GFX", OS_CONF_SET, 0, nullptr), 0);
    EXPECT_FALSE(eq.enabled);

    // PipeWire gone: get and set fail, and a new page knows the equaliser is not there.
    eq.state = sdk::EqualiserState::kNeedsPipeWire;
    EXPECT_NE(call(u"EQ_Slider1", OS_CONF_GET, 0, &text), 0);
    EXPECT_NE(call(u"EQ_Slider1", OS_CONF_SET, 4, nullptr), 0);
    EXPECT_NE(call(u"Enable_EQ_GFX", OS_CONF_SET, 1, nullptr), 0);
    EXPECT_FALSE(eq.enabled);
    EXPECT_EQ(eq.gains[0], 2);
    session::HeadsetAudio later(test::ApiOver(*alsa), view, {});
    later.Initialise();
    EXPECT_TRUE(later.HasDevices());
    EXPECT_FALSE(later.Can().equaliser);
}

// The real equaliser where no PipeWire server runs, or where its library is missing: it says
// it needs PipeWire, and the program's equaliser fails rather than pretends.
TEST(EqualiserTest, WithoutAPipeWireServerOrItsLibraryTheEqualiserSaysItNeedsPipeWire) {
    test::TempDir runtime;
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    setenv("PIPEWIRE_RUNTIME_DIR", runtime.path().c_str(), 1);
    unsetenv("PIPEWIRE_REMOTE");
    for (const char* library : {"libpipewire-0.3.so.0", "libq840-no-such-pipewire.so"}) {
        test::TempDir dir;
        auto alsa = HeadsetOnCard2(dir, sdk::MakePipeWireEqualiser(library));
        test::FakeHeadsetAudioView view;
        session::HeadsetAudio audio(test::ApiOver(*alsa), view, {});
        audio.Initialise();
        EXPECT_TRUE(audio.HasDevices());
        EXPECT_FALSE(audio.Can().equaliser) << library;
        std::string why;
        EXPECT_EQ(alsa->Equaliser()->State(&why), sdk::EqualiserState::kNeedsPipeWire);
        EXPECT_EQ(why.rfind("needs PipeWire", 0), 0u) << why;
        EXPECT_FALSE(alsa->Equaliser()->SetEnabled(true));
    }
}

}  // namespace
