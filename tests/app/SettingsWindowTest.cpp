// The settings window with the real main window over the simulated mouse: where it opens, the
// versions it lists, the language chosen in it, the update progress the main window passes on
// (played by the simulator's stand-in update process), and the start hidden in the tray.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <set>

#include "app/AppEntry.h"
#include "app/CMainWnd.h"
#include "app/PrivateMessages.h"
#include "app/RegisteredMessages.h"
#include "app/UpdateStandIn.h"
#include "core/hid/HidBackend.h"
#include "core/sim/DemoDevices.h"
#include "entry/CDeviceOptionUI.h"
#include "pages/COrvenixUSBDevice.h"
#include "platform/AppSettings.h"
#include "tests/support/WaitFor.h"
#include "windows/CSetWnd.h"
#include "windows/CSkinFrame.h"
#include "windows/SkinChoice.h"

using namespace q840;
using q840::test::WaitFor;

namespace {

// Each test gets a fresh main window over a simulated bus, built after the stored settings file is
// removed, so no language or other choice from an earlier test carries over.
class SettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterStaticMessages();
        RegisterActivateMessage();
        RegisterGuidMessages();
        ResourceSetup();
        // Only the cable mouse is on the bus, so Entries()[0] in Start and the single mouse row in
        // the settings window are that device.
        sim::DemoOptions cableOnly;
        cableOnly.cable = true;
        cableOnly.receiver = cableOnly.mousePad = cableOnly.headset = false;
        hid::SetHidBackend(sim::MakeDemoBus(cableOnly));
        // With no config file the language starts at index 0, and the language test can tell from
        // the file's absence whether anything was written.
        QFile::remove(AppSettings::ConfigFile());
        m_wnd = std::make_unique<CMainWnd>();
        // Reports a tray as available whatever desktop runs the tests, so the start-hidden test
        // has a tray to stay in.
        m_wnd->SetTrayAvailabilitySource([] { return true; });
    }
    // Start waits until the window is activated and the first device reads are done with the
    // mouse's command protocol open, so the versions and commands each test checks come from a
    // mouse that is already talking; the start-hidden test repeats these waits itself because it
    // must call SetStartHidden before Create.
    void Start() {
        ASSERT_TRUE(m_wnd->Create(nullptr, "Halvorn Q840-VEX GAMING MOUSE"));
        QSignalSpy activated(m_wnd.get(), &CMainWnd::activated);
        m_wnd->show();
        // A window that never activates fails here after 5000 ms instead of stalling the later
        // waits.
        ASSERT_TRUE(activated.wait(5000));
        ASSERT_TRUE(WaitFor([&] {
            const auto& entries = m_wnd->Devices().Entries();
            return m_wnd->FirstReadsDone() && !entries.empty() && entries[0]->GetPage() &&
                   entries[0]->GetPage()->CommandProtocol().IsOpen();
        }));
    }
    // The answerer is cleared first so closing the window cannot hand a late modal to a finished
    // test's lambda; the backend is reset only after the window is released, so the window never
    // outlives the bus it was built on.
    void TearDown() override {
        ui::ModalSeam::SetAnswerer(nullptr);
        if (m_wnd && !m_wnd->IsDestroyed()) {
            m_wnd->Close();
        }
        m_wnd.reset();
        hid::SetHidBackend(nullptr);
    }
    // Opens the settings window the way `open` does and hands it to `look` while it runs.
    void WithSettings(const std::function<void()>& open,
                      const std::function<void(CSetWnd&)>& look) {
        // The seam hands the answerer each modal window that `open` starts; it checks that this is
        // the settings window and that the main window records its handle while it is up, runs
        // `look`, and returns 0 as the dialog's result.
        bool seen = false;
        ui::ModalSeam::SetAnswerer([&](ui::WindowImplBase& window) {
            auto* settings = dynamic_cast<CSetWnd*>(&window);
            EXPECT_NE(settings, nullptr);
            if (settings != nullptr) {
                seen = true;
                EXPECT_EQ(m_wnd->SettingsHandle(), settings->GetHWND());
                look(*settings);
            }
            return 0;
        });
        open();
        ui::ModalSeam::SetAnswerer(nullptr);
        // Fails when `open` led to no modal, which would otherwise pass with `look` never run.
        EXPECT_TRUE(seen) << "no settings window opened";
        // Once closed, the handle is cleared, which is why progress sent with no window open goes
        // nowhere.
        EXPECT_EQ(m_wnd->SettingsHandle(), nullptr);
    }
    // Controls are found by name as QWidget; the click needs the push button.
    void Click(QWidget* button) {
        QTest::mouseClick(qobject_cast<QPushButton*>(button), Qt::LeftButton);
    }

    std::unique_ptr<CMainWnd> m_wnd;
};

