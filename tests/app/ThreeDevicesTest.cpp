// The mouse, the mouse pad and the headset attached together, as a user sees them in the real
// main window over the simulated HID bus: an entry each, the arrows and a click move between
// their pages, one unplugged leaves the others, and synchronised lighting reaches all three.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <algorithm>
#include <vector>

#include "app/AppEntry.h"
#include "app/CMainWnd.h"
#include "app/RegisteredMessages.h"
#include "core/hid/HidBackend.h"
#include "core/sim/DemoDevices.h"
#include "entry/CDeviceOptionUI.h"
#include "pages/COrvenixMousePadDevice.h"
#include "pages/COrvenixUSBDevice.h"
#include "pages/COrvenixVA6533Device.h"
#include "platform/ui/CPaintManagerUI.h"
#include "tests/support/WaitFor.h"

using namespace q840;
using q840::test::WaitFor;

namespace {

class ThreeDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterStaticMessages();
        RegisterActivateMessage();
        RegisterGuidMessages();
        ResourceSetup();
        sim::DemoOptions nothing;
        nothing.cable = nothing.receiver = nothing.mousePad = nothing.headset = false;
        m_bus = sim::MakeDemoBus(nothing);
        hid::SetHidBackend(m_bus);
        m_wnd = std::make_unique<CMainWnd>();
        ASSERT_TRUE(m_wnd->Create(nullptr, "Halvorn Q840-VEX GAMING MOUSE"));
        QSignalSpy activated(m_wnd.get(), &CMainWnd::activated);
        m_wnd->show();
        ASSERT_TRUE(activated.wait(5000));
        for (const char* channel : {sim::kCableChannel, sim::kPadChannel, sim::kHeadsetChannel}) {
            m_bus->Plug(m_bus->Find(channel));
        }
        ASSERT_TRUE(WaitFor([&] { return Devices().VisibleEntryCount() == 3; }, 5000));
        ASSERT_TRUE(WaitFor([&] { return m_wnd->FirstReadsDone(); }, 5000));
    }
    void TearDown() override {
        if (m_wnd && !m_wnd->IsDestroyed()) {
            m_wnd->Close();
        }
        m_wnd.reset();
        hid::SetHidBackend(nullptr);
    }

    DeviceSwitching& Devices() { return m_wnd->Devices(); }
    int EntryOfKind(int kind) {
        for (size_t i = 0; i < Devices().Entries().size(); ++i) {
            pages::COrvenixUSBDevice* page = Devices().Entries()[i]->GetPage();
            if (page != nullptr && page->GetDeviceKind() == kind) {
                return int(i);
            }
        }
        return -1;
    }
    pages::COrvenixUSBDevice* PageOfKind(int kind) {
        const int i = EntryOfKind(kind);
        return i < 0 ? nullptr : Devices().Entries()[size_t(i)]->GetPage();
    }
    int CurrentKind() {
        pages::COrvenixUSBDevice* page = m_wnd->CurrentPage();
        return page == nullptr ? 0 : page->GetDeviceKind();
    }
    void Click(const char* name) {
        ui::TNotifyUI msg;
        msg.sType = "click";
        msg.pSender = m_wnd->FindControl(name);
        ASSERT_NE(msg.pSender, nullptr) << name;
        m_wnd->Notify(msg);
    }

    std::shared_ptr<sim::VirtualBus> m_bus;
    std::unique_ptr<CMainWnd> m_wnd;
};

