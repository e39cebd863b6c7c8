// Golden transcripts of the window's writes: each user action through the real main window over
// the simulated mouse, with what the mouse received (every report, in order, and the replies'
// status), the profile file and its ".pending" marks after it, compared byte for byte with the
// files in tests/app/golden/. They pin today's order of writes, so that moving the writes out of
// the widgets shows any change of behaviour as a diff of these files.
//
// Q840_UPDATE_GOLDEN=1 rewrites the files instead (tests/support/Golden.h).
#include <gtest/gtest.h>

#include <json/json.h>
#include <QComboBox>
#include <QListWidget>
#include <QSlider>
#include <filesystem>

#include "controls/CDeviceProfileUI.h"
#include "core/keys/KeyEditorCodes.h"
#include "core/macro/MacroRecorder.h"
#include "core/profile/CBasicProfiledata.h"
#include "core/profile/JsonFileStore.h"
#include "core/profile/PendingWrites.h"
#include "editors/CKeySetControlUI.h"
#include "editors/CLightControlUI.h"
#include "editors/CMacroControlUI.h"
#include "platform/Paths.h"
#include "platform/input/CTestInputSource.h"
#include "platform/ui/CColorPaletteUI.h"
#include "tests/app/MouseWindowFixture.h"
#include "tests/support/Golden.h"
#include "tests/support/TempDir.h"
#include "windows/CColorSelectWnd.h"

using namespace q840;
using q840::test::WaitFor;

namespace {

namespace fs = std::filesystem;

// The commands of a profile switch after which the mouse goes in ASwitchCutInTheMiddle.
constexpr int kCutAfter = 6;

class GoldenTranscriptTest : public test::MouseWindowTest {
protected:
    void SetUp() override {
        // A user folder of the test's own: the window starts on the factory profile whatever
        // the tests before it did in this process.
        ASSERT_TRUE(m_temp.IsValid());
        m_userBefore = UserDataFolder();
        SetUserDataFolder(QString::fromStdString(User().string()));
        test::MouseWindowTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        m_cable = m_bus->Find(sim::kCableChannel);
        // The battery's first read is done; the next comes ten seconds later (and status reads
        // are left out of the transcripts anyway).
        ASSERT_TRUE(WaitFor([&] { return Page()->GetLastBatteryPercent() >= 0; }));
        m_bus->GetTranscript()->Clear();
    }
    void TearDown() override {
        test::MouseWindowTest::TearDown();
        SetUserDataFolder(m_userBefore);
    }

    fs::path User() const { return m_temp / "user"; }
    // The mouse's page, also while it is not the current one (the mouse gone).
    pages::COrvenixUSBDevice* AnyMousePage() { return m_wnd->Devices().MousePages().front(); }
    controls::CDeviceProfileUI* Bar() { return Page()->GetProfileBar(); }
    void Send(QWidget* control, const QString& type, quint64 wParam = 0) {
        ASSERT_NE(control, nullptr);
        m_wnd->PaintManager().SendNotify(control, type, wParam);
    }
    void ClickIn(QWidget* parent, const char* name) {
        Send(parent->findChild<QWidget*>(QLatin1String(name)), ui::notify::kClick);
    }
    void PickIn(QWidget* parent, const char* combo, int index) {
        auto* box = parent->findChild<QComboBox*>(QLatin1String(combo));
        ASSERT_NE(box, nullptr) << combo;
        box->setCurrentIndex(index);
        Send(box, ui::notify::kItemSelect, quint64(index));
    }
    // The user picks a profile in the list; the switch follows when its timer fires.
    void SwitchTo(int index) {
        const std::string id = Bar()->List().Entries().at(size_t(index)).id;
        PickIn(Bar(), "device_profile_combo", index);
        ASSERT_TRUE(
            WaitFor([&] { return AnyMousePage()->GetProfileFileName().toStdString() == id; }));
    }
    // The key editor: a key of the picture clicked, a function page chosen.
    void ClickKey(int key) { Send(Page()->GetKeyButton(key), ui::notify::kClick); }
    void PickFunction(int page) {
        auto* box = Page()->GetKeyEditor()->findChild<QComboBox*>("keyset_function_combo");
        ASSERT_NE(box, nullptr);
        const int index = box->findData(QString::number(page));
        ASSERT_GE(index, 0) << page;
        PickIn(Page()->GetKeyEditor(), "keyset_function_combo", index);
    }
    // A new macro of two steps (a left click), made in the macro editor: its number.
    int NewMacro() {
        editors::CMacroControlUI* editor = Page()->GetMacroEditor();
        ClickIn(editor, "macro_btn_name_add");
        m_wnd->Macros().HandleMenu("left_click");
        return editor->GetSelectedMacro();
    }
    // A key of the current profile set as a file edit would, without the mouse hearing of it.
    void SetKeyInProfile(int key, uint32_t code) {
        profile::CBasicProfiledata* data = Page()->GetProfileData();
        auto pairs = data->GetKeyAssignments();
        pairs.at(size_t(key)).current.SetCode(code);
        data->WriteKeyAssignments(pairs);
        Page()->SaveProfile();
    }

