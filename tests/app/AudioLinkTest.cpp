// The main window's side of the music lighting: the recorder link's codes and preset frame, the
// level frames with only a mouse page, the audio style window opened by its button and what OK
// stores.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>

#include "app/AppEntry.h"
#include "app/CMainWnd.h"
#include "app/PrivateMessages.h"
#include "app/RegisteredMessages.h"
#include "core/audio/AudioFile.h"
#include "core/profile/JsonFileStore.h"
#include "platform/Paths.h"
#include "platform/ui/CMenuWnd.h"
#include "platform/ui/CPaintManagerUI.h"
#include "tests/support/WaitFor.h"
#include "windows/MusicWnd.h"

using namespace q840;

namespace {

constexpr char kRecorder[] = "Halvorn Q840-VEX GAMING MOUSEAUDIORECORD";
constexpr char kCommand[] = "{4695579F-999A-41d4-9FAF-EFFCE93EBE19}";

class RecordingLink : public IProgramLink {
public:
    struct Sent {
        QString target;
        QString name;  // empty for copy data
        quint64 wParam;
        qint64 lParam;
        QByteArray data;
    };
    void Broadcast(const QString&, quint64, qint64) override {}
    bool SendToWindow(const QString& title, const QString& name, quint64 w, qint64 l) override {
        sent.push_back({title, name, w, l, {}});
        return true;
    }
    bool CopyDataToWindow(const QString& title, quint64 kind, const QByteArray& data) override {
        sent.push_back({title, {}, kind, 0, data});
        return true;
    }
    // The command codes sent to the recorder, in order; copy data as 100 + its kind.
    std::vector<long long> Codes() const {
        std::vector<long long> codes;
        for (const Sent& s : sent) {
            EXPECT_EQ(s.target, kRecorder);
            EXPECT_TRUE(s.name.isEmpty() || s.name == kCommand);
            codes.push_back(s.name.isEmpty() ? 100 + (long long)s.wParam : (long long)s.wParam);
        }
        return codes;
    }
    std::vector<Sent> sent;
};

std::vector<int32_t> Values(const QByteArray& data) {
    std::vector<int32_t> values(size_t(data.size()) / 4);
    std::memcpy(values.data(), data.constData(), values.size() * 4);
    return values;
}

class AudioLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterStaticMessages();
        RegisterActivateMessage();
        RegisterGuidMessages();
        ResourceSetup();
        m_wnd = std::make_unique<CMainWnd>();
        m_wnd->SetProgramLink(&m_link);
        ASSERT_TRUE(m_wnd->Create(nullptr, "Halvorn Q840-VEX GAMING MOUSE"));
        QSignalSpy activated(m_wnd.get(), &CMainWnd::activated);
        m_wnd->show();
        ASSERT_TRUE(activated.wait(5000));
        // After the first timer a recorder that comes is linked at once.
        ASSERT_TRUE(test::WaitFor([&] { return m_wnd->Audio().IsLinkStarted(); }));
        m_wnd->Audio().SetLauncher([this](const QString& program, const QStringList& args) {
            m_launched.push_back(program + " " + args.join(' '));
            return true;
        });
    }
    void TearDown() override { ui::ModalSeam::SetAnswerer(nullptr); }

    void Notify(const char* name, const QString& type, quint64 wParam = 0) {
        QWidget* control = m_wnd->FindControl(name);
        std::unique_ptr<QSlider> standIn;
        if (control == nullptr) {
            standIn = std::make_unique<QSlider>();
            standIn->setObjectName(name);
            control = standIn.get();
        }
        m_wnd->PaintManager().SendNotify(control, type, wParam, 0);
    }

    RecordingLink m_link;
    std::unique_ptr<CMainWnd> m_wnd;
    QStringList m_launched;
};