TEST_F(SettingsWindowTest, BesideTheWindowFromItsButtonCentredFromTheMenuWithTheVersions) {
    Start();
    WithSettings(
        [&] { Click(m_wnd->FindControl("setbtn")); },
        [&](CSetWnd& settings) {
            // Worked case: a main window with right() 1099 and a settings window 400 wide gives x
            // = 1100 - 400 - 30 = 670; with top 100, height 900 and a screen bottom of 1039, y =
            // min(160, 140) = 140.
            const QRect main = m_wnd->geometry();
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            // Beside the window's top right, moved up where it would leave the screen.
            EXPECT_EQ(settings.pos(),
                      QPoint(main.right() + 1 - settings.width() - 30,
                             std::min(main.top() + 60, screen.bottom() + 1 - settings.height())));
            EXPECT_LE(settings.geometry().bottom(), screen.bottom());
            // The mouse (its device's version) and the program (its table text).
            ASSERT_EQ(settings.RowCount(), 2);
            EXPECT_EQ(settings.Row(0)->GetName(), "MS");
            EXPECT_EQ(settings.Row(0)->GetOldVersion(), "V0100");
            EXPECT_EQ(settings.Row(1)->GetName(), "AP");
            EXPECT_EQ(settings.Row(1)->GetOldVersion(), "V0100");
        });
    WithSettings(
        [&] {
            // The menu path: a menu command naming setwnd_menu opens the window centred on the
            // primary screen's available area, within 1 pixel.
            SendMessageW(m_wnd->GetHWND(), kMsgMenuCommand,
                         reinterpret_cast<WPARAM>(new ui::MenuCmd{"setwnd_menu", "", "", false}),
                         0);
        },
        [&](CSetWnd& settings) {
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            EXPECT_NEAR(settings.geometry().center().x(), screen.center().x(), 1);
            EXPECT_NEAR(settings.geometry().center().y(), screen.center().y(), 1);
        });
    // Progress with no settings window open goes nowhere, and nothing breaks.
    SendMessageW(m_wnd->GetHWND(), Messages().UWM_UPDATE_PROGRESS_MSG, 4, 57);
}

TEST_F(SettingsWindowTest, TheLanguageChosenThereIsAppliedAndStoredAndTheSameOneWritesNothing) {
    Start();
    EXPECT_EQ(m_wnd->LanguageIndex(), 0);
    WithSettings([&] { SendMessageW(m_wnd->GetHWND(), kMsgOpenSettings, 0, 0); },
                 [&](CSetWnd& settings) {
                     auto* combo =
                         qobject_cast<QComboBox*>(settings.FindControl("Language_combox_info"));
                     ASSERT_NE(combo, nullptr);
                     EXPECT_EQ(combo->currentIndex(), 0);
                     // setCurrentIndex does not emit activated, which Qt sends only for a user's
                     // pick, so the test emits it as the user's choice would.
                     combo->setCurrentIndex(1);
                     emit combo->activated(1);
                     EXPECT_EQ(m_wnd->LanguageIndex(), 1);
                     // Per this test, index 1 is stored under LANGUAGE as 2052.
                     EXPECT_EQ(QSettings(AppSettings::ConfigFile(), QSettings::IniFormat)
                                   .value("LANGUAGE")
                                   .toUInt(),
                               2052u);
                     // The window's own texts followed.
                     auto* title = qobject_cast<QLabel*>(settings.FindControl("set_title"));
                     EXPECT_EQ(title->text(), QString::fromUtf8("设置"));
                     // The language that is on already: nothing is written.
                     QFile::remove(AppSettings::ConfigFile());
                     emit combo->activated(1);
                     EXPECT_FALSE(QFile::exists(AppSettings::ConfigFile()));
                     // Switching back inside the window lets the check after it closes see index 0
                     // applied again.
                     combo->setCurrentIndex(0);
                     emit combo->activated(0);
                 });
    EXPECT_EQ(m_wnd->LanguageIndex(), 0);
}