    // One step of the scenario: the reports since the last step, then the profile and marks.
    void Step(const std::string& title, const std::string& extra = {}) {
        const auto transcript = m_bus->GetTranscript();
        std::string shown = m_messages.isEmpty() ? "(none)\n" : "";
        for (const QString& message : m_messages) {
            shown += message.toStdString() + "\n";
        }
        m_messages.clear();
        m_text += "### " + title + "\n## reports\n" + test::TranscriptText(transcript->Entries()) +
                  extra + "## messages\n" + shown +
                  test::ProfileSections(AnyMousePage()->ProfilePath().toStdString());
        transcript->Clear();
    }
    void ExpectGolden(const std::string& name) {
        const fs::path file = fs::path(qEnvironmentVariable("Q840_SOURCE_DIR").toStdString()) /
                              "tests/app/golden" / (name + ".txt");
        const std::string text = test::NormaliseGolden(
            m_text, {{User().string(), "<USER>"}, {m_temp.path().string(), "<TMP>"}});
        EXPECT_TRUE(test::MatchesGolden(file, text));
    }

    // Pulled out; then, once the page has seen it go, plugged in again after `meanwhile`, and
    // waited for until the arrival's reads are over (the key table read; the arrival runs in one
    // go on the window's thread).
    void Replug(const std::function<void()>& meanwhile) {
        m_bus->Unplug(m_cable);
        ASSERT_TRUE(WaitFor([&] { return !AnyMousePage()->CommandProtocol().IsOpen(); }));
        m_cable->ClearFaults();
        ReplugNow(meanwhile);
    }
    void ReplugNow(const std::function<void()>& meanwhile) {
        if (meanwhile) {
            meanwhile();
        }
        const auto transcript = m_bus->GetTranscript();
        transcript->Clear();
        m_bus->Plug(m_cable);
        ASSERT_TRUE(WaitFor([&] {
            for (const auto& e : transcript->Commands()) {
                if (e.bytes.size() > 3 && e.bytes[3] == 0x07) {
                    return Page() != nullptr && Page()->CommandProtocol().IsOpen();
                }
            }
            return false;
        }));
    }

