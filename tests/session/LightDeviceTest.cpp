// The model of the mouse pad and the headset against the simulated devices: the settings block goes
// back where it was read with the effect and speed translated and every byte the program does
// not interpret as it was; the headset's battery record and its LED frames on the wire.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/hid/HidBackend.h"
#include "core/session/LightDevice.h"
#include "core/sim/DemoDevices.h"
#include "core/sim/VirtualBus.h"

namespace q840::session {
namespace {

constexpr const char* kPadCommand = "sim:vid_320f&pid_1004&mi_01&col04";
constexpr const char* kHeadsetCommand = "sim:vid_0c76&pid_1630&mi_03";

struct NoEvents : IDeviceEventSink {
    void OnSettingsChangedEvent() override {}
    void OnKeyPressEvent() override {}
    void OnDeviceEvent(int) override {}
};

class LightDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus = sim::MakeDemoBus();
        hid::SetHidBackend(bus);
    }
    void TearDown() override { hid::SetHidBackend(nullptr); }

    void Open(DeviceSession& s, const char* path) {
        auto& p = s.CommandProtocol();
        protocol::CDeviceProtocol::Timing quick;
        quick.pauseMs = 0;
        quick.primaryTimeoutMs = 500;
        p.SetTiming(quick);
        ASSERT_TRUE(p.PrimaryChannel().Open(path, true, true, true, false));
        p.SetChannel(1);
        p.SetOpen(true);
    }

    std::shared_ptr<sim::VirtualBus> bus;
    NoEvents sink;
};

// The pad's settings area with the current profile `index` and a block there whose bytes are
// all distinct, with the effect code and speed byte given.
std::vector<uint8_t> PadArea(uint8_t index, uint8_t effectCode, uint8_t speedByte) {
    std::vector<uint8_t> area(sim::VirtualPeripheral::kSettingsSize, 0);
    area[0] = index;
    const size_t base = size_t(index) * 25;
    area[base] = index;  // a block's byte 0 is its profile's number
    for (size_t i = 1; i < 45; ++i) {
        area[base + i] = uint8_t(0x40 + i);
    }
    area[base + 1] = effectCode;
    area[base + 3] = speedByte;
    return area;
}

TEST_F(LightDeviceTest, PadBlockGoesBackWhereItWasReadWithOnlyTheLightingChanged) {
    const std::vector<int> codes = {0, 2, 5};
    struct Case {
        uint8_t index;
        uint8_t deviceEffect;   // on the device
        uint8_t pageEffect;     // in the kept block
        uint8_t writtenEffect;  // back on the device after a write of the same position
    };
    const Case cases[] = {
        {2, 5, 2, 5},  // a code in the list: its position, and back to the code
        {2, 7, 7, 7},  // a code the list lacks stays as read, both ways
        {0, 2, 1, 2},  // profile 0: address 0, whose byte 0 is the index itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "index " << int(c.index) << " effect " << int(c.deviceEffect));
        const auto before = PadArea(c.index, c.deviceEffect, 1);
        bus->MousePad()->SetSettings(before);
        DeviceSession s(sink);
        Open(s, kPadCommand);
        LightDevice pad(s, 3);
        ASSERT_EQ(protocol::kResultOk, pad.ReadSettings(codes));
        const auto kept = pad.SettingsCopy();
        EXPECT_EQ(c.index, kept[0]);
        EXPECT_EQ(c.pageEffect, kept[1]);
        EXPECT_EQ(3, kept[3]) << "speed = 4 - byte";

        // The user changes the colour and the speed: only bytes 1-3 and 5-8 are the page's.
        profile::LightSetting light = pad.LightOfBlock();
        EXPECT_EQ(c.pageEffect, light.effect);
        light.speed = 4;
        light.red = 1;
        light.green = 2;
        light.blue = 3;
        pad.PutLight(light);
        ASSERT_EQ(protocol::kResultOk, pad.WriteSettings(codes));

        const auto after = bus->MousePad()->Settings();
        const size_t base = size_t(c.index) * 25;
        EXPECT_EQ(c.writtenEffect, after[base + 1]);
        EXPECT_EQ(0, after[base + 3]) << "speed 4 goes as 0";
        EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}),
                  std::vector<uint8_t>(after.begin() + base + 6, after.begin() + base + 9));
        EXPECT_EQ(before[base + 4], after[base + 4]);
        EXPECT_EQ(before[base + 2], after[base + 2]);
        EXPECT_EQ(before[base + 5], after[base + 5]);
        for (size_t i = 9; i < 21; ++i) {
            EXPECT_EQ(before[base + i], after[base + i]) << "byte " << i;
        }
        // Nothing beyond the 21 bytes, and nothing where profile x 64 would have put it.
        for (size_t i = 21; i < 45; ++i) {
            EXPECT_EQ(before[base + i], after[base + i]) << "byte " << i;
        }
        if (c.index != 0) {
            EXPECT_EQ(before[c.index * 64 + 1], after[c.index * 64 + 1]);
            EXPECT_EQ(c.index, after[0]) << "the current profile stays";
        }
    }
}

TEST_F(LightDeviceTest, AReadThatFailsKeepsTheBlockSoAWriteDoesNotWipeTheDevice) {
    const auto area = PadArea(1, 2, 2);
    bus->MousePad()->SetSettings(area);
    DeviceSession s(sink);
    Open(s, kPadCommand);
    LightDevice pad(s, 3);
    EXPECT_FALSE(pad.HasBlock());
    ASSERT_EQ(protocol::kResultOk, pad.ReadSettings({}));
    const auto kept = pad.SettingsCopy();

    bus->Find(sim::kPadChannel)->InjectStatus(0xFF, 1);
    EXPECT_NE(protocol::kResultOk, pad.ReadSettings({}));
    EXPECT_EQ(kept, pad.SettingsCopy());
    ASSERT_EQ(protocol::kResultOk, pad.WriteSettings({}));
    EXPECT_EQ(area, bus->MousePad()->Settings()) << "the same block back, byte for byte";

    // A pad pulled out: the write says so.
    bus->Find(sim::kPadChannel)->InjectNoReply(-1);
    EXPECT_NE(protocol::kResultOk, pad.WriteSettings({}));
}