TEST_F(SettingsWindowTest, ProfilesByApplicationAreAddedPickedOrTypedAndRemovedThere) {
    Start();
    // No source of the application in front in this test: the part says so.
    m_wnd->Following().UseSource(
        nullptr, {rules::SourceKind::None, rules::SourceNote::XWaylandOnlyGnome, {}});
    WithSettings(
        [&] { SendMessageW(m_wnd->GetHWND(), kMsgOpenSettings, 0, 0); },
        [&](CSetWnd& settings) {
            auto* source = qobject_cast<QLabel*>(settings.FindControl("follow_source_text"));
            auto* list = qobject_cast<QListWidget*>(settings.FindControl("follow_rule_list"));
            auto* apps = qobject_cast<QComboBox*>(settings.FindControl("follow_app_combo"));
            auto* profiles = qobject_cast<QComboBox*>(settings.FindControl("follow_profile_combo"));
            ASSERT_TRUE(source && list && apps && profiles);
            EXPECT_TRUE(source->text().contains("GNOME")) << source->text().toStdString();
            // Empty: it says what to do.
            ASSERT_EQ(list->count(), 1);
            // An empty list shows one hint row that cannot be selected, which is why the count is
            // 1 and not 0.
            EXPECT_EQ(list->item(0)->flags(), Qt::NoItemFlags);
            EXPECT_EQ(profiles->count(), 1);
            // A typed identifier, then "any other application" picked.
            apps->setEditText("steam_app_730");
            profiles->setCurrentIndex(0);
            Click(settings.FindControl("follow_add_btn"));
            // Index 0 of the applications combo is "Any other application".
            apps->setCurrentIndex(0);
            Click(settings.FindControl("follow_add_btn"));
            ASSERT_EQ(list->count(), 2);
            EXPECT_TRUE(list->item(0)->text().startsWith("steam_app_730"));
            EXPECT_TRUE(list->item(1)->text().startsWith("Any other application"));
            // Removed by its row.
            list->setCurrentRow(0);
            Click(settings.FindControl("follow_remove_btn"));
            ASSERT_EQ(list->count(), 1);
            EXPECT_TRUE(list->item(0)->text().startsWith("Any other application"));
        });
    // The rules outlive the window: the current page's rules hold only the "other" rule left after
    // the removal.
    rules::ProfileRules* rules = m_wnd->Following().RulesOf(*m_wnd->CurrentPage());
    ASSERT_NE(rules, nullptr);
    ASSERT_EQ(rules->AllRules().size(), 1u);
    EXPECT_TRUE(rules->AllRules()[0].IsOther());
}

