// The mouse pad and headset pages against the simulated devices: the pad's event listener, the
// headset's LED frames from the preview (only while the program has the lighting, only when the
// colours changed) and the window thread kept free while a slow headset takes them.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "controls/CDeviceKeyButtonUI.h"
#include "core/hid/HidBackend.h"
#include "core/sim/DemoDevices.h"
#include "core/sim/VirtualBus.h"
#include "pages/COrvenixMousePadDevice.h"
#include "pages/COrvenixVA6533Device.h"
#include "platform/Paths.h"
#include "platform/ui/CControlFactory.h"
#include "platform/ui/CDialogBuilder.h"
#include "platform/ui/CPaintManagerUI.h"
#include "tests/pages/PageTestSupport.h"

namespace q840::pages::test {
namespace {

constexpr const char* kPadCommand = "sim:vid_320f&pid_1004&mi_01&col04";
constexpr const char* kPadEvent = "sim:vid_320f&pid_1004&mi_00&col03";
constexpr const char* kHeadsetCommand = "sim:vid_0c76&pid_1630&mi_03";

// Pages whose threads call their overrides: stopped before this part goes.
class TestPadPage : public COrvenixMousePadDevice {
public:
    ~TestPadPage() override { StopThreads(); }
};
class TestHeadsetPage : public COrvenixVA6533Device {
public:
    ~TestHeadsetPage() override { StopThreads(); }
};

class PadHeadsetPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetUserDataFolder(dir.filePath("user") + "/");
        SetProgramFolder(dir.filePath("prog") + "/");
        QDir().mkpath(dir.filePath("prog/DefaultData"));
        const QString source = qEnvironmentVariable("Q840_SOURCE_DIR");
        for (const char* file : {"MousePad.Json", "HD.Json", "default_light.json"}) {
            ASSERT_TRUE(QFile::copy(source + "/DefaultData/" + file,
                                    dir.filePath("prog/DefaultData/") + file));
        }
        ui::CControlFactory::GetInstance().RegistControl(
            "DeviceKeyButton", [] { return controls::CDeviceKeyButtonUI::Create(); });
        bus = sim::MakeDemoBus();
        hid::SetHidBackend(bus);
    }
    void TearDown() override {
        hid::SetHidBackend(nullptr);
        SetUserDataFolder(QString());
        SetProgramFolder(QString());
    }

    // Set-up as the main window gives it, a picture with `leds` LED buttons, the command
    // interface open.
    void Prepare(COrvenixMousePadDevice& page, int leds, const char* kind, int listIndex,
                 const char* command) {
        auto setup = page.GetSetup();
        setup.paintManager = &pm;
        setup.layoutPath = "XML/DeviceXml/test.xml";
        setup.mainWindow = &window;
        setup.ledCount = leds;
        setup.profileName = "p1";
        setup.deviceKindName = kind;
        setup.lightListIndex = listIndex;
        page.Setup(setup);
        QString text = "<VerticalLayout name=\"SelectPanel\">";
        for (int i = 0; i < leds; ++i) {
            text += QString("<DeviceKeyButton name=\"light_%1\"/>").arg(i);
        }
        text += "</VerticalLayout>";
        ui::CDialogBuilder builder;
        ASSERT_NE(nullptr, builder.CreateFromText(text, nullptr, &pm, &page));
        page.BuildLayout();
        page.SetEntryHost(&entry);
        auto& p = page.CommandProtocol();
        ASSERT_TRUE(p.PrimaryChannel().Open(command, true, true, true, false));
        protocol::CDeviceProtocol::Timing t;
        t.pauseMs = 0;
        t.primaryTimeoutMs = 300;
        p.SetTiming(t);
        p.SetChannel(1);
        p.SetOpen(true);
    }

    QTemporaryDir dir;
    ui::CPaintManagerUI pm;
    RecordingWindow window;
    FakeEntry entry;
    std::shared_ptr<sim::VirtualBus> bus;
};

TEST_F(PadHeadsetPageTest, PadEventsReadTheSettingsHalfASecondLaterAndCountTheOthers) {
    TestPadPage page;
    Prepare(page, 15, "MousePad", 2, kPadCommand);
    page.ReadDevice();
    EXPECT_EQ(page.GetLedCount(), 15);
    ASSERT_TRUE(page.Model().HasBlock()) << "read on arrival, before any write";
    ASSERT_TRUE(page.OpenListener(EventRecord(catalogue::kTypeMousePad, kPadEvent)));
    bus->MousePad()->RaiseEvent(0x0401);
    ASSERT_TRUE(PumpUntil([&] { return entry.WasArmed(kTimerSettingsReread, 500); }));
    bus->MousePad()->RaiseEvent(0x0404);
    ASSERT_TRUE(PumpUntil([&] { return page.CountedEvents() == 1; }));

    // The re-read tells the main window the pad's profile.
    window.messages.clear();
    page.OnEntryTimer(kTimerSettingsReread);
    ASSERT_FALSE(window.messages.empty());
    EXPECT_EQ(window.messages.back().msg, UINT(kMsgProfileIndexRead));
    EXPECT_EQ(window.messages.back().w, WPARAM(0));
}

