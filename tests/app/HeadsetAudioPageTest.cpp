// The headset's sound and voice effect tabs in the real main window, over the simulated headset
// and its audio function (the simulator answers our audio library's calls and records them):
// what a user's clicks send to the headset, what the profile keeps, and what the tabs say where
// the headset's sound card is missing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <algorithm>

#include "app/AppEntry.h"
#include "app/CMainWnd.h"
#include "app/RegisteredMessages.h"
#include "core/hid/HidBackend.h"
#include "core/profile/CVa6533Profiledata.h"
#include "core/sim/DemoDevices.h"
#include "editors/CLightControlUI.h"
#include "editors/CMagicControlUI.h"
#include "editors/CVoice6533ControlUI.h"
#include "pages/COrvenixVA6533Device.h"
#include "platform/ui/CPaintManagerUI.h"
#include "platform/ui/CResourceManager.h"
#include "platform/ui/WindowImplBase.h"
#include "tests/support/WaitFor.h"

using namespace q840;
using q840::test::WaitFor;
using Call = sim::VirtualHeadsetAudio::Call;

namespace {

class HeadsetAudioPageTest : public ::testing::Test {
protected:
    void Start(bool soundCardBound) {
        RegisterStaticMessages();
        RegisterActivateMessage();
        RegisterGuidMessages();
        ResourceSetup();
        sim::DemoOptions options;
        options.cable = options.receiver = options.mousePad = false;
        options.headset = true;
        m_bus = sim::MakeDemoBus(options);
        m_bus->HeadsetAudio().SetBound(soundCardBound);
        hid::SetHidBackend(m_bus);
        ui::ModalSeam::SetAnswerer([this](ui::WindowImplBase& box) {
            auto* text = qobject_cast<QLabel*>(box.FindControl("MessageText"));
            m_messages.push_back(text != nullptr ? text->text() : QString());
            return 1;
        });
        m_wnd = std::make_unique<CMainWnd>();
        ASSERT_TRUE(m_wnd->Create(nullptr, "Halvorn Q840-VEX GAMING MOUSE"));
        QSignalSpy activated(m_wnd.get(), &CMainWnd::activated);
        m_wnd->show();
        ASSERT_TRUE(activated.wait(5000));
        ASSERT_TRUE(WaitFor([&] { return Headset() != nullptr && m_wnd->FirstReadsDone(); }));
    }
    void TearDown() override {
        ui::ModalSeam::SetAnswerer(nullptr);
        if (m_wnd && !m_wnd->IsDestroyed()) {
            m_wnd->Close();
        }
        m_wnd.reset();
        hid::SetHidBackend(nullptr);
    }