    test::TempDir m_temp{"q840-golden"};
    QString m_userBefore;
    std::shared_ptr<sim::VirtualHidDevice> m_cable;
    std::string m_text;
};

TEST_F(GoldenTranscriptTest, DpiSliderRelease) {
    auto* slider = Page()->findChild<QSlider*>("DPI_slider_2");
    ASSERT_NE(slider, nullptr);
    slider->setValue(40);
    Send(slider, ui::notify::kValueChanged, 40);
    Step("DPI stage 2's slider released at 40");
    ExpectGolden("dpi_slider_release");
}

TEST_F(GoldenTranscriptTest, LightingSliderDrag) {
    editors::CLightControlUI* editor = Page()->GetLightEditor();
    ASSERT_NE(editor, nullptr);
    PickIn(editor, "light_combo_modeSelect", 1);  // breathing: brightness applies
    Step("breathing chosen");

    // A drag: three moves, then the release; no event runs between them, as when the user drags
    // faster than a frame.
    auto* brightness = editor->findChild<QSlider*>("deng_light_slider");
    ASSERT_NE(brightness, nullptr);
    const CMainWnd::LightWriteCounts before = m_wnd->LightWrites();
    const int beginsBefore = m_mouse->GetStats().begins;
    for (int value : {3, 2, 1}) {
        brightness->setValue(value);
        Send(brightness, ui::notify::kMoveValueChanged, quint64(value));
    }
    brightness->setValue(2);
    Send(brightness, ui::notify::kValueChanged, 2);
    ASSERT_TRUE(WaitFor([&] { return !m_wnd->LightWriteWaiting(); }));
    const CMainWnd::LightWriteCounts& after = m_wnd->LightWrites();
    int blockReports = 0;
    for (const auto& e : m_bus->GetTranscript()->Commands()) {
        blockReports += e.bytes.size() > 3 && e.bytes[3] == 0x06;
    }
    const std::string pacing =
        "## pacing\nslider steps " + std::to_string(after.changes - before.changes) +
        ", settings block writes " + std::to_string(after.writes - before.writes) +
        ", steps folded into a waiting write " +
        std::to_string(after.coalesced - before.coalesced) + ", begin commands " +
        std::to_string(m_mouse->GetStats().begins - beginsBefore) + ", settings reports " +
        std::to_string(blockReports) + "\n";
    Step("brightness dragged 3, 2, 1 and released at 2", pacing);
    ExpectGolden("lighting_slider_drag");
}

TEST_F(GoldenTranscriptTest, StageColour) {
    ui::ModalSeam::SetAnswerer([](ui::WindowImplBase& window) {
        auto* picker = dynamic_cast<CColorSelectWnd*>(&window);
        if (picker == nullptr) {
            return 0;
        }
        auto* palette = qobject_cast<ui::CColorPaletteUI*>(picker->FindControl("Pallet"));
        palette->SetSelectColor(0xFF12AB34);
        picker->PaintManager().SendNotify(palette, ui::notify::kColorChanged);
        picker->PaintManager().SendNotify(picker->FindControl("okbtn"), ui::notify::kClick);
        return 1;
    });
    Send(Page()->findChild<QWidget*>("DPI_color_option_2"), ui::notify::kClick);
    Step("DPI stage 2's colour set to #12AB34 in the picker");
    ExpectGolden("stage_colour");
}

TEST_F(GoldenTranscriptTest, KeyApplyThenSaveToMouse) {
    editors::CKeySetControlUI* editor = Page()->GetKeyEditor();
    ASSERT_NE(editor, nullptr);
    ClickKey(3);
    PickFunction(keys::kPageShortcut);
    PickIn(editor, "keyset_combokey_combo", 4);  // copy
    ClickIn(editor, "key_butt_keysave");
    Step("forward button set to the shortcut copy, applied");
    ClickIn(editor, "key_butt_prosave");
    Step("save to mouse");
    ExpectGolden("key_apply_save");
}

TEST_F(GoldenTranscriptTest, MacroSaveAndDeleteOfAMacroAKeyUses) {
    editors::CMacroControlUI* macros = Page()->GetMacroEditor();
    ASSERT_NE(macros, nullptr);
    ASSERT_EQ(NewMacro(), 0);
    ASSERT_EQ(NewMacro(), 1);
    Step("two macros made, a left click each");

    // The fifth button plays macro 2, through the key editor, and goes to the mouse.
    ClickKey(4);
    PickFunction(keys::kPageMacro);
    PickIn(Page()->GetKeyEditor(), "keyset_macro_combo", 1);
    ClickIn(Page()->GetKeyEditor(), "key_butt_keysave");
    Step("fifth button set to macro 2, applied");
    ClickIn(Page()->GetKeyEditor(), "key_butt_prosave");
    Step("save to mouse");

    // Macro 2 gets a step more and is saved.
    macros->SelectMacro(1);
    macros->InsertMenuSteps("right_click");
    ClickIn(macros, "macro_btn_save");
    Step("macro 2 saved with a right click more");

    // Macro 1 goes: macro 2 becomes macro 1 and its key follows.
    macros->SelectMacro(0);
    ClickIn(macros, "macro_btn_name_sub");
    Step("macro 1 deleted");
    // Macro 1 again (the former macro 2), which the fifth button uses: both questions yes.
    macros->SelectMacro(0);
    ClickIn(macros, "macro_btn_name_sub");
    Step("macro used by the fifth button deleted");
    ExpectGolden("macro_save_delete");
}

TEST_F(GoldenTranscriptTest, EndOfAMacroRecording) {
    macro::RecordFilters::Shared().Reset();
    input::CTestInputSource* source = nullptr;
    m_wnd->InputHook().SetSourceFactory([&source](std::string*) {
        auto made = std::make_unique<input::CTestInputSource>();
        source = made.get();
        return made;
    });
    uint32_t tick = 1000;
    m_wnd->Macros().SetTickSource([&tick] { return tick; });
    Page()->ShowFunctionPanel(3);
    editors::CMacroControlUI* macros = Page()->GetMacroEditor();
    ClickIn(macros, "macro_btn_name_add");
    SetKeyInProfile(3, 0x700000);  // the fourth button plays macro 1
    Step("a macro made, the fourth button set to it in the profile");

    ClickIn(macros, "macro_btn_starredio");
    ASSERT_NE(source, nullptr);
    for (uint32_t scan : {0x1Eu, 0x30u}) {  // A, B
        tick += 100;
        source->Press(scan);
        tick += 30;
        source->Release(scan);
    }
    ClickIn(macros, "macro_btn_stopredio");
    Step("A and B recorded, recording stopped");
    ExpectGolden("macro_recording_end");
}

TEST_F(GoldenTranscriptTest, ProfileSwitchResetAndRestoreDefaults) {
    // A second profile with another DPI stage 2, report rate and a macro on the fifth button.
    ASSERT_EQ(NewMacro(), 0);
    ClickIn(Bar(), "device_add_btn");
    ASSERT_EQ(Bar()->GetProfileCount(), 2);
    const std::string second = Bar()->GetProfileFilePath(1).toStdString();
    profile::JsonFileStore store;
    Json::Value content = store.ReadJsonFile(second);
    Json::Value& device = content["Device"][0];
    device["DPIStages"]["StageDPIs"][2]["StageDPIX"] = 40;
    device["DPIStages"]["StageDPIs"][2]["StageDPIY"] = 40;
    device["ReportStages"]["StageActive"] = 1;
    device["KeyList"][4]["Assignment"] = Json::Int(0x700000);
    ASSERT_EQ(0, store.WriteJsonFile(second, content));
    Step("a macro and a second profile made");

    SwitchTo(1);
    Step("switch to profile2, the first switch since the mouse arrived");
    SwitchTo(0);
    Step("switch back to Profile1");
    SwitchTo(1);
    Step("switch to profile2 again");

    ClickIn(Bar(), "device_reset_btn");  // the question answered yes
    Step("profile2 reset");

    auto* slider = Page()->findChild<QSlider*>("DPI_slider_2");
    slider->setValue(40);
    Send(slider, ui::notify::kValueChanged, 40);
    SetKeyInProfile(4, 0x700000);
    Step("DPI stage 2 at 40 and the fifth button on macro 1 again (in the profile only)");
    QWidget* restore = Bar()->findChild<QWidget*>("default_btn");
    ASSERT_NE(restore, nullptr);
    Send(restore, ui::notify::kClick);
    Step("defaults restored");
    ExpectGolden("profile_switch_reset_restore");
}

TEST_F(GoldenTranscriptTest, ArrivalWithEachAreaPending) {
    ASSERT_EQ(NewMacro(), 0);
    SetKeyInProfile(3, 0x700000);
    Step("a macro made, the fourth button set to it in the profile");
    const fs::path profile = Page()->ProfilePath().toStdString();
    // The key table last but one: once the mouse holds the fourth button on the macro, the next
    // arrival no longer finds that button's slot (it looks for its factory function), so the
    // macro area of the last arrival has no key that plays it.
    const std::pair<profile::PendingArea, const char*> areas[] = {
        {profile::PendingArea::Settings, "the settings block pending"},
        {profile::PendingArea::MacroArea, "the macro area pending"},
        {profile::PendingArea::ShootArea, "the shoot area pending"},
        {profile::PendingArea::KeyTable, "the key table pending"},
        {profile::PendingArea::MacroArea, "the macro area pending, the mouse holding the new keys"},
    };
    for (const auto& [area, name] : areas) {
        Replug([&, area = area] {
            profile::PendingWrites marks;
            marks.Load(profile);
            marks.Mark(area);
        });
        Step(std::string("arrival with ") + name);
    }
    Replug(nullptr);
    Step("arrival with nothing pending");
    ExpectGolden("arrival_pending_areas");
}

TEST_F(GoldenTranscriptTest, ASwitchCutInTheMiddle) {
    ASSERT_EQ(NewMacro(), 0);
    ClickIn(Bar(), "device_add_btn");
    const std::string second = Bar()->GetProfileFilePath(1).toStdString();
    profile::JsonFileStore store;
    Json::Value content = store.ReadJsonFile(second);
    content["Device"][0]["DPIStages"]["StageDPIs"][2]["StageDPIX"] = 40;
    content["Device"][0]["KeyList"][4]["Assignment"] = Json::Int(0x700000);
    ASSERT_EQ(0, store.WriteJsonFile(second, content));
    Step("a macro and a second profile made");

    // The mouse goes after the settings block, at the macro area's first command.
    m_cable->UnplugOnCommand(kCutAfter);
    SwitchTo(1);
    ASSERT_TRUE(WaitFor([&] { return !AnyMousePage()->CommandProtocol().IsOpen(); }));
    Step("switch to profile2, the mouse pulled out after " + std::to_string(kCutAfter) +
         " commands");
    m_cable->ClearFaults();
    ReplugNow(nullptr);
    Step("the mouse back");
    ExpectGolden("switch_cut");
}

}  // namespace
