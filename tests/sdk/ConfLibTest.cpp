// The headset's audio library as the program loads it from the program folder's SDK/: the
// stand-in built from sdk/, answering from its host (or from nobody), and what a missing or
// foreign library leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/profile/CVa6533Profiledata.h"
#include "core/session/ConfLib.h"
#include "core/session/HeadsetAudio.h"
#include "core/sim/DemoDevices.h"
#include "core/sim/SimState.h"
#include "core/sim/VirtualBus.h"
#include "tests/session/FakeHeadsetAudioView.h"
#include "tests/support/TempDir.h"

using namespace q840::session;

namespace {

TEST(ConfLibTest, TheStandInLoadsAnswersFromItsHostAndWithoutOneListsNothingAndRefusesAll) {
    // The stand-in's own host looks at the sound cards here: none is the headset.
    q840::test::TempDir cards;
    setenv("Q840_ASOUND_ROOT", cards.path().c_str(), 1);
    std::string why;
    const ConfLibApi api = LoadConfLib(ConfLibPath(Q840_TEST_BUILD_DIR "/"), &why);
    ASSERT_TRUE(api.Loaded()) << why;
    ASSERT_NE(api.setHost, nullptr);
    EXPECT_EQ(api.init(), 0);
    EXPECT_EQ(api.createDeviceList(), 0);

    // No host: no device, and a property call fails whichever way it goes.
    uint32_t count = 99;
    EXPECT_EQ(api.deviceCount(OS_CONF_LIST_PLAYBACK, &count), 0);
    EXPECT_EQ(count, 0u);
    OsConfAudioDevice device{7, 7, 7, 7};
    EXPECT_NE(api.deviceById(OS_CONF_LIST_PLAYBACK, 0, &device), 0);
    const OsConfChar name[] = {'M', 'u', 't', 'e', 'C', 'o', 'n', 't', 'r', 'o', 'l', 0};
    char buffer[OS_CONF_BUFFER_BYTES] = {};
    void* value = buffer;
    EXPECT_NE(api.property(device, name, &value, nullptr, OS_CONF_GET), 0);
    EXPECT_NE(api.property(device, name, &value, nullptr, OS_CONF_SET), 0);
    // The equaliser says why it is not there.
    ASSERT_NE(api.equaliserStatus, nullptr);
    EXPECT_EQ(QueryEqualiser(api, &why), EqualiserStatus::kNoHeadsetOutput);
    EXPECT_NE(why.find("sound card"), std::string::npos) << why;

    // A host answers: the record by value, the name, the buffers as handed over.
    struct Seen {
        OsConfAudioDevice device{};
        std::u16string name;
        int32_t parameter = 0;
        uint32_t direction = 9;
    } seen;
    static_assert(sizeof(OsConfAudioDevice) == 16);
    OsConfHost host{};
    host.context = &seen;
    host.deviceCount = [](void*, int list, uint32_t* n) {
        *n = list == OS_CONF_LIST_PLAYBACK ? 2 : 1;
        return 0;
    };
    host.deviceById = [](void*, int, int index, OsConfAudioDevice* d) {
        *d = OsConfAudioDevice{uint32_t(100 + index), 1, 0, 1};
        return 0;
    };
    host.property = [](void* context, OsConfAudioDevice d, const OsConfChar* n, void* v,
                       const void* p, uint32_t direction) {
        auto* s = static_cast<Seen*>(context);
        s->device = d;
        s->name.assign(reinterpret_cast<const char16_t*>(n));
        if (p != nullptr) {
            std::memcpy(&s->parameter, p, 4);
        }
        s->direction = direction;
        static_cast<OsConfChar*>(v)[0] = '1';
        static_cast<OsConfChar*>(v)[1] = 0;
        return 0;
    };
    api.setHost(&host);
    EXPECT_EQ(api.deviceCount(OS_CONF_LIST_PLAYBACK, &count), 0);
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(api.deviceById(OS_CONF_LIST_PLAYBACK, 1, &device), 0);
    EXPECT_EQ(device.id, 101u);
    int32_t channel = -1;
    void* parameter = &channel;
    EXPECT_EQ(api.property(device, name, &value, &parameter, OS_CONF_GET), 0);
    EXPECT_EQ(seen.device.id, 101u);
    EXPECT_EQ(seen.name, u"MuteControl");
    EXPECT_EQ(seen.parameter, -1);
    EXPECT_EQ(seen.direction, 0u);
    EXPECT_EQ(reinterpret_cast<const char16_t*>(buffer)[0], u'1');
    EXPECT_EQ(QueryEqualiser(api, &why), EqualiserStatus::kReady);
    api.setHost(nullptr);
}

TEST(ConfLibTest, AMissingLibraryOrOneWithoutTheFunctionsIsNotLoadedAndSaysWhy) {
    std::string why;
    EXPECT_FALSE(LoadConfLib("/nonexistent/SDK/libosConfLib.so", &why).Loaded());
    EXPECT_NE(why.find("could not be loaded"), std::string::npos) << why;
    // A library that is there but is not the audio library.
    EXPECT_FALSE(LoadConfLib("libm.so.6", &why).Loaded());
    EXPECT_NE(why.find("lacks a function"), std::string::npos) << why;
}

// The demo headset's audio function behind the stand-in: the program's start writes the
// defaults a new headset lacks, a type's ten bands arrive, the values survive in the state
// file, and an unplugged headset or one without its sound card lists no device.
TEST(ConfLibTest, TheSimulatedHeadsetAnswersThroughTheStandInAndKeepsItsValues) {
    std::string why;
    const ConfLibApi api = LoadConfLib(ConfLibPath(Q840_TEST_BUILD_DIR "/"), &why);
    ASSERT_TRUE(api.Loaded()) << why;
    auto bus = q840::sim::MakeDemoBus();
    q840::sim::VirtualHeadsetAudio& headset = bus->HeadsetAudio();
    api.setHost(headset.Host());

    q840::test::FakeHeadsetAudioView view;
    q840::profile::CVa6533Profiledata profile;
    HeadsetAudio audio(api, view, {});
    audio.Initialise();
    audio.LoadProfile(profile);
    audio.ReadAudioState();
    EXPECT_TRUE(audio.HasDevices());
    EXPECT_TRUE(audio.Can().microphone && audio.Can().equaliser && audio.Can().voiceEffect);
    EXPECT_EQ(audio.Settings(), (q840::profile::HeadsetSettings{0, 1, 0, 0, 1, 75, 0, 50}));
    std::string text;
    ASSERT_TRUE(headset.Value("EQ_Slider10", &text));  // a default the start wrote
    EXPECT_EQ(text, "0");

    headset.ClearCalls();
    audio.SelectEqType(2);
    std::vector<q840::sim::VirtualHeadsetAudio::Call> expected = {
        {"Enable_EQ_GFX", 1, true, "1", 0}};
    const int type2[10] = {7, 11, 6, -3, -11, -1, 6, 13, 6, 13};
    for (int i = 0; i < 10; ++i) {
        expected.push_back(
            {"EQ_Slider" + std::to_string(i + 1), 1, true, std::to_string(type2[i]), 0});
    }
    EXPECT_EQ(headset.Calls(), expected);
    view.micLevel = 57;
    audio.SetMicLevel();
    ASSERT_TRUE(headset.Value("VolumeScalarControl", &text));
    EXPECT_EQ(text, "0.57");

    // The state file keeps the headset's values.
    q840::test::TempDir dir;
    const std::string state = (dir / "state.json").string();
    ASSERT_TRUE(q840::sim::SaveState(*bus, state));
    auto again = q840::sim::MakeDemoBus();
    ASSERT_TRUE(q840::sim::LoadState(*again, state));
    ASSERT_TRUE(again->HeadsetAudio().Value("EQ_Slider5", &text));
    EXPECT_EQ(text, "-11");

    // Unplugged, or its sound card missing: no device is listed and nothing reaches it.
    for (const bool unplug : {true, false}) {
        if (unplug) {
            bus->Unplug(bus->Find(q840::sim::kHeadsetChannel));
        } else {
            bus->Plug(bus->Find(q840::sim::kHeadsetChannel));
            headset.SetBound(false);
        }
        HeadsetAudio later(api, view, {});
        later.Initialise();
        EXPECT_FALSE(later.HasDevices()) << (unplug ? "unplugged" : "unbound");
    }
    api.setHost(nullptr);
}

}  // namespace
