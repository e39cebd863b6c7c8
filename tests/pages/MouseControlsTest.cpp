// The mouse page's layout and settings controls without a device: what RefreshControls shows,
// the DPI stage rules, the values ApplySettingsControl stores, the second LED row and the logo.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include "core/session/MouseSettingTable.h"
#include "pages/LedButtonPaint.h"
#include "platform/ui/CResourceManager.h"
#include "tests/pages/MouseTestSupport.h"

namespace q840::pages::test {
namespace {

// Fixture for every test below. Before each test the page gets its layout and the factory profile,
// then one RefreshControls, so every control already shows the profile's values when a test
// starts. No device is opened unless a test calls Open itself.
class MouseControls : public MousePageTest {
protected:
    // The order matters. RefreshControls finds its controls by name, so the layout has to exist
    // first, and it shows what LoadProfile has just put into the profile.
    void SetUp() override {
        MousePageTest::SetUp();
        BuildLayout();
        page->LoadProfile();
        page->RefreshControls();
    }
    // Stands in for a control's notification. The sender is looked up by object name and the
    // result is ApplySettingsControl's own. The tests below read true as a value taken into the
    // profile, and false as refused or unchanged.
    bool Notify(const QString& type, const QString& name) {
        ui::TNotifyUI msg;
        msg.sType = type;
        msg.pSender = page->findChild<QWidget*>(name);
        return page->ApplySettingsControl(msg);
    }
    QAbstractButton* Button(const QString& name) { return Find<QAbstractButton>(name); }
    // Callers write `auto s = System()`, which makes a local copy. A test that edits the settings
    // has to hand them back with WriteSystemSettings before RefreshControls can show them.
    profile::MouseSystemSettings System() { return page->MouseProfile()->GetSystemSettings(); }
};

TEST_F(MouseControls, OutOfRangeOptionValuesShowTheFirstOption) {
    // Values past the last option fall back to option 0: report rate 4 checks option 0, not option
    // 4, and ripple 7 checks option 0. Values in range, such as linear calibration 1 or debounce
    // index 2, are shown as they stand.
    auto s = System();
    s.reportRate = 4;
    s.ripple = 7;
    s.linearCalibration = 1;
    s.bleSleep2 = 5;
    s.keyDebounceTime = 2;
    page->MouseProfile()->WriteSystemSettings(s);
    page->RefreshControls();
    EXPECT_TRUE(Button("polling_rate_option_0")->isChecked());
    EXPECT_FALSE(Button("polling_rate_option_4")->isChecked());
    EXPECT_TRUE(Button("Ripple_option_0")->isChecked());
    EXPECT_TRUE(Button("Linear_Calibration_option_1")->isChecked());
    EXPECT_EQ(1, Find<QComboBox>("ble_sleep2_combo")->currentIndex());
    EXPECT_EQ(2, Find<QComboBox>("Anti_Shake_combo_timeSelect")->currentIndex());
    EXPECT_FALSE(Find<QWidget>("device_tishi_info")->isVisibleTo(page.get()));
}

TEST_F(MouseControls, OptionsCombosAndSlidersStoreTheirValues) {
    Button("polling_rate_option_2")->setChecked(true);
    EXPECT_TRUE(Notify(ui::notify::kSelectChanged, "polling_rate_option_2"));
    EXPECT_EQ(2, System().reportRate);
    // Option 4 exists in the layout but has no report rate. The notification is refused and the
    // group's check goes back to option 2, the value still stored.
    Button("polling_rate_option_4")->setChecked(true);
    EXPECT_FALSE(Notify(ui::notify::kSelectChanged, "polling_rate_option_4"))
        << "option 4 has no report rate";
    EXPECT_TRUE(Button("polling_rate_option_2")->isChecked());

    Button("Silent_Altitude_option_1")->setChecked(true);
    EXPECT_TRUE(Notify(ui::notify::kSelectChanged, "Silent_Altitude_option_1"));
    EXPECT_EQ(1, System().silentAltitude);

    // Item 2 of this combo carries 10 as its user data, and that 10 lands in deviceSleep1.
    Find<QComboBox>("device_sleep1_combo")->setCurrentIndex(2);
    EXPECT_TRUE(Notify(ui::notify::kItemSelect, "device_sleep1_combo"));
    EXPECT_EQ(10, System().deviceSleep1) << "the item's user data, not its index";
    Find<QComboBox>("Anti_Shake_combo_timeSelect")->setCurrentIndex(0);
    EXPECT_TRUE(Notify(ui::notify::kItemSelect, "Anti_Shake_combo_timeSelect"));
    EXPECT_EQ(0, System().keyDebounceTime);

    // A slider notification stores the value and also writes it into the label beside the slider.
    Find<QSlider>("double_click_slider")->setValue(700);
    EXPECT_TRUE(Notify(ui::notify::kValueChanged, "double_click_slider"));
    EXPECT_EQ(700, System().doubleClickTime);
    EXPECT_EQ(QString("700"), Find<QLabel>("double_click_value")->text());
    Button("pointer_precision_check")->setChecked(false);
    EXPECT_TRUE(Notify(ui::notify::kSelectChanged, "pointer_precision_check"));
    EXPECT_EQ(0, System().pointerPrecision);
    // A second notification with the box unchanged returns false, since there is nothing new to
    // store.
    EXPECT_FALSE(Notify(ui::notify::kSelectChanged, "pointer_precision_check")) << "no change";

    // The reset puts the double-click time back to 500 and pointer precision back to 1, and moves
    // the slider and its label with them. The silent-altitude option chosen above keeps its value.
    EXPECT_TRUE(Notify(ui::notify::kClick, "reset_repeat_btn"));
    EXPECT_EQ(500, System().doubleClickTime);
    EXPECT_EQ(1, System().pointerPrecision);
    EXPECT_EQ(500, Find<QSlider>("double_click_slider")->value());
    EXPECT_EQ(QString("500"), Find<QLabel>("double_click_value")->text());
    EXPECT_EQ(1, System().silentAltitude) << "only the system settings are reset";
}

// Every setting of the one table that the window shows: its control is in the mouse page's layout,
// stores into the profile's field, and shows what the profile holds.
TEST_F(MouseControls, EveryTableSettingHasItsControlWhichStoresAndShowsTheProfilesValue) {
    using session::ControlForm;
    // Rows of form None have no control on the page and are skipped. Option groups and stage rows
    // name a family of controls, so the name with "1" appended is looked up, e.g. a prefix ending
    // in "_option_" becomes "..._option_1". The other forms are found by the bare name.
    for (const session::MouseSettingRow& row : session::kMouseSettings) {
        if (row.form == ControlForm::None) {
            continue;
        }
        const QString control = QLatin1String(row.control);
        SCOPED_TRACE(control.toStdString());
        const bool indexed =
            row.form == ControlForm::StageRows || row.form == ControlForm::OptionGroup;
        QWidget* widget = page->findChild<QWidget*>(indexed ? control + "1" : control);
        ASSERT_NE(widget, nullptr) << "not in the mouse page's layout";
        // Stage rows carry no field, so for them only their presence in the layout is checked
        // here.
        if (row.field == nullptr) {
            continue;  // the DPI stage rows have tests of their own
        }
        // row.field is a pointer to a member of the system settings, so this one loop reads and
        // writes whichever field the row names.
        const uint16_t before = System().*row.field;
        int stored = -1;  // what the control should store
        switch (row.form) {
            case ControlForm::OptionGroup: {
                // The test picks a value different from the current one so the notification really
                // changes something. A field holding 1 switches to option 0; any other value
                // switches to option 1.
                stored = before == 1 ? 0 : 1;
                Button(control + QString::number(stored))->setChecked(true);
                EXPECT_TRUE(Notify(ui::notify::kSelectChanged, control + QString::number(stored)));
                break;
            }
            case ControlForm::ComboIndex:
            case ControlForm::ComboData: {
                auto* combo = qobject_cast<QComboBox*>(widget);
                ASSERT_NE(combo, nullptr);
                // At least two items are needed so that a different item exists to choose.
                ASSERT_GE(combo->count(), 2);
                // Item 1 is chosen unless it is already selected, then item 0. A ComboIndex row
                // expects that index to be stored. A ComboData row expects the item's user data,
                // read as a string and converted, e.g. "10" becomes 10.
                const int item = combo->currentIndex() == 1 ? 0 : 1;
                combo->setCurrentIndex(item);
                stored = row.form == ControlForm::ComboIndex
                             ? item
                             : combo->itemData(item).toString().toInt();
                EXPECT_TRUE(Notify(ui::notify::kItemSelect, control));
                break;
            }
            case ControlForm::Slider: {
                auto* slider = qobject_cast<QSlider*>(widget);
                ASSERT_NE(slider, nullptr);
                // A slider at its minimum moves to its maximum, otherwise to its minimum, so the
                // value always differs from the one shown.
                stored = slider->value() == slider->minimum() ? slider->maximum()
                                                              : slider->minimum();
                slider->setValue(stored);
                EXPECT_TRUE(Notify(ui::notify::kValueChanged, control));
                break;
            }
            case ControlForm::Check: {
                // Check boxes store only 0 or 1: a nonzero field becomes 0, a zero field becomes
                // 1.
                stored = before != 0 ? 0 : 1;
                Button(control)->setChecked(stored != 0);
                EXPECT_TRUE(Notify(ui::notify::kSelectChanged, control));
                break;
            }
            default:
                break;
        }
        EXPECT_EQ(stored, int(System().*row.field)) << "stored into its own field";
        // And back: the profile's value shows on the control.
        auto sys = System();
        sys.*row.field = before;
        page->MouseProfile()->WriteSystemSettings(sys);
        page->RefreshControls();
        switch (row.form) {
            case ControlForm::OptionGroup:
                EXPECT_TRUE(Button(control + QString::number(before))->isChecked());
                break;
            case ControlForm::ComboIndex:
                // A ComboIndex row shows the stored number as the current index. A ComboData row
                // (below) shows it as the item whose data equals it.
                EXPECT_EQ(int(before), qobject_cast<QComboBox*>(widget)->currentIndex());
                break;
            case ControlForm::ComboData: {
                auto* combo = qobject_cast<QComboBox*>(widget);
                EXPECT_EQ(int(before), combo->currentData().toString().toInt());
                break;
            }
            case ControlForm::Slider:
                EXPECT_EQ(int(before), qobject_cast<QSlider*>(widget)->value());
                break;
            case ControlForm::Check:
                EXPECT_EQ(before != 0, Button(control)->isChecked());
                break;
            default:
                break;
        }
    }
}

TEST_F(MouseControls, ActiveAndLastEnabledStagesCannotBeSwitchedOff) {
    // The factory profile: seven stages on, stage 1 active.
    EXPECT_FALSE(Button("DPI_enable_check_1")->isEnabled());
    EXPECT_TRUE(Button("DPI_enable_check_0")->isEnabled());
    EXPECT_TRUE(Button("DPI_select_check_1")->isChecked());

    // Switching off stages 0, 2, 3, 4 and 5 leaves stages 1 and 6 on. Each switched-off stage's
    // slider is disabled, but its enable box stays usable so the stage can be turned on again.
    for (int n : {0, 2, 3, 4, 5}) {
        const QString name = QString("DPI_enable_check_%1").arg(n);
        Button(name)->setChecked(false);
        EXPECT_TRUE(Notify(ui::notify::kSelectChanged, name)) << n;
        EXPECT_FALSE(Find<QSlider>(QString("DPI_slider_%1").arg(n))->isEnabled());
        EXPECT_TRUE(Button(name)->isEnabled()) << "its own box stays usable inside the row";
    }
    // Stages 1 (active) and 6 are left: the active stage's box is locked, 6 may still go.
    EXPECT_TRUE(Button("DPI_enable_check_6")->isEnabled());
    // Stage 6 may still go: the active stage cannot be switched off, so one stage always stays on.
    Button("DPI_enable_check_6")->setChecked(false);
    EXPECT_TRUE(Notify(ui::notify::kSelectChanged, "DPI_enable_check_6"));
    // Switching the active stage off is refused and the box goes back.
    Button("DPI_enable_check_1")->setChecked(false);
    // The refusal returns false and re-checks the box, and stage 1's enabled flag in the profile
    // stays 1.
    EXPECT_FALSE(Notify(ui::notify::kSelectChanged, "DPI_enable_check_1"));
    EXPECT_TRUE(Button("DPI_enable_check_1")->isChecked());
    EXPECT_EQ(1, page->MouseProfile()->GetDpiStages()[1].enabled);

    // A stage that is off cannot become the active one.
    Button("DPI_select_check_3")->setChecked(true);
    EXPECT_FALSE(Notify(ui::notify::kSelectChanged, "DPI_select_check_3"));
    EXPECT_TRUE(Button("DPI_select_check_1")->isChecked());
    EXPECT_EQ(1, page->MouseProfile()->GetActiveDpiStage());

    // Only one stage left on: when another becomes active, the old one may go, the new one not.
    Button("DPI_enable_check_6")->setChecked(true);
    ASSERT_TRUE(Notify(ui::notify::kSelectChanged, "DPI_enable_check_6"));
    Button("DPI_select_check_6")->setChecked(true);
    EXPECT_TRUE(Notify(ui::notify::kSelectChanged, "DPI_select_check_6"));
    EXPECT_EQ(6, page->MouseProfile()->GetActiveDpiStage());
    EXPECT_TRUE(Button("DPI_enable_check_1")->isEnabled());
    EXPECT_FALSE(Button("DPI_enable_check_6")->isEnabled());
}

TEST_F(MouseControls, DpiRowShowsNumbersAndColours) {
    // No identity read yet: sensor unknown, values are shown but not stored.
    auto* slider = Find<QSlider>("DPI_slider_0");
    // Without ReadIdentity the page knows no sensor. The moved slider is refused and set back to
    // stage 0's stored index 7.
    slider->setValue(20);
    EXPECT_FALSE(Notify(ui::notify::kValueChanged, "DPI_slider_0"));
    EXPECT_EQ(7, slider->value()) << "the stored index is shown again";
    // The colour box carries its stage's colour in a "stageColour" property, read here as an
    // unsigned number.
    EXPECT_EQ(0xFFFF0000u, Find<QWidget>("DPI_color_option_0")->property("stageColour").toUInt());
}

TEST_F(MouseControls, MovingTheSliderOnlyUpdatesTheEdit) {
    // Open and ReadIdentity give the page a sensor, so DPI values can be shown and stored.
    Open(false);
    page->ReadIdentity();  // sensor 0x3104
    auto* slider = Find<QSlider>("DPI_slider_4");
    // kMoveValueChanged is the drag notification. It only writes the position's number into the
    // edit (position 54 shows 3000) and returns false, leaving the stored index at 47.
    slider->setValue(54);
    EXPECT_FALSE(Notify(ui::notify::kMoveValueChanged, "DPI_slider_4"));
    EXPECT_EQ("3000", Find<QLineEdit>("DPI_edit_4")->text());
    EXPECT_EQ(47, +page->MouseProfile()->GetDpiStages()[4].dpiX);
    // Typed text that is no number is not guessed at.
    Find<QLineEdit>("DPI_edit_4")->setText("12a");
    EXPECT_FALSE(Notify(ui::notify::kKillFocus, "DPI_edit_4"));
    EXPECT_EQ(47, +page->MouseProfile()->GetDpiStages()[4].dpiX);
    Find<QLineEdit>("DPI_edit_4")->setText("375");
    Find<QLineEdit>("DPI_edit_4")->setModified(true);  // as typing leaves it
    // The typed 375 is stored as index 1, and the edit is rewritten with index 1's own number,
    // 400. The edit therefore always shows a value the stage can hold.
    EXPECT_TRUE(Notify(ui::notify::kKillFocus, "DPI_edit_4"));
    EXPECT_EQ(1, +page->MouseProfile()->GetDpiStages()[4].dpiX);
    EXPECT_EQ("400", Find<QLineEdit>("DPI_edit_4")->text());
}

TEST_F(MouseControls, ALanguageSwitchRefillsTheDpiFieldsAndOnlyTypedValuesAreWritten) {
    Open(false);
    page->ReadIdentity();  // sensor 0x3104
    // After ReadIdentity, RefreshControls fills the DPI edits for the now-known sensor. The check
    // below needs stage 2 to show something other than "400".
    page->RefreshControls();
    auto* edit = Find<QLineEdit>("DPI_edit_2");
    const int stored = page->MouseProfile()->GetDpiStages()[2].dpiX;
    const QString shown = edit->text();
    ASSERT_NE(shown, "400");
    // The layout's own text, as the real layout has it, comes back with every language switch.
    ui::CResourceManager::GetInstance().SetControlText(edit, "400");
    ui::CResourceManager::GetInstance().ReloadText();
    EXPECT_EQ(shown, edit->text()) << "the field shows the profile's stage again";
    // A text the user did not type (focus in, Tab out) writes nothing and is shown right.
    edit->setText("10000");
    EXPECT_FALSE(Notify(ui::notify::kKillFocus, "DPI_edit_2"));
    EXPECT_EQ(stored, +page->MouseProfile()->GetDpiStages()[2].dpiX);
    EXPECT_EQ(shown, edit->text());
    // A scale change puts the profile's values back too.
    edit->setText("800");
    // Emitting the paint manager's dpiChanged stands for a display scale change, which refills the
    // edit as well.
    emit page->GetPaintManager()->dpiChanged(120);
    EXPECT_EQ(shown, edit->text());
}

TEST_F(MouseControls, The3104TopComesFromTheInformationRecord) {
    auto info = mouse->Info();
    // The slider's top follows this record byte minus 10, so 134 gives a maximum of 124. Byte 13
    // is cleared alongside it.
    info[12] = 124 + 10;  // a mouse whose sensor reaches 10 000 DPI
    info[13] = 0;
    mouse->SetInfo(info);
    Open(false);
    ASSERT_EQ(1, page->ReadIdentity());
    auto* slider = Find<QSlider>("DPI_slider_2");
    EXPECT_EQ(124, slider->maximum());
    auto* edit = Find<QLineEdit>("DPI_edit_2");
    edit->setText("10000");
    edit->setModified(true);  // as typing leaves it
    // Top index 124 stands for 10000, so the typed number is stored as 124 and shown unchanged.
    EXPECT_TRUE(Notify(ui::notify::kKillFocus, "DPI_edit_2"));
    EXPECT_EQ(124, +page->MouseProfile()->GetDpiStages()[2].dpiX);
    EXPECT_EQ("10000", edit->text()) << "the number typed is the number shown";
    slider->setValue(110);
    // The return value is not checked here; only the edit's text matters.
    Notify(ui::notify::kMoveValueChanged, "DPI_slider_2");
    EXPECT_EQ("8600", edit->text()) << "each position above 104 shows its own number";
}

TEST_F(MouseControls, SecondLedRowAndLogoFollowTheLeds) {
    // Before any preview, LED 3's second-row light is painted white at full alpha.
    EXPECT_EQ(PackLed(255, 255, 255, 255), PaintedLedValue(Find<QWidget>("light_0_3")));
    // LED 3 drives both its button light_3 and the second-row light_0_3, and LED 7 drives the
    // logo. Nothing is repainted until PushPreview.
    page->SetLedColour(3, PackLed(1, 2, 3, 200));
    page->SetLedColour(7, PackLed(9, 8, 7, 100));
    page->PushPreview();
    EXPECT_EQ(PackLed(1, 2, 3, 200), PaintedLedValue(Find<QWidget>("light_0_3")));
    EXPECT_EQ(PackLed(1, 2, 3, 200), PaintedLedValue(Find<QWidget>("light_3")));
    EXPECT_EQ(PackLed(9, 8, 7, 100), PaintedLedValue(Find<QWidget>("logo")));

    {
        auto setup = page->GetSetup();
        // With logoLed at -1 the logo follows no LED, so it keeps the colour it last showed.
        setup.logoLed = -1;
        page->Setup(setup);
    }
    page->SetLedColour(7, PackLed(50, 50, 50, 50));
    page->PushPreview();
    EXPECT_EQ(PackLed(9, 8, 7, 100), PaintedLedValue(Find<QWidget>("logo"))) << "-1: not painted";

    // Without software light control the LED buttons keep their colours; the light bar and the
    // logo still follow.
    {
        auto setup = page->GetSetup();
        // logoLed goes back to 7, so the logo follows LED 7 again below.
        setup.logoLed = 7;
        page->Setup(setup);
    }
    page->SetSoftwareLightControl(false);
    page->SetLedColour(3, PackLed(4, 5, 6, 70));
    page->SetLedColour(7, PackLed(40, 50, 60, 80));
    page->PushPreview();
    EXPECT_EQ(PackLed(4, 5, 6, 70), PaintedLedValue(Find<QWidget>("light_0_3")));
    EXPECT_EQ(PackLed(40, 50, 60, 80), PaintedLedValue(Find<QWidget>("logo")));
    // light_3 keeps the colour from the first preview, since the LED buttons no longer follow.
    EXPECT_EQ(PackLed(1, 2, 3, 200), PaintedLedValue(Find<QWidget>("light_3")));
}

}  // namespace
}  // namespace q840::pages::test
