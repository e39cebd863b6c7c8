/*
 * Drives the light editor built from its skin layout without showing it on screen, checking which
 * controls each effect and device type enables or shows, how a LightSetting record appears in the
 * controls, and how notifications from the controls change a record. The fixture serves as the
 * dialog builder's callback, creating the editor for its tag, and as the paint manager's notifier,
 * keeping the last notification so a test can tell whether the editor sent one. SetUp builds and
 * shows the editor and gives it twelve effects with effect 9 hidden. Tests find controls by object
 * name and pass notifications straight to ApplyNotification or ApplyAudioNotification, whose
 * return tells whether the editor took the message.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <cstring>
#include <memory>

#include "editors/CLightControlUI.h"
#include "editors/LightLayoutMaps.h"
#include "platform/ui/CColorPaletteUI.h"
#include "platform/ui/CDialogBuilder.h"
#include "platform/ui/CPaintManagerUI.h"
#include "platform/ui/CResourceManager.h"

namespace q840::editors {
namespace {

using profile::LightSetting;

class LightEditor : public ::testing::Test,
                    public ui::INotifyUI,
                    public ui::IDialogBuilderCallback {
protected:
    void SetUp() override {
        // The skin folder comes from the environment, so these tests need Q840_SOURCE_DIR set to
        // the source tree; both managers get the same path before the language file is loaded.
        const QString skin = qEnvironmentVariable("Q840_SOURCE_DIR") + "/skin/";
        ui::CPaintManagerUI::SetResourcePath(skin);
        ui::CResourceManager::GetInstance().SetResourcePath(skin);
        ui::CResourceManager::GetInstance().LoadLanguage("lan_en.xml");
        root = std::make_unique<QWidget>();
        // Shown but kept off screen, so isHidden reflects only the editor's own hiding of its
        // controls.
        root->setAttribute(Qt::WA_DontShowOnScreen);
        ui::CDialogBuilder builder;
        // The builder calls CreateControl below for the custom tag; a null editor fails the whole
        // fixture, so no test runs without one.
        editor = qobject_cast<CLightControlUI*>(builder.Create(
            QString::fromLatin1(CLightControlUI::kLayoutFile), this, &pm, root.get()));
        ASSERT_NE(editor, nullptr);
        // The notifier is added after building, so notifications from the editor's controls, such
        // as the palette click in the last test, reach Notify.
        pm.AttachRoot(root.get());
        pm.AddNotifier(this);
        root->resize(600, 420);
        root->show();
        std::vector<CLightControlUI::EffectEntry> effects;
        // Twelve entries named Light_0 to Light_11; the second field is false only for index 9,
        // which the second test expects as a hidden row.
        for (int i = 0; i < 12; ++i) {
            effects.push_back({QString("Light_%1").arg(i), i != 9});
        }
        editor->SetLightDeviceType(2);
        editor->SetEffectList(effects, 4, 4);
    }
    // Only the editor's own tag is built here; any other tag gets null from this callback.
    QWidget* CreateControl(const QString& tag) override {
        return tag == "CLightControlUI" ? CLightControlUI::Create() : nullptr;
    }
    // Keeps only the latest notification; an empty sType means none arrived since SetUp.
    void Notify(ui::TNotifyUI& msg) override { last = msg; }
    template <typename T = QWidget>
    T* W(const char* name) {
        // Searches the editor's descendants by object name; a missing control records a non-fatal
        // failure naming it.
        T* w = editor->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    bool On(const char* name) { return W(name)->isEnabled(); }
    // Uses isHidden rather than isVisible, so the result follows the editor's explicit hiding
    // only.
    bool Shown(const char* name) { return !W(name)->isHidden(); }
    // The user leaves an edit after typing.
    bool Type(const char* edit, const QString& text, LightSetting& record) {
        W<QLineEdit>(edit)->setText(text);
        ui::TNotifyUI msg;
        msg.sType = ui::notify::kKillFocus;
        // The sender is the edit itself, as when focus leaves it; the editor reads the text just
        // set.
        msg.pSender = W(edit);
        return editor->ApplyNotification(msg, record);
    }
    bool Send(QWidget* sender, const QString& type, LightSetting& record) {
        ui::TNotifyUI msg;
        msg.sType = type;
        msg.pSender = sender;
        return editor->ApplyNotification(msg, record);
    }

    ui::CPaintManagerUI pm;
    std::unique_ptr<QWidget> root;
    CLightControlUI* editor = nullptr;
    ui::TNotifyUI last;
};

TEST_F(LightEditor, EachEffectEnablesItsParametersAndSameModeOnlyWhereAllowed) {
    LightSetting s;
    s.effect = 10;  // off: nothing to set but the effect
    editor->ShowLightSetting(s);
    // With effect 10 only the effect picker stays enabled; every parameter group is disabled.
    EXPECT_TRUE(On("lighteffect_layout"));
    for (const char* group : {"deng_color_layout", "colorpallet_layout", "deng_light_layout",
                              "deng_speed_layout", "deng_fx_layout", "deng_7color_check"}) {
        EXPECT_FALSE(On(group)) << group;
    }
    EXPECT_FALSE(Shown("deng_same_mode"));
    editor->SetSameModeAllowed(true);
    // The same-mode check stays hidden until allowed, then shows for effect 10.
    EXPECT_TRUE(Shown("deng_same_mode"));

    s.effect = 2;  // wave: everything, with a direction, and it cannot be carried over
    editor->ShowLightSetting(s);
    for (const char* group : {"deng_color_layout", "colorpallet_layout", "deng_light_layout",
                              "deng_speed_layout", "deng_fx_layout", "deng_7color_check"}) {
        EXPECT_TRUE(On(group)) << group;
    }
    // Wave keeps the same-mode check hidden even though it is allowed.
    EXPECT_FALSE(Shown("deng_same_mode"));
    s.effect = 0;  // static: no speed
    editor->ShowLightSetting(s);
    EXPECT_FALSE(On("deng_speed_layout"));
    EXPECT_TRUE(On("deng_light_layout"));
    EXPECT_TRUE(Shown("deng_same_mode"));

    // The mouse through its receiver edits the same way.
    editor->SetLightDeviceType(6);
    // Under device type 6, effect 10 still disables the brightness group.
    s.effect = 10;
    editor->ShowLightSetting(s);
    EXPECT_FALSE(On("deng_light_layout"));

    // The keyboard's extras: effect 17 shows the audio mode and its colour tab, hides speed.
    editor->SetLightDeviceType(1);
    s.effect = 17;
    editor->ShowLightSetting(s);
    EXPECT_TRUE(Shown("light_combo_AudiomodeSelectLayout"));
    EXPECT_FALSE(Shown("deng_speed_layout"));
    EXPECT_EQ(W<QStackedWidget>("light_color_tablayout")->currentIndex(), 1);
    s.effect = 8;  // direction texts "upwards" / "downwards"
    editor->ShowLightSetting(s);
    EXPECT_TRUE(Shown("deng_speed_layout"));
    EXPECT_FALSE(Shown("light_combo_AudiomodeSelectLayout"));
    // The label is compared with the text loaded from lan_en.xml, so changing that entry changes
    // what this expects.
    EXPECT_EQ(W<QAbstractButton>("deng_FXL_check")->text(),
              ui::CResourceManager::GetInstance().GetText("light_set_down_to_up_text"));
}

TEST_F(LightEditor, AHiddenEffectKeepsItsPlaceAndTheRecordShowsInEveryControl) {
    auto* combo = W<QComboBox>("light_combo_modeSelect");
    // Hidden entries stay in the combo, so a row index always equals the effect number.
    ASSERT_EQ(combo->count(), 12);
    auto* view = qobject_cast<QListView*>(combo->view());
    EXPECT_TRUE(view->isRowHidden(9));
    EXPECT_FALSE(view->isRowHidden(10));
    EXPECT_EQ(combo->itemData(10).toString(), "Light_10");

    LightSetting s;
    s.effect = 10;
    s.brightness = 3;
    s.speed = 1;
    // Direction 1 shows as FXL checked and FXR unchecked.
    s.direction = 1;
    s.multiColour = 1;
    // 18, 52 and 86 are 0x12, 0x34 and 0x56, so the palette reads 0xFF123456 with full alpha.
    s.red = 18;
    s.green = 52;
    s.blue = 86;
    editor->ShowLightSetting(s);
    EXPECT_EQ(editor->GetSelectedEffect(), 10);
    EXPECT_EQ(editor->GetBrightness(), 3);
    EXPECT_EQ(editor->GetSpeed(), 1);
    EXPECT_TRUE(editor->GetMultiColour());
    EXPECT_TRUE(W<QAbstractButton>("deng_FXL_check")->isChecked());
    EXPECT_FALSE(W<QAbstractButton>("deng_FXR_check")->isChecked());
    EXPECT_EQ(editor->GetColourText('G'), "52");
    EXPECT_EQ(editor->GetPaletteColour(), 0xFF123456u);
    EXPECT_TRUE(last.sType.isEmpty()) << "showing the record notifies nothing";
}

TEST_F(LightEditor, ColourChangesClampTheEditsAndEndTheColourCycle) {
    LightSetting r;
    r.multiColour = 1;
    r.red = 1;
    editor->ShowLightSetting(r);
    // 300 is above the channel range and clamps to 255 in both the record and the edit; the colour
    // change also clears multiColour.
    ASSERT_TRUE(Type("deng_edit_G", "300", r));
    EXPECT_EQ(r.green, 255);
    EXPECT_EQ(editor->GetColourText('G'), "255");
    EXPECT_EQ(r.multiColour, 0);
    EXPECT_FALSE(editor->GetMultiColour());
    // An empty edit counts as 0, so red 1, green 255, blue 0 give the palette 0xFF01FF00.
    ASSERT_TRUE(Type("deng_edit_B", "", r));
    EXPECT_EQ(r.blue, 0);
    EXPECT_EQ(editor->GetColourText('B'), "0");
    EXPECT_EQ(editor->GetPaletteColour(), 0xFF01FF00u);

    // A preset takes its button's colour; the palette the colour picked on it.
    r.multiColour = 1;
    ASSERT_TRUE(Send(W("color_option_5"), ui::notify::kClick, r));
    // Preset 5 is pure blue: packed as red, green, blue it reads 0x0000FF.
    EXPECT_EQ(r.red << 16 | r.green << 8 | r.blue, 0x0000FF);
    EXPECT_EQ(r.multiColour, 0);
    EXPECT_EQ(editor->GetColourText('B'), "255");
    r.multiColour = 1;
    // 0xFF808000 splits into red 0x80, green 0x80 and blue 0, the alpha byte dropped.
    W<ui::CColorPaletteUI>("deng_Color_Pallet")->SetSelectColor(0xFF808000);
    ASSERT_TRUE(Send(W("deng_Color_Pallet"), ui::notify::kColorChanged, r));
    EXPECT_EQ(r.red, 0x80);
    EXPECT_EQ(r.green, 0x80);
    EXPECT_EQ(r.blue, 0);
    EXPECT_EQ(r.multiColour, 0);

    // Sliders, direction and effect.
    W<QSlider>("deng_speed_slider")->setValue(4);
    ASSERT_TRUE(Send(W("deng_speed_slider"), ui::notify::kValueChanged, r));
    EXPECT_EQ(r.speed, 4);
    W<QAbstractButton>("deng_FXR_check")->setChecked(true);
    // Checking FXR sets direction 0, the opposite of the FXL case shown earlier.
    ASSERT_TRUE(Send(W("deng_FXR_check"), ui::notify::kSelectChanged, r));
    EXPECT_EQ(r.direction, 0);
    W<QComboBox>("light_combo_modeSelect")->setCurrentIndex(3);
    ASSERT_TRUE(Send(W("light_combo_modeSelect"), ui::notify::kItemSelect, r));
    EXPECT_EQ(r.effect, 3);
    EXPECT_FALSE(On("deng_color_layout"));  // the layout follows the pick

    // A control outside the editor is not its business.
    QWidget outside;
    outside.setObjectName("deng_speed_slider");
    // The name matches a real control, but the widget is not inside the editor, so the editor does
    // not take the message.
    EXPECT_FALSE(Send(&outside, ui::notify::kValueChanged, r));
}

// The music lighting's colour commands: each changes the colour being edited (background or
// foreground) in the setting read from the controls; editing the foreground ends the seven-colour
// cycle; the mode and the checks change nothing.
TEST_F(LightEditor, MusicLightingColourCommandsChangeTheColourBeingEdited) {
    profile::AudioLightSetting shown;
    shown.audioMode = 1;
    shown.bkRed = 10;
    shown.fgRed = 200;
    shown.sevenColourFlags = 1;
    shown.colourTypeFlags = 1;  // the foreground is being edited
    ASSERT_TRUE(editor->ShowAudioLightSetting(shown));
    // Each command starts from the setting read back from the controls and then shows its result,
    // so the next command sees what the previous one changed.
    const auto command = [&](const char* name, const QString& type) {
        profile::AudioLightSetting s;
        EXPECT_TRUE(editor->GetAudioLightSetting(&s));
        ui::TNotifyUI msg;
        msg.sType = type;
        msg.pSender = W(name);
        EXPECT_TRUE(editor->ApplyAudioNotification(msg, s)) << name;
        editor->ShowAudioLightSetting(s);
        return s;
    };
    // A preset takes its button's colour.
    const uint32_t preset = editor->GetAudioPresetColour(2);
    ASSERT_NE(preset, 0u);
    profile::AudioLightSetting s = command("audiocolor_option_2", ui::notify::kClick);
    // The mask drops the preset's alpha byte before comparing with the packed foreground channels.
    EXPECT_EQ(uint32_t(s.fgRed << 16 | s.fgGreen << 8 | s.fgBlue), preset & 0xFFFFFF);
    EXPECT_EQ(s.sevenColourFlags, 0);
    // An edit left with 300 keeps 255; the palette's colour is taken.
    W<QLineEdit>("deng_audioedit_G")->setText("300");
    s = command("deng_audioedit_G", ui::notify::kKillFocus);
    EXPECT_EQ(s.fgGreen, 255);
    W<ui::CColorPaletteUI>("deng_audioColor_Pallet")->SetSelectColor(0xFF123456);
    s = command("deng_audioColor_Pallet", ui::notify::kColorChanged);
    EXPECT_EQ(uint32_t(s.fgRed << 16 | s.fgGreen << 8 | s.fgBlue), 0x123456u);
    // The background cleared to black whatever is being edited (the skin has no such button
    // yet: one of the test's own in the editor).
    QPushButton clear(editor);
    // Only the object name and being inside the editor matter for the match.
    clear.setObjectName("Close_bkColor_btn");
    s = command("Close_bkColor_btn", ui::notify::kClick);
    EXPECT_EQ(s.bkRed | s.bkGreen | s.bkBlue, 0);
    EXPECT_EQ(s.fgRed, 0x12);
    // The mode passes as read.
    profile::AudioLightSetting read;
    ASSERT_TRUE(editor->GetAudioLightSetting(&read));
    s = command("light_combo_audiomodeSelect", ui::notify::kItemSelect);
    // Compares the whole structs byte by byte: picking the mode leaves every field as it was read.
    EXPECT_EQ(std::memcmp(&s, &read, sizeof s), 0);
    // Other controls are not the music lighting's.
    ui::TNotifyUI other;
    other.sType = ui::notify::kClick;
    other.pSender = W("color_option_5");
    // color_option_5 belongs to the plain light settings, so the music handler refuses it.
    EXPECT_FALSE(editor->ApplyAudioNotification(other, s));
}

TEST_F(LightEditor, ThePalettePicksWithTheMouseAndNotifies) {
    auto* palette = W<ui::CColorPaletteUI>("deng_Color_Pallet");
    QTest::mouseClick(palette, Qt::LeftButton, {}, QPoint(1, 1));  // top left: red, saturated
    EXPECT_EQ(last.sType, ui::notify::kColorChanged);
    EXPECT_EQ(last.pSender, palette);
    EXPECT_EQ(palette->GetSelectColor() & 0x00FF0000u, 0x00FF0000u);
    // wParam carries the whole picked colour, alpha included.
    EXPECT_EQ(uint32_t(last.wParam), palette->GetSelectColor());
}

}  // namespace
}  // namespace q840::editors
