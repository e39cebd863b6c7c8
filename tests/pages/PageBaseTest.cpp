// The page on the user-interface thread: layout binding, LED colours and their painting, function
// panels, the selector entry's timers, notifications, files.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "controls/CDeviceKeyButtonUI.h"
#include "pages/LedButtonPaint.h"
#include "platform/Paths.h"
#include "tests/pages/PageTestSupport.h"

namespace q840::pages {
namespace {

using test::CountingPage;
using test::FakeEntry;
using test::RecordingWindow;

// A page laid out the way the device layouts do it: buttons under "SelectPanel".
void AddPanel(QWidget* page, const QStringList& names) {
    // Panel and buttons are parented to the page, so Qt deletes them with it; BuildLayout only
    // binds buttons it finds under the widget named "SelectPanel", so the names given here are the
    // whole test input.
    auto* panel = new QWidget(page);
    panel->setObjectName("SelectPanel");
    for (const QString& name : names) {
        auto* b = new controls::CDeviceKeyButtonUI(panel);
        b->setObjectName(name);
    }
}

// Key buttons bind only for numbers below keyButtonCount (11) and LED buttons below ledCount (15),
// and only when they are button controls under the select panel; "light_x" carries no number and
// binds nothing.
TEST(PageLayout, BindsKeyAndLightButtonsBelowTheirCounts) {
    CountingPage page;
    {
        auto setup = page.GetSetup();
        setup.layoutPath = "XML/DeviceXml/mousedevice.xml";
        setup.keyButtonCount = 11;
        setup.ledCount = 15;
        page.Setup(setup);
    }
    // The list mixes bindable names with one just past each count (key_12, light_15) and one
    // written with a leading zero (key_01).
    AddPanel(&page, {"key_0", "key_10", "key_12", "light_3", "light_15", "light_x", "key_01"});
    auto* outside = new controls::CDeviceKeyButtonUI(&page);
    outside->setObjectName("light_4");  // not under the select panel
    auto* plain = new QPushButton(page.findChild<QWidget*>("SelectPanel"));
    plain->setObjectName("light_5");  // not a key/LED button
    // BuildLayout runs after every widget exists, because it binds only what is in the tree at
    // that moment.
    page.BuildLayout();

    EXPECT_NE(nullptr, page.GetKeyButton(0));
    EXPECT_NE(nullptr, page.GetKeyButton(10));
    EXPECT_EQ(nullptr, page.GetKeyButton(12)) << "key_12 with 11 keys binds nothing";
    // Index 11 is the first one outside the 11 keys, so it is empty even though a key_12 widget
    // exists.
    EXPECT_EQ(nullptr, page.GetKeyButton(11));
    // "key_01" is key 1 by its number.
    EXPECT_EQ(page.findChild<QWidget*>("key_01"), page.GetKeyButton(1));
    QWidget* light3 = page.GetLedButton(3);
    ASSERT_NE(nullptr, light3);
    EXPECT_EQ("light_3", light3->objectName());
    // A freshly bound LED button is painted opaque white, PackLed(255, 255, 255, 255), before any
    // colour is set.
    EXPECT_EQ(PackLed(255, 255, 255, 255), PaintedLedValue(light3)) << "painted white";
    EXPECT_EQ(nullptr, page.GetLedButton(15));
    EXPECT_EQ(nullptr, page.GetLedButton(4));
    EXPECT_EQ(nullptr, page.GetLedButton(5));
    // Buttons that failed to bind were never painted and still report 0.
    EXPECT_EQ(0u, PaintedLedValue(outside));
    EXPECT_EQ(0u, PaintedLedValue(plain));
    // The button's background colour is the same opaque white, so the packed value and the
    // button's own colour agree.
    EXPECT_EQ(qRgba(255, 255, 255, 255),
              static_cast<controls::CDeviceKeyButtonUI*>(light3)->GetBkColor());
}

// Without a layout path BuildLayout binds nothing even though matching buttons exist, and both
// counts read back as 0 rather than the 11 and 15 from the setup.
TEST(PageLayout, EmptyLayoutPathLeavesNoButtons) {
    CountingPage page;
    {
        auto setup = page.GetSetup();
        setup.keyButtonCount = 11;
        setup.ledCount = 15;
        page.Setup(setup);
    }
    AddPanel(&page, {"key_0", "light_0"});
    page.BuildLayout();
    EXPECT_EQ(0, page.GetKeyButtonCount());
    EXPECT_EQ(0, page.GetLedCount());
    EXPECT_EQ(nullptr, page.GetKeyButton(0));
    EXPECT_EQ(nullptr, page.GetLedButton(0));
    // With no LEDs a colour has nowhere to go.
    page.SetLedColour(0, 0x11223344);
    // An index with no LED reads back as 0, the same as an index outside the array.
    EXPECT_EQ(0u, page.GetLedColour(0));
}

// Four LEDs, so only indices 0 to 3 are valid.
TEST(PageLeds, ColoursOutsideTheArrayAreIgnoredAndPushedOnlyUnderSoftwareControl) {
    CountingPage page;
    {
        auto setup = page.GetSetup();
        setup.layoutPath = "x.xml";
        setup.ledCount = 4;
        page.Setup(setup);
    }
    AddPanel(&page, {"light_0", "light_1", "light_2", "light_3"});
    page.BuildLayout();

    // Negative, one-past-the-end and far-out indices are all dropped; none of them grows the
    // array, and reading them gives 0.
    page.SetLedColour(-1, 1);
    page.SetLedColour(4, 1);
    page.SetLedColour(100000, 1);
    EXPECT_EQ(0u, page.GetLedColour(-1));
    EXPECT_EQ(0u, page.GetLedColour(4));
    // Inside the range the packed value is stored and read back unchanged.
    page.SetLedColour(2, 0x80402010);
    EXPECT_EQ(0x80402010u, page.GetLedColour(2));

    // With software control off, PushPreview leaves the buttons at their first white even though
    // LED 2 now holds a colour.
    page.SetSoftwareLightControl(false);
    page.PushPreview();
    EXPECT_EQ(PackLed(255, 255, 255, 255), PaintedLedValue(page.GetLedButton(2)));
    page.SetSoftwareLightControl(true);
    page.PushPreview();
    EXPECT_EQ(0x80402010u, PaintedLedValue(page.GetLedButton(2)));
    // LED 0 was never set, so its stored 0 is painted as is.
    EXPECT_EQ(0u, PaintedLedValue(page.GetLedButton(0))) << "black LEDs are painted black";
    const QColor c = page.GetLedButton(2)->property("ledColour").value<QColor>();
    // Worked number: 0x80402010 holds alpha 0x80, then blue 0x40, green 0x20 and red 0x10 from the
    // high byte down, hence QColor(0x10, 0x20, 0x40, 0x80).
    EXPECT_EQ(QColor(0x10, 0x20, 0x40, 0x80), c);
    EXPECT_EQ(qRgba(0x10, 0x20, 0x40, 0x80),
              static_cast<controls::CDeviceKeyButtonUI*>(page.GetLedButton(2))->GetBkColor());
}

// Three LEDs; each step moves a level by 15.
TEST(PageLeds, FadesRiseAndFallBySteps) {
    CountingPage page;
    {
        auto setup = page.GetSetup();
        setup.ledCount = 3;
        page.Setup(setup);
    }
    // Only flagged LEDs start at level 255 when the fades are armed.
    page.FlagLedFade(1);
    page.ArmLedFades();
    EXPECT_EQ(255, page.GetLedLevel(1));
    EXPECT_EQ(0, page.GetLedLevel(0)) << "unflagged LEDs stay dark";
    // Direction 0 falls: 255 - 15 = 240.
    page.StepLedFade(1, 0);
    EXPECT_EQ(240, page.GetLedLevel(1));
    // Twenty more falling steps would take 240 down by 300, so the level must stop at 0 instead of
    // going below.
    for (int i = 0; i < 20; ++i) {
        page.StepLedFade(1, 0);
    }
    EXPECT_EQ(0, page.GetLedLevel(1));
    // A rise climbs to 255 in steps of 15, then falls.
    page.StartLedRise(2);
    // 17 x 15 = 255, so seventeen rising steps from 0 land exactly on the top.
    for (int i = 0; i < 17; ++i) {
        page.StepLedFade(2, 1);
    }
    EXPECT_EQ(255, page.GetLedLevel(2));
    // A rising step taken at 255 turns into a fall, giving 240.
    page.StepLedFade(2, 1);
    EXPECT_EQ(240, page.GetLedLevel(2));
    // ClearPreview puts every level back to 0.
    page.ClearPreview();
    EXPECT_EQ(0, page.GetLedLevel(2));
}

TEST(PageLeds, PatternRotatesBothWays) {
    CountingPage page;
    // The pattern holds 0, 1, 2, ..., so each rotation shows in where the first and last values
    // land.
    std::array<uint8_t, COrvenixUSBDevice::kLedPatternLength> p{};
    for (int i = 0; i < int(p.size()); ++i) {
        p[i] = uint8_t(i);
    }
    page.SetLedPattern(p);
    // Direction 1 moves every entry down one place and wraps the first to the end: slot 0 gets 1
    // and the last slot, 22, gets 0.
    page.RotateLedPattern(1);
    EXPECT_EQ(1, page.GetLedPattern()[0]);
    EXPECT_EQ(0, page.GetLedPattern()[22]);
    // Two steps the other way undo the first and go one further, so the last value, 22, wraps to
    // the front.
    page.RotateLedPattern(0);
    page.RotateLedPattern(0);
    EXPECT_EQ(22, page.GetLedPattern()[0]);
    page.ClearPreview();
    EXPECT_EQ(0, page.GetLedPattern()[0]);
}

// A new page has no selected key (-1), function panel 1, software light control on and hover on.
TEST(PageState, LightSettingsAudioLightValuesAndKeyMaps) {
    CountingPage page;
    EXPECT_EQ(-1, page.GetSelectedKey());
    EXPECT_EQ(1, page.GetFunctionPanel());
    EXPECT_TRUE(page.GetSoftwareLightControl());
    EXPECT_TRUE(page.GetHover());
    EXPECT_EQ("zelta_light", page.GetLightConfigName());

    profile::LightSetting in;
    in.effect = 1;
    in.brightness = 2;
    in.blue = 8;
    page.SetLightSettings(in);
    const profile::LightSetting s = page.GetLightSettingsRecord();
    EXPECT_EQ(1, s.effect);
    EXPECT_EQ(2, s.brightness);
    EXPECT_EQ(8, s.blue);

    // The getter adds one to the mode, so the test can tell a value read back through the control
    // from the page's own stored copy.
    struct Lighting : IAudioLightControl {
        void SetAudioLightValues(const AudioLightValues& values) override { v = values; }
        AudioLightValues GetAudioLightValues() override {
            return {v.mode + 1, v.background, v.foreground};
        }
        AudioLightValues v;
    } lighting;
    page.SetAudioLightValues({1, 2, 3});  // no lighting control yet: only stored
    EXPECT_EQ((AudioLightValues{1, 2, 3}), page.GetAudioLightValues());
    page.SetAudioLightControl(&lighting);
    // Once a control is attached, values go to it and are read back through it: mode 4 returns as
    // 5.
    page.SetAudioLightValues({4, 5, 6});
    EXPECT_EQ((AudioLightValues{4, 5, 6}), lighting.v);
    EXPECT_EQ((AudioLightValues{5, 5, 6}), page.GetAudioLightValues());

    // The stored pairs come back for index 2; index 0 gives an empty map.
    page.SetKeyMap({{0, 7}, {1, 9}});
    EXPECT_EQ(9, page.GetKeyMap(2).at(1));
    EXPECT_TRUE(page.GetKeyMap(0).empty());
}

// The page finds both stacks by object name and sets their current pages from the panel type.
TEST(PagePanels, FunctionPanelTypesSelectTheirTabs) {
    CountingPage page;
    auto* functions = new QStackedWidget(&page);
    functions->setObjectName("device_function_switch");
    auto* keys = new QStackedWidget(&page);
    keys->setObjectName("device_key_function_switch");
    for (int i = 0; i < 5; ++i) {
        functions->addWidget(new QWidget);
        keys->addWidget(new QWidget);
    }
    // Key -1 means the key stack must stay on page 4, where it is put before each call.
    struct Case {
        int type;
        int function;
        int key;  // -1: unchanged
    };
    catalogue::DeviceListEntry mouse;
    // The page's own record carries type code 2; the type-4 row below depends on it.
    mouse.typeCode = 2;
    {
        auto setup = page.GetSetup();
        setup.interfaceRecord = mouse;
        page.Setup(setup);
    }
    // Worked rows: type 7 gives function page 0 and key page 2, type 9 gives function page 4, and
    // unknown 77 falls back to 0 and 0 like type 0; the type asked for is stored even when
    // unknown.
    for (const Case& c :
         {Case{2, 0, 1}, Case{6, 0, 1}, Case{3, 1, -1}, Case{8, 1, -1}, Case{4, 3, -1},
          Case{7, 0, 2}, Case{5, 2, -1}, Case{9, 4, -1}, Case{0, 0, 0}, Case{77, 0, 0}}) {
        // Reset before each call so a key stack left unchanged shows up as 4.
        keys->setCurrentIndex(4);
        page.ShowFunctionPanel(c.type);
        EXPECT_EQ(c.type, page.GetFunctionPanel());
        EXPECT_EQ(c.function, functions->currentIndex()) << "type " << c.type;
        EXPECT_EQ(c.key < 0 ? 4 : c.key, keys->currentIndex()) << "type " << c.type;
    }
    // Type 4 on a page that is neither a wired keyboard nor a wired mouse acts as 7.
    catalogue::DeviceListEntry pad;
    pad.typeCode = 3;
    {
        auto setup = page.GetSetup();
        setup.interfaceRecord = pad;
        page.Setup(setup);
    }
    // With type code 3 a request for 4 gives pages 0 and 2, as type 7 does, yet GetFunctionPanel
    // still reports 4.
    page.ShowFunctionPanel(4);
    EXPECT_EQ(0, functions->currentIndex());
    EXPECT_EQ(2, keys->currentIndex());
    EXPECT_EQ(4, page.GetFunctionPanel());
}

// A control outside the page, an unnamed one inside it and a null sender are all ignored; only a
// named child of the page reaches the handler.
TEST(PageNotify, OnlyControlsInsideThePageAreHandled) {
    CountingPage page;
    AddPanel(&page, {"key_0"});
    QPushButton stranger;
    stranger.setObjectName("stranger");
    QPushButton unnamed(&page);
    ui::TNotifyUI msg;
    msg.sType = ui::notify::kClick;
    msg.pSender = &stranger;
    page.Notify(msg);
    msg.pSender = &unnamed;
    page.Notify(msg);
    msg.pSender = nullptr;
    page.Notify(msg);
    EXPECT_TRUE(page.notified.empty());
    msg.pSender = page.findChild<QWidget*>("key_0");
    page.Notify(msg);
    ASSERT_EQ(1u, page.notified.size());
    EXPECT_EQ(msg.pSender, page.notified[0]);
    EXPECT_EQ("OrvenixUSBDevice", page.GetClass());
}

TEST(PageFiles, DeviceFolderIsCreatedAndNamesTheFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The user folder ends in "/" and none of its levels exist yet.
    const QString user = dir.filePath("user/Halvorn Q840-VEX GAMING MOUSE/");
    SetUserDataFolder(user);
    SetProgramFolder(dir.filePath("prog") + "/");
    CountingPage page;
    {
        auto setup = page.GetSetup();
        setup.deviceKindName = "mouse";
        setup.profileName = "Game 1";
        page.Setup(setup);
    }
    // DeviceFolder appends the kind name and a slash; every file path below is built on it.
    EXPECT_EQ(user + "mouse/", page.DeviceFolder());
    EXPECT_TRUE(QDir(user + "mouse").exists()) << "both levels are created";
    EXPECT_EQ(user + "mouse/Game 1.Json", page.ProfilePath());
    // The default profile is looked up in the program folder's DefaultData, named after the kind,
    // not in the user folder.
    EXPECT_EQ(dir.filePath("prog") + "/DefaultData/mouse.Json", page.DefaultProfilePath());
    EXPECT_EQ(user + "mouse/zelta_light.config", page.LightConfigPath());
    EXPECT_EQ(user + "mouse/macro.config", page.MacroListPath());
    EXPECT_EQ(user + "mouse/{abc}.mac", page.MacroEventsPath("{abc}"));
    EXPECT_EQ(user + "mouse/ShootData_3.Shoot", page.ShootPatternPath(3));
    // Shoot pattern 3 has a file name and 4 gets an empty string, so 4 lies outside the accepted
    // numbers.
    EXPECT_TRUE(page.ShootPatternPath(4).isEmpty());
    // The global folders are cleared so later tests do not point into the temporary directory
    // after it is removed.
    SetUserDataFolder(QString());
    SetProgramFolder(QString());
}

class EntryTimers : public ::testing::Test {
protected:
    // The entry host is set before Setup so timers armed during set-up have somewhere to go.
    void SetUp() override {
        page.SetEntryHost(&entry);
        {
            auto setup = page.GetSetup();
            setup.mainWindow = &window;
            setup.deviceTypeRow = 0;
            page.Setup(setup);
        }
    }
    // Channel 2 puts the page on the receiver; the default channel, and channel 1, count as the
    // cable.
    void OnReceiver() { page.CommandProtocol().SetChannel(2); }
    // Looks for an exact match of message, wParam and lParam anywhere in what the window recorded.
    bool Sent(UINT msg, WPARAM w, LPARAM l) const {
        for (const auto& m : window.messages) {
            if (m.msg == msg && m.w == w && m.l == l) {
                return true;
            }
        }
        return false;
    }