TEST_F(PadHeadsetPageTest, PadLightingGoesToThePadWithTheBytesItHolds) {
    auto area = bus->MousePad()->Settings();
    area[4] = 0x5A;
    area[20] = 0xA5;
    bus->MousePad()->SetSettings(area);
    TestPadPage page;
    Prepare(page, 15, "MousePad", 2, kPadCommand);
    page.ReadDevice();
    profile::LightSetting light = page.GetLightSettingsRecord();
    light.effect = 3;  // steady, on the pad's list
    light.speed = 1;
    light.red = 10;
    page.SetLightSettings(light);
    page.LoadLightState();
    EXPECT_EQ(1, page.WriteSettingsBlock(1920, 1080)) << "the screen size moves nothing";
    const auto after = bus->MousePad()->Settings();
    EXPECT_EQ(3, after[1]);
    EXPECT_EQ(3, after[3]) << "4 - speed";
    EXPECT_EQ(10, after[6]);
    EXPECT_EQ(0x5A, after[4]);
    EXPECT_EQ(0xA5, after[20]);
}

TEST_F(PadHeadsetPageTest, HeadsetFramesFollowThePreviewOnlyWhileTheProgramHasTheLighting) {
    TestHeadsetPage page;
    Prepare(page, 13, "HD", 3, kHeadsetCommand);
    page.ReadDevice();  // the profile, and the preview started
    // The red of LED 0 in the last whole frame the headset took; -1 before one.
    const auto lastRed = [&] {
        const auto reports = bus->Headset()->LedReports();
        return reports.size() < 12 ? -1 : int(reports[reports.size() / 12 * 12 - 12][4]);
    };
    profile::LightSetting light;
    light.effect = 3;  // steady on the headset's list
    light.brightness = 4;
    light.red = 255;
    light.green = 255;
    light.blue = 255;
    page.SetLightSettings(light);
    page.LoadLightState();
    ASSERT_TRUE(PumpUntil([&] { return lastRed() == 247; })) << "white at full level is capped";
    const size_t steady = bus->Headset()->LedReports().size();
    EXPECT_EQ(0u, steady % 12);
    uint64_t passes = page.Preview().Passes();
    page.PokePreview();
    ASSERT_TRUE(PumpUntil([&] { return page.Preview().Passes() > passes; }));
    EXPECT_EQ(steady, bus->Headset()->LedReports().size()) << "a steady colour goes once";

    // Light control off: the headset keeps its own lighting, whatever the preview does.
    page.SetSoftwareLightControl(false);
    passes = page.Preview().Passes();
    light.red = 0;
    page.SetLightSettings(light);
    page.LoadLightState();
    ASSERT_TRUE(PumpUntil([&] { return page.Preview().Passes() > passes; }));
    EXPECT_EQ(steady, bus->Headset()->LedReports().size());

    // On again: the current colours go, whole.
    page.SetSoftwareLightControl(true);
    ASSERT_TRUE(PumpUntil([&] { return bus->Headset()->LedReports().size() == steady + 12; }));
    EXPECT_EQ(0, lastRed()) << "the new colour";
    const auto reports = bus->Headset()->LedReports();
    EXPECT_EQ(247, reports[steady + 4][4]) << "green of the new frame";
}

TEST_F(PadHeadsetPageTest, ASlowHeadsetNeverHoldsTheWindowThread) {
    TestHeadsetPage page;
    Prepare(page, 13, "HD", 3, kHeadsetCommand);
    profile::LightSetting light;
    light.effect = 1;  // the colour cycle: a new frame every few milliseconds
    light.brightness = 4;
    light.speed = 4;
    // The kernel holds each report 10 ms: 120 ms a frame.
    bus->Find(sim::kHeadsetChannel)->SetOutputReportLatency(10);
    page.ReadDevice();
    page.SetLightSettings(light);
    page.LoadLightState();
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    tick.start(2);
    ASSERT_TRUE(PumpUntil([&] { return page.Model().FramesSent() >= 4; }, 5000));
    tick.stop();
    EXPECT_LT(longest, 100) << "the window thread waited on the headset";
    EXPECT_EQ(0u, page.Model().ReportsFailed());
}

}  // namespace
}  // namespace q840::pages::test