TEST_F(ThreeDevicesTest, EachDeviceHasItsEntryAndPageAndTheArrowsMoveBetweenThem) {
    auto* pad = qobject_cast<pages::COrvenixMousePadDevice*>(PageOfKind(3));
    auto* headset = qobject_cast<pages::COrvenixVA6533Device*>(PageOfKind(7));
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(headset, nullptr);
    EXPECT_EQ(pad->GetLedCount(), 15);
    EXPECT_EQ(headset->GetLedCount(), 13);
    EXPECT_NE(pad->GetLedButton(14), nullptr) << "the pad's picture has its 15 LEDs";
    EXPECT_NE(headset->GetLedButton(12), nullptr);
    EXPECT_NE(pad->GetLightEditor(), nullptr);
    EXPECT_TRUE(pad->Model().HasBlock()) << "read on arrival";
    // Each bar has its lighting tab checked: the pages' option groups are their own, so the
    // headset's bar (built last) does not uncheck the pad's.
    EXPECT_TRUE(pad->findChild<QAbstractButton*>("deng_Op_tab")->isChecked());
    EXPECT_TRUE(headset->findChild<QAbstractButton*>("deng_Op_tab")->isChecked());
    // The headset shows its own tabs in the profile bar; the pad does not.
    EXPECT_FALSE(headset->findChild<QWidget*>("6533_voice_Op_tab")->isHidden());
    EXPECT_TRUE(pad->findChild<QWidget*>("6533_voice_Op_tab")->isHidden());

    // The mouse's entry comes first in the strip (its page is built with the window); "next"
    // walks the strip in the order the others came, "prev" walks back, and neither goes past
    // an end.
    Devices().ShowEntry(EntryOfKind(2), true, true);
    ASSERT_EQ(CurrentKind(), 2);
    Click("device_select_prev");
    EXPECT_EQ(CurrentKind(), 2);
    std::vector<int> seen = {CurrentKind()};
    auto* tabs = m_wnd->PaintManager().FindControl<QStackedWidget>("device_switch");
    for (int i = 0; i < 3; ++i) {
        Click("device_select_next");
        EXPECT_EQ(tabs->currentWidget(), m_wnd->CurrentPage()) << "the entry's page shows";
        if (CurrentKind() != seen.back()) {
            seen.push_back(CurrentKind());
        }
    }
    std::vector<int> sorted = seen;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{2, 3, 7}));
    Click("device_select_prev");
    Click("device_select_prev");
    EXPECT_EQ(CurrentKind(), 2);
}

TEST_F(ThreeDevicesTest, UnpluggingThePadWhileItsPageIsShownKeepsTheOthers) {
    Devices().ShowEntry(EntryOfKind(3), true, true);
    ASSERT_EQ(CurrentKind(), 3);
    m_bus->Unplug(m_bus->Find(sim::kPadChannel));
    ASSERT_TRUE(WaitFor([&] { return Devices().VisibleEntryCount() == 2; }, 5000));
    EXPECT_NE(CurrentKind(), 3);
    EXPECT_NE(CurrentKind(), 0) << "another device is shown";
    EXPECT_FALSE(m_wnd->FindControl("No_device_Link")->isVisible());
    EXPECT_TRUE(PageOfKind(2)->CommandProtocol().IsOpen());
    EXPECT_TRUE(PageOfKind(7)->CommandProtocol().IsOpen());
    // Back in: its entry again, on the same page.
    pages::COrvenixUSBDevice* padPage = PageOfKind(3);
    m_bus->Plug(m_bus->Find(sim::kPadChannel));
    ASSERT_TRUE(WaitFor([&] { return Devices().VisibleEntryCount() == 3; }, 5000));
    EXPECT_EQ(PageOfKind(3), padPage);
}

TEST_F(ThreeDevicesTest, SynchronisedLightingReachesAllThree) {
    // The mouse's steady colour, carried over from the mouse's page.
    Devices().ShowEntry(EntryOfKind(2), true, true);
    pages::COrvenixUSBDevice* mouse = m_wnd->CurrentPage();
    ASSERT_EQ(mouse->GetDeviceKind(), 2);
    profile::LightSetting record = mouse->GetLightSettingsRecord();
    record.effect = 0;
    record.brightness = 4;
    record.red = 200;
    record.green = 100;
    record.blue = 50;
    mouse->SetLightSettingsRecord(record);
    Click("deng_same_mode");
    for (int kind : {2, 3, 7}) {
        EXPECT_TRUE(PageOfKind(kind)->GetLightSyncFlag()) << kind;
    }
    // Each device got its own code of "steady": the mouse 0, the pad 3.
    EXPECT_EQ(m_bus->Mouse()->Settings()[1], 0);
    EXPECT_EQ(m_bus->MousePad()->Settings()[1], 3);
    EXPECT_EQ(m_bus->Headset()->Settings()[1], 3);
    // The synchronisation thread paints every LED of every page, and the headset's LEDs.
    const uint32_t colour = pages::PackLed(200, 100, 50, 255);
    for (int kind : {2, 3, 7}) {
        pages::COrvenixUSBDevice* page = PageOfKind(kind);
        EXPECT_TRUE(WaitFor([&] {
            for (int led = 0; led < page->GetLedCount(); ++led) {
                if (page->GetLedColour(led) != colour) {
                    return false;
                }
            }
            return true;
        })) << kind;
    }
    EXPECT_TRUE(WaitFor([&] {
        const auto reports = m_bus->Headset()->LedReports();
        return reports.size() >= 12 && reports[reports.size() - 12][2] == 0xAA &&
               reports[reports.size() - 12][4] == 199 && reports[reports.size() - 8][4] == 99;
    })) << "the headset shows the synchronised colour";
}

}  // namespace