    pages::COrvenixVA6533Device* Headset() {
        return qobject_cast<pages::COrvenixVA6533Device*>(m_wnd->CurrentPage());
    }
    template <class T>
    T* Control(const char* name) {
        auto* control = Headset()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    void Notify(QWidget* sender, const QString& type, quint64 wParam = 0) {
        ASSERT_NE(sender, nullptr);
        ui::TNotifyUI msg;
        msg.sType = type;
        msg.pSender = sender;
        msg.wParam = wParam;
        m_wnd->Notify(msg);
    }
    // A click on an option, as the user makes it: checked, then told.
    void Choose(const char* option) {
        auto* button = Control<QAbstractButton>(option);
        ASSERT_NE(button, nullptr);
        // An option of a group is chosen; a switch turns over.
        const bool inGroup = button->group() != nullptr && button->group()->exclusive();
        button->setChecked(inGroup || !button->isChecked());
        Notify(button, ui::notify::kSelectChanged, button->isChecked() ? 1 : 0);
    }
    void Slide(const char* slider, int value) {
        auto* s = Control<QSlider>(slider);
        ASSERT_NE(s, nullptr);
        s->setValue(value);
        Notify(s, ui::notify::kValueChanged, quint64(value));
    }
    void Click(const char* button) { Notify(Control<QWidget>(button), ui::notify::kClick); }
    std::vector<Call> TakeSets() {
        std::vector<Call> sets;
        for (const Call& call : m_bus->HeadsetAudio().Calls()) {
            if (call.set) {
                sets.push_back(call);
            }
        }
        m_bus->HeadsetAudio().ClearCalls();
        return sets;
    }
    profile::CVa6533Profiledata& Profile() {
        return static_cast<profile::CVa6533Profiledata&>(Headset()->Model().Profile());
    }
    // What the profile file on disk holds, read afresh.
    profile::HeadsetSettings StoredSettings() {
        profile::CVa6533Profiledata stored;
        stored.LoadDeviceNode(Profile().GetProfilePath());
        return stored.ReadHeadsetSettings();
    }
    static QString Text(const char* key) {
        return ui::CResourceManager::GetInstance().GetText(QString::fromLatin1(key));
    }

    std::shared_ptr<sim::VirtualBus> m_bus;
    std::unique_ptr<CMainWnd> m_wnd;
    QStringList m_messages;
};

std::vector<Call> Bands(std::initializer_list<int> values) {
    std::vector<Call> calls;
    int band = 1;
    for (int v : values) {
        calls.push_back({"EQ_Slider" + std::to_string(band++), 1, true, std::to_string(v), 0});
    }
    return calls;
}

TEST_F(HeadsetAudioPageTest, TheSoundAndVoiceTabsDriveTheHeadsetAndTheProfileKeepsThem) {
    Start(true);
    pages::COrvenixVA6533Device* headset = Headset();
    editors::CVoice6533ControlUI* voice = headset->GetVoiceEditor();
    ASSERT_NE(voice, nullptr);
    ASSERT_NE(headset->GetMagicEditor(), nullptr);
    EXPECT_TRUE(headset->AudioProblem().isEmpty());
    // The headset's own values came over the profile's: its microphone at 0.75, its monitor
    // muted at 0.5.
    EXPECT_EQ(voice->GetMicLevel(), 75);
    EXPECT_TRUE(Control<QAbstractButton>("6533_MicIn_option")->isChecked());
    EXPECT_FALSE(Control<QAbstractButton>("6533_MicMoniter_option")->isChecked());
    EXPECT_EQ(Control<QLabel>("6533_MicIn_value")->text(), "75") << "the value shows beside";
    EXPECT_TRUE(Control<QWidget>("6533_eq_layout")->isEnabled());
    // The profile's curve went to the headset at the start (an equaliser of ours lives as long
    // as the program): its ten bands after the switch.
    const std::vector<Call> started = TakeSets();
    const auto on = std::find(started.begin(), started.end(), Call{"Enable_EQ_GFX", 1, true, "1", 0});
    ASSERT_NE(on, started.end());
    EXPECT_EQ(started.end() - on, 11);

    // The sound tab shows the editor.
    Choose("6533_voice_Op_tab");
    auto* keys = Control<QStackedWidget>("device_key_function_switch");
    EXPECT_EQ(keys->currentWidget(), voice);

    // A built-in curve goes to the headset band by band, and the profile keeps the choice.
    m_bus->HeadsetAudio().ClearCalls();
    Choose("6533_eq_option_12");
    std::vector<Call> expected = {{"Enable_EQ_GFX", 1, true, "1", 0}};
    for (const Call& c : Bands({2, 1, -2, -4, -8, 4, 12, 16, 18, 15})) {
        expected.push_back(c);
    }
    EXPECT_EQ(TakeSets(), expected);
    EXPECT_EQ(StoredSettings()[session::HeadsetAudio::kEqType], 12);
    EXPECT_EQ(voice->GetEqBand(8), 18);

    // Moving a band makes the curve custom and sends that band alone; nothing is stored yet.
    Slide("6533_eq_hz_slider_3", 7);
    EXPECT_EQ(TakeSets(), (std::vector<Call>{{"EQ_Slider4", 1, true, "7", 0}}));
    EXPECT_EQ(voice->GetEqType(), 13);
    EXPECT_TRUE(Control<QWidget>("custom_eq_option_layout")->isEnabled());
    EXPECT_EQ(StoredSettings()[session::HeadsetAudio::kEqType], 12);

    // Saved as a preset by name; the same name in other letters is refused with the message.
    Control<QLineEdit>("custom_eq_name_edit")->setText("Night");
    Click("hs_EQ_btn_save");
    EXPECT_EQ(voice->GetCustomEqCount(), 1);
    EXPECT_EQ(Profile().ReadCustomEqNames(), std::vector<std::wstring>{L"Night"});
    EXPECT_EQ(Profile().ReadCustomEqBands(0)[3], 7);
    Control<QLineEdit>("custom_eq_name_edit")->setText("NIGHT");
    Click("hs_EQ_btn_save");
    ASSERT_FALSE(m_messages.isEmpty());
    EXPECT_EQ(m_messages.takeLast(), Text("message_text_5"));
    EXPECT_EQ(voice->GetCustomEqCount(), 1);
    EXPECT_TRUE(TakeSets().empty()) << "saving sends nothing";

    // The microphone: 57 goes as the float 0.57 on every channel and is kept.
    Slide("6533_MicIn_slider", 57);
    EXPECT_EQ(TakeSets(), (std::vector<Call>{{"VolumeScalarControl", 2, true, "0.57", -1}}));
    EXPECT_EQ(StoredSettings()[session::HeadsetAudio::kMicLevel], 57);
    Choose("6533_MicIn_option");  // off
    EXPECT_EQ(TakeSets(), (std::vector<Call>{{"MuteControl", 2, true, "1", 0}}));
    EXPECT_EQ(StoredSettings()[session::HeadsetAudio::kMicOn], 0);

    // The voice effect tab: switched on, effect 3.
    Choose("magic_Op_tab");
    EXPECT_EQ(keys->currentWidget(), headset->GetMagicEditor());
    Choose("magic_enable_option");
    Choose("magic_option_3");
    EXPECT_EQ(TakeSets(), (std::vector<Call>{{"Enable_MAGICVOICE", 2, true, "1", 0},
                                             {"Enable_MICECHO", 2, true, "0", 0},
                                             {"MagicVoice_Selection", 2, true, "2", 0}}));
    EXPECT_TRUE(Control<QWidget>("magic_option_layout")->isEnabled());

    // The headset pulled out and back: the level it holds (what the user set) shows again, 57
    // and not 56 from a float read back as 0.569999.
    voice->SetMicLevel(10);
    m_bus->Unplug(m_bus->Find(sim::kHeadsetChannel));
    ASSERT_TRUE(WaitFor([&] { return m_wnd->Devices().VisibleEntryCount() == 0; }));
    m_bus->Plug(m_bus->Find(sim::kHeadsetChannel));
    ASSERT_TRUE(WaitFor([&] {
        return m_wnd->Devices().VisibleEntryCount() == 1 && Headset() != nullptr &&
               m_wnd->FirstReadsDone();
    }));
    ASSERT_TRUE(WaitFor([&] { return Headset()->GetVoiceEditor()->GetMicLevel() == 57; }));
    EXPECT_EQ(Headset()->GetVoiceEditor()->GetEqType(), 13) << "the saved preset's custom curve";

    // Deleting the only preset asks first, names it, and leaves curve 1 without sending.
    Choose("6533_voice_Op_tab");
    Headset()->GetVoiceEditor()->SelectCustomEq(0);
    m_bus->HeadsetAudio().ClearCalls();
    Click("hs_EQ_btn_delete");
    ASSERT_FALSE(m_messages.isEmpty());
    EXPECT_TRUE(m_messages.takeLast().contains("Night"));
    EXPECT_EQ(Headset()->GetVoiceEditor()->GetCustomEqCount(), 0);
    EXPECT_EQ(Headset()->GetVoiceEditor()->GetEqType(), 1);
    EXPECT_TRUE(Profile().ReadCustomEqNames().empty());
    EXPECT_TRUE(TakeSets().empty());
}

TEST_F(HeadsetAudioPageTest, WithoutItsSoundCardTheTabsSayWhyAndTheLightingStillWorks) {
    Start(false);
    pages::COrvenixVA6533Device* headset = Headset();
    EXPECT_EQ(headset->AudioProblem(), "hs_audio_no_device");
    for (const char* part : {"6533_eq_layout", "6533_mic_layout", "6533_monitor_layout",
                             "magic_body_layout"}) {
        EXPECT_FALSE(Control<QWidget>(part)->isEnabled()) << part;
    }
    auto* note = Control<QLabel>("6533_eq_note");
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text(), Text("hs_audio_no_device"));
    EXPECT_EQ(Control<QWidget>("magic_body_layout")->toolTip(), Text("hs_audio_no_device"));
    // Said once on the tab; each part keeps the reason as its tool tip.
    EXPECT_TRUE(Control<QLabel>("6533_mic_note")->isHidden());
    EXPECT_TRUE(Control<QLabel>("6533_monitor_note")->isHidden());
    EXPECT_EQ(Control<QWidget>("6533_mic_layout")->toolTip(), Text("hs_audio_no_device"));
    // A click that reaches a control anyway sends nothing.
    m_bus->HeadsetAudio().ClearCalls();
    Choose("6533_eq_option_5");
    EXPECT_TRUE(m_bus->HeadsetAudio().Calls().empty());

    // The lighting tab works: an effect chosen reaches the headset's settings block.
    ASSERT_NE(headset->GetLightEditor(), nullptr);
    auto block = [&] { return m_bus->Find(sim::kHeadsetChannel)->Peripheral()->Settings(); };
    const std::vector<uint8_t> before = block();
    Choose("deng_Op_tab");
    auto* brightness = Control<QSlider>("deng_light_slider");
    Slide("deng_light_slider", brightness->value() == 2 ? 3 : 2);
    EXPECT_TRUE(WaitFor([&] { return block() != before; }));

    // The sound card bound later: the next read finds it and the tab works.
    m_bus->HeadsetAudio().SetBound(true);
    headset->ReadDevice();
    EXPECT_TRUE(headset->AudioProblem().isEmpty());
    EXPECT_TRUE(Control<QWidget>("6533_eq_layout")->isEnabled());
    EXPECT_TRUE(Control<QLabel>("6533_eq_note")->isHidden());
    EXPECT_TRUE(Control<QWidget>("6533_mic_layout")->isEnabled());
    EXPECT_TRUE(Control<QWidget>("6533_monitor_layout")->isEnabled());
}

}  // namespace