TEST_F(SettingsWindowTest, TheStandInUpdateWalksTheMouseRowThroughDownloadAndUpdate) {
    Start();
    UpdateStandIn standIn(m_wnd->GetHWND(), Messages().UWM_UPDATE_PROGRESS_MSG);
    standIn.SetStepMs(2);
    m_wnd->SetUpdateStandIn(&standIn);
    WithSettings([&] { SendMessageW(m_wnd->GetHWND(), kMsgOpenSettings, 0, 0); },
                 [&](CSetWnd& settings) {
                     windows::CUpdateInfoListItemUI* mouse = settings.Row(0);
                     ASSERT_NE(mouse, nullptr);
                     EXPECT_EQ(mouse->GetState(), 1);
                     EXPECT_EQ(mouse->GetNewVersion(), "V0101");
                     EXPECT_EQ(settings.GetStatus(), CSetWnd::kHaveUpdate);
                     // Selecting the mouse row first picks what the update button acts on.
                     QTest::mouseClick(mouse->Option(), Qt::LeftButton);
                     Click(settings.FindControl("update_fw_and_ap"));
                     Click(settings.FindControl("update_OK_btn"));
                     std::set<int> seen;
                     // Every state polled is collected until 7 is reached, so the check that
                     // follows can tell whether 4 and 6 were passed through.
                     ASSERT_TRUE(WaitFor([&] {
                         seen.insert(mouse->GetState());
                         return mouse->GetState() == 7;
                     }));
                     EXPECT_TRUE(seen.count(4) && seen.count(6)) << "no download or update seen";
                     EXPECT_EQ(mouse->GetOldVersion(), "V0101");
                     EXPECT_EQ(settings.GetStatus(), CSetWnd::kLatest);
                     EXPECT_FALSE(standIn.IsRunning());
                 });
    m_wnd->SetUpdateStandIn(nullptr);
}

TEST_F(SettingsWindowTest, StartedHiddenItStaysInTheTrayUntilItIsActivatedAgain) {
    // Must be set before Create; the window still reports activation while it stays invisible.
    m_wnd->SetStartHidden(true);
    ASSERT_TRUE(m_wnd->Create(nullptr, "Halvorn Q840-VEX GAMING MOUSE"));
    QSignalSpy activated(m_wnd.get(), &CMainWnd::activated);
    m_wnd->show();
    ASSERT_TRUE(activated.wait(5000));
    EXPECT_FALSE(m_wnd->isVisible());
    // The mouse found at start-up and the end of the first scan leave it in the tray.
    ASSERT_TRUE(WaitFor([&] {
        const auto& entries = m_wnd->Devices().Entries();
        return m_wnd->FirstReadsDone() && !entries.empty() && entries[0]->GetPage() &&
               entries[0]->GetPage()->CommandProtocol().IsOpen() && !m_wnd->IsStartingHidden();
    }));
    EXPECT_FALSE(m_wnd->isVisible());
    // The tray icon (or a second start) brings it as usual.
    SendMessageW(m_wnd->GetHWND(), Messages().UWM_APP_ACTIVATE_MSG, 0, 1);
    EXPECT_TRUE(m_wnd->isVisible());
}

}  // namespace

namespace {

TEST_F(SettingsWindowTest, TheBackgroundChosenLastTimeComesBackAndTheSkinPopUpChangesIt) {
    windows::SkinChangedParam dusk;
    dusk.image = "skins/dusk.svg";
    // Written before Start so the main window reads the choice while it is built.
    ASSERT_TRUE(windows::WriteSkinChoice(dusk, false));
    Start();
    QWidget* root = m_wnd->FindControl("root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->property("dui_bkimage").toString(), "skins/dusk.svg");

    Click(m_wnd->FindControl("skinbtn"));
    CSkinFrame* frame = m_wnd->SkinFrame();
    ASSERT_NE(frame, nullptr);
    QPushButton* first = nullptr;
    // The loop keeps the first button findChildren returns; the test expects it to carry the
    // carbon image.
    for (QPushButton* button : frame->findChildren<QPushButton*>("skin_image_btn")) {
        first = first != nullptr ? first : button;
    }
    ASSERT_NE(first, nullptr);
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(root->property("dui_bkimage").toString(), "skins/carbon.svg");
    // SetUp removes only the config file, so the skin choice's ini is removed here to keep it from
    // reaching other tests.
    QFile::remove(windows::MainIniPath());
}

}  // namespace