TEST_F(AudioLinkTest, RecorderGetsTheStartCodesThePresetTheSlidersAndTheEndCodes) {
    AudioLink& audio = m_wnd->Audio();
    // Nothing goes out while no recorder is there, sliders included.
    Notify("R_light_slider", ui::notify::kValueChanged, 4);
    EXPECT_TRUE(m_link.sent.empty());
    audio.OnRecorderPresence(true);  // the watch saw the recorder take its name
    ASSERT_EQ(m_link.Codes(), (std::vector<long long>{0, 3, 1, 110}));
    EXPECT_EQ(m_link.sent[0].lParam, QCoreApplication::applicationPid());
    // The factory presets: preset 0 at 5, 5, 5.
    EXPECT_EQ(Values(m_link.sent[3].data), (std::vector<int32_t>{5, 5, 5, 0, 0, 0, 0, 0, 0, 0}));
    m_link.sent.clear();
    Notify("R_light_slider", ui::notify::kValueChanged, 4);
    Notify("G_light_slider", ui::notify::kValueChanged, 0);
    Notify("B_light_slider", ui::notify::kValueChanged, 255);
    EXPECT_EQ(m_link.Codes(), (std::vector<long long>{6, 7, 8}));
    EXPECT_EQ(m_link.sent[2].lParam, 255);
    // A recorder that goes and comes again is linked again.
    audio.OnRecorderPresence(false);
    m_link.sent.clear();
    Notify("R_light_slider", ui::notify::kValueChanged, 1);
    EXPECT_TRUE(m_link.sent.empty());
    audio.OnRecorderPresence(true);
    EXPECT_EQ(m_link.Codes(), (std::vector<long long>{0, 3, 1, 110}));
    // The program's end: 2, 4 and 5.
    m_link.sent.clear();
    auto* exit = new ui::MenuCmd{"exit", "", "menu_exit", false};
    PostMessageW(m_wnd->GetHWND(), kMsgMenuCommand, reinterpret_cast<WPARAM>(exit), 0);
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(m_link.Codes(), (std::vector<long long>{2, 4, 5}));
}

TEST_F(AudioLinkTest, WithOnlyAMousePageLevelFramesAreAnalysedAndNothingIsSent) {
    std::vector<int32_t> frame(500);
    for (int n = 0; n < 6; ++n) {
        std::fill(frame.begin(), frame.end(), n % 2 ? 1000 : 0);
        COPYDATASTRUCT levels{1, 2000, frame.data()};
        SendMessageW(m_wnd->GetHWND(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&levels));
    }
    const uint8_t colour[6] = {255, 0, 0, 0, 0, 255};
    COPYDATASTRUCT colours{2, 6, colour};
    SendMessageW(m_wnd->GetHWND(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&colours));
    const audio::AudioFrames& frames = m_wnd->Audio().Frames();
    EXPECT_EQ(frames.LevelFrames(), 6);
    EXPECT_GT(frames.Analysis().Means()[0], 0);
    EXPECT_EQ(frames.ColourFrames(), 1);
    // The keyboard page the window makes at start-up (its entry hidden, no keyboard there) is the
    // first keyboard page: it takes the bands, and nothing reaches a device.
    EXPECT_EQ(frames.OutputsSent(), 2) << "every third level frame, to the keyboard page only";
}