    CountingPage page;
    FakeEntry entry;
    RecordingWindow window;
};

TEST_F(EntryTimers, LinkCheckOnASleepingReceiverHidesTheEntryAndRetriesSlowly) {
    OnReceiver();
    page.linkUp = false;
    // On the receiver with no link, the page reports the entry unreachable (lParam 0), hides it,
    // re-arms the check at 5000 ms and reads nothing.
    page.OnEntryTimer(kTimerLinkCheck);
    EXPECT_TRUE(Sent(kMsgEntryReachable, 0, 0));
    EXPECT_FALSE(entry.visible);
    EXPECT_TRUE(entry.WasArmed(kTimerLinkCheck, 5000));
    EXPECT_EQ(0, page.reads);
    // Still asleep: no second message while hidden, the timer keeps re-arming, misses wrap.
    window.messages.clear();
    // While the entry stays hidden, further misses send no message, so the report goes out only on
    // the change.
    for (int i = 0; i < 19; ++i) {
        page.OnEntryTimer(kTimerLinkCheck);
    }
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(0, page.GetLinkMissCount()) << "the count wraps to 0 after 19";
    // Awake: reachable, read, preview and reachability timers.
    page.linkUp = true;
    entry.armed.clear();
    // With the link up the entry is reported reachable (lParam 1), the device is read once, and
    // the preview (5 ms) and reachability (2000 ms) timers start.
    page.OnEntryTimer(kTimerLinkCheck);
    EXPECT_TRUE(Sent(kMsgEntryReachable, 0, 1));
    EXPECT_EQ(1, page.reads);
    EXPECT_TRUE(entry.WasArmed(kTimerPreview, 5));
    EXPECT_TRUE(entry.WasArmed(kTimerReachability, 2000));
}

TEST_F(EntryTimers, LinkCheckOnTheCableReadsAtOnce) {
    page.linkUp = false;  // not asked on the cable
    // On the cable the link state is not consulted: the read happens at once, with no reachability
    // message or timer.
    page.OnEntryTimer(kTimerLinkCheck);
    EXPECT_EQ(1, page.reads);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_TRUE(entry.WasArmed(kTimerPreview, 5));
    EXPECT_FALSE(entry.WasArmed(kTimerReachability, 2000));
}

TEST_F(EntryTimers, ReachabilityShowsAWokenMouseAndReadsIt) {
    OnReceiver();
    {
        auto setup = page.GetSetup();
        // Power display mode 1 makes a successful reachability check read the battery as well.
        setup.powerDisplayMode = 1;
        page.Setup(setup);
    }
    entry.visible = false;
    page.linkUp = false;
    // Hidden and still unreachable, the check only re-arms itself, at 3000 ms.
    page.OnEntryTimer(kTimerReachability);
    EXPECT_TRUE(window.messages.empty()) << "hidden and unreachable: nothing changes";
    EXPECT_TRUE(entry.WasArmed(kTimerReachability, 3000));
    page.linkUp = true;
    page.OnEntryTimer(kTimerReachability);
    EXPECT_TRUE(Sent(kMsgEntryReachable, 0, 1));
    EXPECT_EQ(1, page.reads);
    EXPECT_EQ(1, page.batteryReads);
    // Visible and gone again.
    entry.visible = true;
    window.messages.clear();
    page.linkUp = false;
    page.OnEntryTimer(kTimerReachability);
    EXPECT_TRUE(Sent(kMsgEntryReachable, 0, 0));
    // Off the receiver the timer ends.
    page.CommandProtocol().SetChannel(1);
    entry.armed.clear();
    page.OnEntryTimer(kTimerReachability);
    EXPECT_TRUE(entry.armed.empty());
}

TEST_F(EntryTimers, PreviewBatteryAndSettingsTimers) {
    {
        auto setup = page.GetSetup();
        setup.ledCount = 1;
        page.Setup(setup);
    }
    // With the protocol closed the preview timer does nothing and arms nothing.
    page.OnEntryTimer(kTimerPreview);
    EXPECT_TRUE(entry.armed.empty()) << "no re-arm while the protocol is closed";
    page.CommandProtocol().SetOpen(true);
    entry.selected = true;
    page.OnEntryTimer(kTimerPreview);
    EXPECT_EQ(1, entry.repaints);
    // One push after the read; later ones come with the preview thread's frames, so the timer
    // does not poll.
    EXPECT_FALSE(entry.WasArmed(kTimerPreview, 5));
    OnReceiver();
    // On the receiver the timer pushes and repaints the same way, again without re-arming.
    page.OnEntryTimer(kTimerPreview);
    EXPECT_EQ(2, entry.repaints);
    EXPECT_TRUE(entry.armed.empty());
    page.CommandProtocol().SetOpen(false);

    // The battery is read whatever the power display mode; only mode 1 re-arms the 10000 ms timer.
    page.OnEntryTimer(kTimerBattery);
    EXPECT_EQ(1, page.batteryReads);
    EXPECT_FALSE(entry.WasArmed(kTimerBattery, 10000));
    {
        auto setup = page.GetSetup();
        setup.powerDisplayMode = 1;
        page.Setup(setup);
    }
    page.OnEntryTimer(kTimerBattery);
    EXPECT_TRUE(entry.WasArmed(kTimerBattery, 10000));

    // The settings re-read timer ends in one refresh of the page.
    page.OnEntryTimer(kTimerSettingsReread);
    EXPECT_EQ(1, page.refreshes);
}

TEST_F(EntryTimers, AHiddenWindowPausesAPreviewThatOnlyPaints) {
    {
        auto setup = page.GetSetup();
        setup.ledCount = 1;
        page.Setup(setup);
    }
    page.CommandProtocol().SetOpen(true);
    entry.selected = true;
    // The hidden flag stops the timer's push and repaint and any re-arming.
    page.SetHiddenFlag(true);
    page.OnEntryTimer(kTimerPreview);
    EXPECT_EQ(0, entry.repaints);  // nothing pushed or repainted
    EXPECT_TRUE(entry.armed.empty()) << "and nothing polls while hidden";
    page.RequestPreviewPush();  // a frame that comes anyway is not shown either
    QCoreApplication::processEvents();
    EXPECT_EQ(0, entry.repaints);
    page.SetHiddenFlag(false);
    page.OnEntryTimer(kTimerPreview);
    EXPECT_EQ(1, entry.repaints);
    // Frames push through the window's event loop, one queued push however many frames came.
    page.RequestPreviewPush();
    page.RequestPreviewPush();
    QCoreApplication::processEvents();
    EXPECT_EQ(2, entry.repaints);
    // The protocol is closed again before the page goes.
    page.CommandProtocol().SetOpen(false);
}

TEST_F(EntryTimers, MessagesToTheMainWindowCarryTheirValues) {
    {
        auto setup = page.GetSetup();
        // Type row 2 is set, yet the recorded messages below carry 0 in lParam, so these sends do
        // not pass the row.
        setup.deviceTypeRow = 2;
        page.Setup(setup);
    }
    page.SendBatteryRead(7);
    page.SendInfoValid(false);
    page.SendInfoValid(true);
    ASSERT_EQ(3u, window.messages.size());
    // Each message carries its value in wParam: 7 for the battery, 0 or 1 for info valid.
    EXPECT_TRUE(Sent(0x0D01, 7, 0));
    EXPECT_TRUE(Sent(0x0D05, 0, 0));
    EXPECT_TRUE(Sent(0x0D05, 1, 0));
    // A page without a main window (not set up yet) sends nothing and does not crash.
    {
        auto setup = page.GetSetup();
        // With no main window the send is dropped and the count stays at 3.
        setup.mainWindow = nullptr;
        page.Setup(setup);
    }
    page.SendInfoValid(true);
    EXPECT_EQ(3u, window.messages.size());
}

}  // namespace
}  // namespace q840::pages