TEST_F(LightDeviceTest, HeadsetBatteryRecordNamesTheChannel) {
    bus->Headset()->SetBattery(64, false);
    DeviceSession s(sink);
    LightDevice headset(s, 7);
    HeadsetPowerRecord record{};
    EXPECT_NE(protocol::kResultOk, headset.ReadBattery(record)) << "nothing while closed";
    Open(s, kHeadsetCommand);
    ASSERT_EQ(protocol::kResultOk, headset.ReadBattery(record));
    EXPECT_EQ(64, record[0]);
    EXPECT_EQ(0, record[3]) << "the primary channel";
    EXPECT_EQ(64, headset.BatteryPercent());
}

LightDevice::LedBytes AllLeds(uint8_t r, uint8_t g, uint8_t b, uint8_t level) {
    LightDevice::LedBytes leds{};
    for (size_t led = 0; led < protocol::kHeadsetLeds; ++led) {
        leds[led * 4 + 0] = r;
        leds[led * 4 + 1] = g;
        leds[led * 4 + 2] = b;
        leds[led * 4 + 3] = level;
    }
    return leds;
}

TEST_F(LightDeviceTest, HeadsetFrameIsTwelveReportsInOrderAndOnlyWhenItChanged) {
    DeviceSession s(sink);
    Open(s, kHeadsetCommand);
    LightDevice headset(s, 7);
    auto leds = AllLeds(255, 128, 0, 255);
    leds[12 * 4 + 2] = 200;  // LED 12's blue
    ASSERT_EQ(12, headset.SendLedFrame(leds));
    const auto reports = bus->Headset()->LedReports();
    ASSERT_EQ(12u, reports.size());
    const uint8_t parts[12] = {0xAA, 0xAD, 0xAA, 0xAD, 0xAB, 0xAE,
                               0xAB, 0xAE, 0xAC, 0xAF, 0xAC, 0xAF};
    const uint8_t zones[12] = {0x22, 0x22, 0x44, 0x44, 0x22, 0x22,
                               0x44, 0x44, 0x22, 0x22, 0x44, 0x44};
    for (size_t i = 0; i < 12; ++i) {
        ASSERT_EQ(17u, reports[i].size());
        EXPECT_EQ(0xFF, reports[i][0]);
        EXPECT_EQ(zones[i], reports[i][1]) << i;
        EXPECT_EQ(parts[i], reports[i][2]) << i;
    }
    EXPECT_EQ(247, reports[0][4]) << "255 x 255 / 256 is capped at 247";
    EXPECT_EQ(127, reports[4][4]) << "128 x 255 / 256";
    EXPECT_EQ(0, reports[8][4]);
    EXPECT_EQ(199, reports[9][9]) << "LED 12 is the sixth of the second part";
    EXPECT_EQ(0, reports[9][10]);

    // The same colours again: nothing on the wire.
    EXPECT_EQ(0, headset.SendLedFrame(leds));
    EXPECT_EQ(12u, bus->Headset()->LedReports().size());
    EXPECT_EQ(1u, headset.FramesSkipped());
}

TEST_F(LightDeviceTest, AReportThatFailsIsNotRepeatedAndTheNextFrameRepairs) {
    DeviceSession s(sink);
    Open(s, kHeadsetCommand);
    LightDevice headset(s, 7);
    bus->Find(sim::kHeadsetChannel)->InjectOutputReportFailures(1);
    const auto leds = AllLeds(10, 20, 30, 255);
    EXPECT_EQ(11, headset.SendLedFrame(leds));
    EXPECT_EQ(11u, bus->Headset()->LedReports().size()) << "the failed one was not sent again";
    EXPECT_EQ(1u, headset.ReportsFailed());
    // The headset may show the frame without one part: the next pass sends it whole, once.
    EXPECT_EQ(12, headset.SendLedFrame(leds));
    EXPECT_EQ(0, headset.SendLedFrame(leds));
    EXPECT_EQ(23u, bus->Headset()->LedReports().size());

    // A headset that takes nothing: twelve tries per frame, no more.
    bus->Find(sim::kHeadsetChannel)->InjectOutputReportFailures(-1);
    EXPECT_EQ(0, headset.SendLedFrame(AllLeds(1, 1, 1, 255)));
    EXPECT_EQ(13u, headset.ReportsFailed());
}

TEST_F(LightDeviceTest, AFrameWhileThePreviousIsStillGoingIsDropped) {
    DeviceSession s(sink);
    Open(s, kHeadsetCommand);
    LightDevice headset(s, 7);
    bus->Find(sim::kHeadsetChannel)->SetOutputReportLatency(20);  // 240 ms a frame
    std::thread slow([&] { headset.SendLedFrame(AllLeds(255, 0, 0, 255)); });
    // Wait until the slow frame is on its way (its first report is through after 20 ms).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (bus->Headset()->LedReports().empty() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(0, headset.SendLedFrame(AllLeds(0, 255, 0, 255)));
    EXPECT_EQ(1u, headset.FramesDropped());
    slow.join();
    EXPECT_EQ(12u, bus->Headset()->LedReports().size());
    EXPECT_EQ(1u, headset.FramesSent());
}

}  // namespace
}  // namespace q840::session