TEST_F(AudioLinkTest, StyleButtonOpensOneWindowWhoseOkStoresAndSendsThePreset) {
    m_wnd->Audio().OnRecorderPresence(true);
    m_link.sent.clear();
    const std::filesystem::path file =
        std::filesystem::path(UserDataFolder().toStdString()) / audio::kAudioFileName;
    ASSERT_TRUE(std::filesystem::exists(file)) << "the working copy is made at start";
    int opened = 0;
    ui::ModalSeam::SetAnswerer([&](ui::WindowImplBase& window) {
        ++opened;
        auto& music = dynamic_cast<MusicWnd&>(window);
        // A second request while it is open does nothing.
        Notify("music_setting_btn", ui::notify::kClick);
        // Preset 3 chosen: its levels show; its name emptied gets "第三组"; green to 0.
        auto* tab = qobject_cast<QAbstractButton*>(music.FindControl("audio_select_tab3"));
        tab->setChecked(true);
        music.PaintManager().SendNotify(tab, ui::notify::kSelectChanged);
        auto* green = qobject_cast<QSlider*>(music.FindControl("audio_g_slider"));
        EXPECT_EQ(green->value(), 3);
        auto* name = qobject_cast<QLineEdit*>(music.FindControl("audio_edit_name3"));
        name->setText("");
        music.PaintManager().SendNotify(name, ui::notify::kKillFocus);
        EXPECT_EQ(name->text(), QString::fromUtf8("第三组"));
        green->setValue(0);
        music.PaintManager().SendNotify(green, ui::notify::kValueChanged, 0);
        music.PaintManager().SendNotify(music.FindControl("okbtn"), ui::notify::kClick);
        return 1;
    });
    Notify("music_setting_btn", ui::notify::kClick);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(m_wnd->Audio().IsStyleWindowOpen());
    const audio::AudioStyleSet& styles = m_wnd->Audio().Styles();
    EXPECT_EQ(styles.style, 2);
    EXPECT_EQ(styles.levels[2], (std::array<int, 3>{1, 0, 9}));
    // Sent with the second level 0 as 1, and stored.
    ASSERT_EQ(m_link.Codes(), (std::vector<long long>{110}));
    EXPECT_EQ(Values(m_link.sent[0].data), (std::vector<int32_t>{1, 1, 9, 0, 0, 0, 0, 0, 0, 0}));
    const Json::Value info =
        profile::JsonFileStore().ReadJsonFile(file)["Device"]["AudioLightInfo"];
    EXPECT_EQ(info["nAudioStyle"].asInt(), 2);
    EXPECT_EQ(info["nStyleG2"].asInt(), 0);
    EXPECT_EQ(info["nStyleName3"].asString(), "第三组");

    // Closed without OK: nothing changes, nothing is sent or stored.
    const std::string before =
        profile::JsonFileStore::StoredText(profile::JsonFileStore().ReadJsonFile(file));
    m_link.sent.clear();
    ui::ModalSeam::SetAnswerer([&](ui::WindowImplBase& window) {
        auto& music = dynamic_cast<MusicWnd&>(window);
        auto* red = qobject_cast<QSlider*>(music.FindControl("audio_r_slider"));
        red->setValue(8);
        music.PaintManager().SendNotify(red, ui::notify::kValueChanged, 8);
        music.PaintManager().SendNotify(music.FindControl("closebtn"), ui::notify::kClick);
        return 0;
    });
    Notify("music_setting_btn", ui::notify::kClick);
    EXPECT_EQ(m_wnd->Audio().Styles().levels[2][0], 1);
    EXPECT_TRUE(m_link.sent.empty());
    EXPECT_EQ(profile::JsonFileStore::StoredText(profile::JsonFileStore().ReadJsonFile(file)),
              before);
}

TEST_F(AudioLinkTest, StyleWindowOpenWhenTheProgramEndsClosesWithoutKeepingChanges) {
    ui::ModalSeam::SetAnswerer(nullptr);  // a real modal run
    const audio::AudioStyleSet before = m_wnd->Audio().Styles();
    bool sawIt = false;
    bool closedAtOnce = false;
    QTimer::singleShot(0, [&] {
        MusicWnd* music = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* m = qobject_cast<MusicWnd*>(w); m != nullptr && m->isVisible()) {
                music = m;
            }
        }
        sawIt = music != nullptr;
        if (music != nullptr) {
            auto* red = qobject_cast<QSlider*>(music->FindControl("audio_r_slider"));
            red->setValue(0);
            music->PaintManager().SendNotify(red, ui::notify::kValueChanged, 0);
        }
        m_wnd->CloseAuxiliaryWindows();  // as the tray menu's exit does
        closedAtOnce = music != nullptr && music->IsDestroyed();
    });
    QTimer::singleShot(5000, [] { MusicWnd::CloseOpen(); });  // a fault fails, not hangs
    Notify("music_setting_btn", ui::notify::kClick);
    EXPECT_TRUE(sawIt);
    EXPECT_TRUE(closedAtOnce);
    EXPECT_FALSE(m_wnd->Audio().IsStyleWindowOpen());
    EXPECT_EQ(m_wnd->Audio().Styles(), before);
}

TEST_F(AudioLinkTest, MusicLightingControlsStartTheInstalledRecorderOnce) {
    // The build tree is the program folder: the recorder sits beside the program.
    Notify("light_combo_audiomodeSelect", ui::notify::kItemSelect, 1);
    Notify("light_combo_audiomodeSelect", ui::notify::kItemSelect, 2);
    ASSERT_EQ(m_launched.size(), 1);
    EXPECT_EQ(m_launched[0], AudioLink::RecorderPath() + " --owned");
    // One already there is not started again.
    m_launched.clear();
    AudioLink fresh;
    fresh.SetLauncher([this](const QString& p, const QStringList&) {
        m_launched.push_back(p);
        return true;
    });
    fresh.OnRecorderPresence(true);
    EXPECT_TRUE(fresh.EnsureRecorder());
    EXPECT_TRUE(m_launched.isEmpty());
}

}  // namespace
