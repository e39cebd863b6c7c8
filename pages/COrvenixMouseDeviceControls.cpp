// The mouse page's layout: the buttons of the device picture, the editors, and the settings
// controls (DPI stages, report rate, sensor, sleep and system options) with their value rules.

#include <QAbstractButton>
#include <QComboBox>
#include <QGuiApplication>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSlider>
#include <QStackedWidget>
#include <algorithm>
#include <cstring>

#include "controls/CDeviceKeyButtonUI.h"
#include "controls/CDeviceProfileUI.h"
#include "core/base/DebugLine.h"
#include "core/profile/CMouseProfiledata.h"
#include "core/profile/JsonAccess.h"
#include "core/protocol/codecs/MouseDpi.h"
#include "core/session/MouseSettingTable.h"
#include "editors/CLightControlUI.h"
#include "pages/COrvenixMouseDevice.h"
#include "pages/LedButtonPaint.h"
#include "platform/input/DesktopMouseSettings.h"
#include "platform/ui/CDialogBuilder.h"
#include "platform/ui/CPaintManagerUI.h"
#include "platform/ui/CResourceManager.h"
#include "platform/ui/IndexedName.h"

namespace q840::pages {

namespace {

// The editors of the layout, in the order of m_editors.
constexpr std::array<const char*, 5> kEditorNames = {"DeviceProfileItem", "LightControlItem",
                                                     "MacroControlItem", "KeySetControlItem",
                                                     "ShootControlItem"};

// Option 4 of the layout has no rate of its own.

QString Indexed(const char* prefix, int n) {
    // Builds a control name from a prefix and a stage or option number, e.g. "DPI_slider_" and 3
    // give "DPI_slider_3".
    return QLatin1String(prefix) + QString::number(n);
}

// Enables or disables everything in `widget` except `keep` (and the containers leading to it),
// so that a stage's own check box stays usable inside its disabled row.
void EnableAllBut(QWidget* widget, QWidget* keep, bool enabled) {
    // Walks only the direct children, and goes deeper only into the containers that hold `keep`.
    for (QObject* child : widget->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Non-widget children such as layouts are skipped, and `keep` keeps whatever state it
        // already has.
        if (w == nullptr || w == keep) {
            continue;
        }
        // An ancestor of `keep` must itself stay enabled, because a disabled parent disables all
        // its descendants, `keep` among them. So the walk recurses into it instead of disabling
        // it.
        if (w->isAncestorOf(keep)) {
            EnableAllBut(w, keep, enabled);
        } else {
            // Any other widget is set directly, and Qt carries the state on to its own children.
            w->setEnabled(enabled);
        }
    }
}

}  // namespace

// Looks among the page's own children first, then asks the paint manager. The result is null when
// neither finds the name.
QWidget* COrvenixMouseDevice::Control(const QString& name) const {
    if (auto* own = findChild<QWidget*>(name)) {
        return own;
    }
    return GetPaintManager() != nullptr ? GetPaintManager()->FindControl(name) : nullptr;
}

// The position of the name in kEditorNames is the slot in m_editors. An unknown name gives null,
// and so does a known editor that BuildPage did not find in the layout.
QWidget* COrvenixMouseDevice::GetEditor(const char* name) const {
    for (size_t i = 0; i < kEditorNames.size(); ++i) {
        if (qstrcmp(kEditorNames[i], name) == 0) {
            return m_editors[i];
        }
    }
    return nullptr;
}

// --- layout -----------------------------------------------------------------------------------

void COrvenixMouseDevice::BuildLayout() {
    // Building the layout and building the page are the same step.
    BuildPage();
}

void COrvenixMouseDevice::BuildPage() {
    // The base layout is built first, so the named children searched for below exist.
    COrvenixUSBDevice::BuildLayout();

    // Without that container, the whole page is searched.
    QWidget* scope = findChild<QWidget*>(QStringLiteral("mouse_device_seting_layout"));
    if (scope == nullptr) {
        scope = this;
    }
    // Both vectors are sized to the LED count again on each build, dropping any buttons from an
    // earlier build. m_secondRowPushed holds the colour last painted on each button.
    const int leds = GetLedCount();
    m_secondRow.assign(size_t(leds), nullptr);
    m_secondRowPushed.assign(size_t(leds), 0);
    // Clearing these makes the next PaintSecondRow paint a newly found logo button even if its
    // colour equals the old one.
    m_logo = nullptr;
    m_logoPainted = false;
    // Captures the LED number from names such as light_0_7, which gives 7. Only digits match, so
    // the number is never negative.
    static const QRegularExpression kSecondRow(QStringLiteral("^light_0_([0-9]+)$"));
    // Only buttons inside panels named SelectPanel take part.
    const auto panels = scope->findChildren<QWidget*>(QStringLiteral("SelectPanel"));
    for (QWidget* panel : panels) {
        for (auto* button : panel->findChildren<controls::CDeviceKeyButtonUI*>()) {
            const QString name = button->objectName();
            if (name == QLatin1String("logo")) {
                m_logo = button;
                continue;
            }
            const auto match = kSecondRow.match(name);
            if (!match.hasMatch()) {
                continue;
            }
            // Numbers at or above the LED count are ignored, so the indexes used below stay inside
            // the vectors.
            const int n = match.captured(1).toInt();
            if (n < leds) {
                m_secondRow[size_t(n)] = button;
                // Each found button starts painted white, and that white is remembered.
                // PaintSecondRow then repaints it only once its LED's colour differs.
                m_secondRowPushed[size_t(n)] = PackLed(255, 255, 255, 255);
                PaintLedButton(button, m_secondRowPushed[size_t(n)]);
            }
        }
    }

    // m_editors is filled in kEditorNames order, which GetEditor relies on.
    for (size_t i = 0; i < kEditorNames.size(); ++i) {
        m_editors[i] = scope->findChild<QWidget*>(QLatin1String(kEditorNames[i]));
        if (m_editors[i] == nullptr) {
            // The editors come with their own parts of the program; until a layout carries one,
            // the page works without it.
            DebugLine("鼠标页面：未找到 %s", kEditorNames[i]);
        }
    }
    // The picture's card turns over to the key list and back.
    if (auto* cards = scope->findChild<QStackedWidget*>(QStringLiteral("mouse_picture_switch"))) {
        // Each pair is a button name and the card index it turns to. These buttons are looked for
        // inside the stacked widget itself.
        const std::pair<const char*, int> turns[] = {{"mouse_keylist_btn", 1},
                                                     {"mouse_picture_btn", 0}};
        for (const auto& [name, card] : turns) {
            if (auto* button = cards->findChild<QAbstractButton*>(QLatin1String(name))) {
                // Turning twice is harmless, so a second BuildPage may connect again.
                connect(button, &QAbstractButton::clicked, cards,
                        [cards, card = card] { cards->setCurrentIndex(card); });
            }
        }
    }
    // The macros tab shows the macro editor or the shoot pattern editor, as its bar says.
    if (auto* panels =
            scope->findChild<QStackedWidget*>(QStringLiteral("mouse_macro_shoot_switch"))) {
        // Unlike the picture buttons, these options are looked for anywhere in the scope, since
        // the bar need not sit inside the stacked widget.
        const std::pair<const char*, int> turns[] = {{"mouse_macro_panel_op", 0},
                                                     {"mouse_shoot_panel_op", 1}};
        for (const auto& [name, panel] : turns) {
            if (auto* option = scope->findChild<QAbstractButton*>(QLatin1String(name))) {
                connect(option, &QAbstractButton::clicked, panels,
                        [panels, panel = panel] { panels->setCurrentIndex(panel); });
            }
        }
    }
    // Key names follow the language, and the list's rows the scale.
    connect(&ui::CResourceManager::GetInstance(), &ui::CResourceManager::languageChanged, this,
            &COrvenixMouseDevice::RefreshKeyList, Qt::UniqueConnection);
    // Qt::UniqueConnection keeps repeated builds from doubling these refreshes. The lambda
    // connections above have no such guard.
    if (ui::CPaintManagerUI* manager = GetPaintManager()) {
        connect(manager, &ui::CPaintManagerUI::dpiChanged, this,
                &COrvenixMouseDevice::RefreshKeyList, Qt::UniqueConnection);
        connect(manager, &ui::CPaintManagerUI::dpiChanged, this,
                &COrvenixMouseDevice::ShowDpiStages, Qt::UniqueConnection);
    }
    // A language switch gives every control its layout text again, the DPI fields their
    // layout's numbers among them: they show the profile's stages again at once.
    connect(&ui::CResourceManager::GetInstance(), &ui::CResourceManager::languageChanged, this,
            &COrvenixMouseDevice::ShowDpiStages, Qt::UniqueConnection);
    // The System tab changes the desktop found when the page was first built; offscreen (tests,
    // screenshots) none, unless the environment names one.
    if (m_desktop == nullptr && m_desktopWhy.isEmpty()) {
        // Offscreen and minimal platforms count as having no window system. The chooser below is
        // told so.
        const QString platform = QGuiApplication::platformName();
        const bool windowSystem =
            platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
        std::string why;
        // The chooser may give no desktop and only a reason. Because the branch above runs only
        // while both the desktop and the reason are empty, a build after one that recorded a
        // reason does not choose again.
        m_desktop = input::ChooseDesktopMouseSettings(windowSystem, &why);
        m_desktopWhy = QString::fromStdString(why);
    }
    connect(&ui::CResourceManager::GetInstance(), &ui::CResourceManager::languageChanged, this,
            &COrvenixMouseDevice::ShowDesktopSettings, Qt::UniqueConnection);
    // The System tab shows the desktop's support at once, not only after a language switch.
    ShowDesktopSettings();
    // The page opens on the key assignment tab, with the profile the bar names.
    // The profile list is the model's: the bar shows and changes it.
    if (controls::CDeviceProfileUI* bar = GetProfileBar()) {
        // The bar works on the model's own list, so the profiles it adds or removes are the
        // model's.
        bar->UseList(&m_model->Profiles());
    }
    // Binds the bar for the same panel number 2 that ShowFunctionPanel opens at the end.
    BindProfileBar(2);
    if (controls::CDeviceProfileUI* bar = GetProfileBar(); bar && bar->List().MadeFirstProfile()) {
        // Made before the mouse was read: a mouse set up elsewhere gives it its own settings.
        session::MouseDevice::AwaitFirstContact(DeviceFolder().toStdString(),
                                                bar->List().CurrentId());
    }
    // The light preview is set up before the light editor is bound. The macro editor is bound
    // before the key editor, which takes m_macroNames.
    InitLightPreview();
    BindLightEditor();
    BindMacroEditor();
    BindKeyEditor(m_macroNames);
    BindShootEditor();
    // Through this class's override, opening the panel also hides the tip.
    ShowFunctionPanel(2);
}

void COrvenixMouseDevice::ShowFunctionPanel(int type) {
    // The base switches the panel first. The tip is hidden on every switch, not just the first.
    COrvenixUSBDevice::ShowFunctionPanel(type);
    if (QWidget* tip = Control(QStringLiteral("device_tishi_info"))) {
        tip->setVisible(false);
    }
}

// --- preview on the buttons -------------------------------------------------------------------

void COrvenixMouseDevice::PushPreview() {
    // The light bar and the logo show the preview whoever controls the lighting; the base paints
    // the LED buttons only under software light control.
    PaintSecondRow();
    // The second row and logo are painted before the base paints its own LED buttons.
    COrvenixUSBDevice::PushPreview();
}

void COrvenixMouseDevice::PaintSecondRow() {
    // Only changed colours are painted; each button repaints itself.
    for (size_t i = 0; i < m_secondRow.size(); ++i) {
        // Rows without a button keep their last pushed value unchanged.
        QWidget* button = m_secondRow[i];
        const uint32_t value = GetLedColour(int(i));
        if (button != nullptr && value != m_secondRowPushed[i]) {
            PaintLedButton(button, value);
            m_secondRowPushed[i] = value;
        }
    }
    // The logo follows one LED. A negative number or one past the count leaves the logo unpainted.
    const int logoLed = GetLogoLed();
    if (m_logo != nullptr && logoLed >= 0 && logoLed < GetLedCount()) {
        const uint32_t value = GetLedColour(logoLed);
        // m_logoPainted forces the first paint, whatever m_logoPushed held before.
        if (!m_logoPainted || value != m_logoPushed) {
            PaintLedButton(m_logo, value);
            m_logoPushed = value;
            m_logoPainted = true;
        }
    }
}

// --- settings controls ------------------------------------------------------------------------

std::vector<profile::DpiStage> COrvenixMouseDevice::Stages() const {
    // Callers get a copy. Every change below edits the copy and writes the whole list back with
    // WriteDpiStages.
    return MouseProfile()->GetDpiStages();
}

void COrvenixMouseDevice::ApplySliderRanges() {
    // A negative maximum leaves the layout's own slider range as it is.
    const int maximum =
        protocol::DpiSliderMaximum(m_model->Info().sensorId, m_model->Info().sliderMaxPlus10);
    for (int n = 0; n < kDpiStages; ++n) {
        if (auto* slider = qobject_cast<QSlider*>(Control(Indexed("DPI_slider_", n)))) {
            if (maximum >= 0) {
                slider->setRange(0, maximum);
            }
        }
        auto* edit = qobject_cast<QLineEdit*>(Control(Indexed("DPI_edit_", n)));
        // The validator is added only once, so later calls skip it. The edit owns it, and it
        // limits typing to 0 through kDpiEditMax.
        if (edit != nullptr && edit->validator() == nullptr) {
            edit->setValidator(new QIntValidator(0, protocol::kDpiEditMax, edit));
        }
    }
}

void COrvenixMouseDevice::ShowDpiStage(int n) {
    const auto stages = Stages();
    // A stage past the end of the profile's list shows a default-constructed stage.
    const profile::DpiStage stage =
        size_t(n) < stages.size() ? stages[size_t(n)] : profile::DpiStage{};
    if (auto* check = qobject_cast<QAbstractButton*>(Control(Indexed("DPI_enable_check_", n)))) {
        check->setChecked(stage.enabled != 0);
    }
    if (auto* slider = qobject_cast<QSlider*>(Control(Indexed("DPI_slider_", n)))) {
        // The slider works in the stored index units, while the field shows the DPI number that
        // DpiNumber makes of that index.
        slider->setValue(stage.dpiX);
    }
    if (auto* edit = qobject_cast<QLineEdit*>(Control(Indexed("DPI_edit_", n)))) {
        edit->setText(QString::number(DpiNumber(stage.dpiX)));
    }
    if (QWidget* colour = Control(Indexed("DPI_color_option_", n))) {
        // The colour is always opaque. For example, red 255, green 128 and blue 0 give 0xFFFF8000,
        // written as "#FFFF8000".
        const uint32_t argb =
            0xFF000000u | (uint32_t(stage.red) << 16) | (uint32_t(stage.green) << 8) | stage.blue;
        ui::CDialogBuilder::SetAttribute(
            colour, QStringLiteral("bkcolor"),
            QStringLiteral("#%1").arg(argb, 8, 16, QLatin1Char('0')).toUpper(), GetPaintManager());
        // The same colour is kept on the widget as a plain number, next to the layout attribute.
        colour->setProperty("stageColour", argb);
    }
}

void COrvenixMouseDevice::ShowDpiStages() {
    for (int n = 0; n < kDpiStages; ++n) {
        ShowDpiStage(n);
    }
}

void COrvenixMouseDevice::UpdateDpiStageControls() {
    // The lock rules below need the active stage and how many stages are on.
    const auto stages = Stages();
    const int active = MouseProfile()->GetActiveDpiStage();
    const int enabledCount = int(std::count_if(
        stages.begin(), stages.end(), [](const profile::DpiStage& s) { return s.enabled != 0; }));
    for (int n = 0; n < kDpiStages; ++n) {
        // A stage past the end of the list counts as off.
        const bool enabled = size_t(n) < stages.size() && stages[size_t(n)].enabled != 0;
        QWidget* check = Control(Indexed("DPI_enable_check_", n));
        QWidget* layout = Control(Indexed("DPI_layout_", n));
        // When the check box sits inside its row, the row itself stays enabled and all its other
        // controls follow the stage. This way the box can switch the stage back on.
        if (layout != nullptr && check != nullptr && layout->isAncestorOf(check)) {
            layout->setEnabled(true);
            EnableAllBut(layout, check, enabled);
        } else if (layout != nullptr) {
            layout->setEnabled(enabled);
        } else {
            // Without a row container, each named control is switched alone. The enable box is not
            // in this list, so it stays usable.
            for (const char* prefix :
                 {"DPI_select_check_", "DPI_slider_", "DPI_edit_", "DPI_color_option_"}) {
                if (QWidget* w = Control(Indexed(prefix, n))) {
                    w->setEnabled(enabled);
                }
            }
        }
        if (check != nullptr) {
            // The active stage, and the last stage left on, cannot be switched off.
            const bool locked = n == active || (enabled && enabledCount <= 1);
            check->setEnabled(!locked);
        }
        if (auto* select =
                qobject_cast<QAbstractButton*>(Control(Indexed("DPI_select_check_", n)))) {
            // The select boxes mirror the active stage and nothing else.
            select->setChecked(n == active);
        }
    }
}

// Clears every option except `value` first, so `value` is never toggled off and on. When no
// control carries `value`, all options end up cleared.
void COrvenixMouseDevice::SelectOption(const QString& prefix, int count, int value) {
    for (int i = 0; i < count; ++i) {
        if (auto* option = qobject_cast<QAbstractButton*>(Control(prefix + QString::number(i)))) {
            if (i != value) {
                option->setChecked(false);
            }
        }
    }
    if (auto* option = qobject_cast<QAbstractButton*>(Control(prefix + QString::number(value)))) {
        option->setChecked(true);
    }
}

namespace {

// Item data is read as text and then as a number. The first item whose data parses and equals
// `value` is selected; with no match, the current selection stays.
void SelectByUserData(QComboBox* combo, int value) {
    if (combo == nullptr) {
        return;
    }
    for (int i = 0; i < combo->count(); ++i) {
        bool ok = false;
        if (combo->itemData(i).toString().toInt(&ok) == value && ok) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

// The label beside a system slider ("pointer_speed_slider" -> "pointer_speed_value").
QString ValueLabelName(const QString& sliderName) {
    // Every "_slider" in the name is replaced, not just the last one.
    QString name = sliderName;
    return name.replace(QLatin1String("_slider"), QLatin1String("_value"));
}

void SetCheck(QWidget* control, bool on) {
    if (auto* check = qobject_cast<QAbstractButton*>(control)) {
        check->setChecked(on);
    }
}

}  // namespace

void COrvenixMouseDevice::ShowSystemSlider(const QString& name, int value) {
    auto* slider = qobject_cast<QSlider*>(Control(name));
    if (slider == nullptr) {
        return;
    }
    slider->setValue(value);
    // The label shows what the slider shows, clamped to its range.
    if (auto* label = qobject_cast<QLabel*>(Control(ValueLabelName(name)))) {
        // Reads back the slider rather than `value`. On a slider ranging from 1 to 20, a stored 25
        // shows 20.
        label->setText(QString::number(slider->value()));
    }
}

void COrvenixMouseDevice::ShowSystemControls() {
    const profile::MouseSystemSettings& s = MouseProfile()->GetSystemSettings();
    // Every setting with a control comes from the one shared table, which ApplySettingsControl
    // also uses to store changes.
    for (const session::MouseSettingRow& row : session::kMouseSettings) {
        // Rows without a profile field have nothing to show.
        if (row.field == nullptr) {
            continue;
        }
        const int value = s.*row.field;
        const QString name = QLatin1String(row.control);
        switch (row.form) {
            case session::ControlForm::OptionGroup:
                // A value no option stands for shows the first option. The report rate's layout
                // has an option more than there are rates.
                SelectOption(name, std::max(row.options, kPollingOptions),
                             value < row.options ? value : 0);
                break;
            case session::ControlForm::ComboData:
                SelectByUserData(qobject_cast<QComboBox*>(Control(name)), value);
                break;
            case session::ControlForm::ComboIndex:
                if (auto* combo = qobject_cast<QComboBox*>(Control(name));
                    combo != nullptr && value < combo->count()) {
                    combo->setCurrentIndex(value);
                }
                break;
            case session::ControlForm::Slider:
                ShowSystemSlider(name, value);
                break;
            case session::ControlForm::Check:
                SetCheck(Control(name), value != 0);
                break;
            case session::ControlForm::None:
            // The DPI stage rows are shown by ShowDpiStages instead.
            case session::ControlForm::StageRows:
                break;
        }
    }
}

namespace {

// The System tab's controls and the desktop setting each one changes.
struct DesktopControl {
    // The setting whose table row names the control.
    session::MouseSetting setting;
    // The desktop's support bit for that setting, tested against Supported().
    unsigned bit;
};
constexpr DesktopControl kDesktopControls[] = {
    {session::MouseSetting::PointerSpeed, input::kDesktopPointerSpeed},
    {session::MouseSetting::PointerPrecision, input::kDesktopPointerPrecision},
    {session::MouseSetting::ScrollSpeed, input::kDesktopScrollLines},
    {session::MouseSetting::ScrollPage, input::kDesktopScrollPage},
    {session::MouseSetting::DoubleClickTime, input::kDesktopDoubleClick},
};

// Settings not in the table give 0, which ApplyToDesktop treats as nothing to apply.
unsigned DesktopBitOf(session::MouseSetting setting) {
    for (const DesktopControl& control : kDesktopControls) {
        if (control.setting == setting) {
            return control.bit;
        }
    }
    return 0;
}

}  // namespace

void COrvenixMouseDevice::ShowDesktopSettings() {
    const ui::CResourceManager& texts = ui::CResourceManager::GetInstance();
    // With no desktop, nothing is supported, so every control below is switched off.
    const unsigned supported = m_desktop != nullptr ? m_desktop->Supported() : 0;
    const QString desktop =
        m_desktop != nullptr ? QString::fromStdString(m_desktop->Name()) : QString();
    for (const DesktopControl& control : kDesktopControls) {
        QWidget* widget =
            Control(QLatin1String(session::MouseSettingRowOf(control.setting).control));
        if (widget == nullptr) {
            continue;
        }
        const bool here = (supported & control.bit) != 0;
        // The whole row: its name and value read as off too.
        QWidget* row = widget->parentWidget() != nullptr ? widget->parentWidget() : widget;
        row->setEnabled(here);
        widget->setEnabled(here);
        // Supported controls keep whatever tooltip they already have.
        if (here) {
            continue;
        }
        // The layout's own tip comes back with the next language switch; the desktop stays.
        const QString why =
            m_desktop != nullptr
                ? texts.GetText(QStringLiteral("mouse_system_not_here")).arg(desktop)
                : m_desktopWhy;
        widget->setToolTip(why);
        row->setToolTip(why);
    }
    if (auto* hint = qobject_cast<QLabel*>(Control(QStringLiteral("mouse_system_hint")))) {
        // The hint has three states: no desktop, a desktop that refused the last change, or a
        // desktop in use.
        QString text;
        if (m_desktop == nullptr) {
            text = texts.GetText(QStringLiteral("mouse_system_none"));
            hint->setToolTip(m_desktopWhy);
        } else if (!m_desktopError.isEmpty()) {
            text = texts.GetText(QStringLiteral("mouse_system_refused")).arg(desktop);
            hint->setToolTip(m_desktopError);
        } else {
            text = texts.GetText(QStringLiteral("mouse_system_desktop")).arg(desktop);
            hint->setToolTip(QString());
        }
        hint->setText(text);
    }
    if (QWidget* panel = Control(QStringLiteral("windowdeviceset_1"))) {
        // The panel shows only when DesktopSettingsProgram(false) gives a non-empty result.
        panel->setVisible(!input::DesktopSettingsProgram(false).empty());
    }
}

void COrvenixMouseDevice::ApplyToDesktop(unsigned which) {
    // Nothing is done without a desktop, or when none of the asked-for settings is supported.
    if (m_desktop == nullptr || (which & m_desktop->Supported()) == 0) {
        return;
    }
    // What the controls show: always in their ranges, whatever an old profile file holds.
    input::DesktopMouseValues values;
    // A missing control falls back to the value DesktopMouseValues starts with.
    auto slider = [this](session::MouseSetting setting, int fallback) {
        auto* control = qobject_cast<QSlider*>(
            Control(QLatin1String(session::MouseSettingRowOf(setting).control)));
        return control != nullptr ? control->value() : fallback;
    };
    auto check = [this](session::MouseSetting setting, bool fallback) {
        auto* control = qobject_cast<QAbstractButton*>(
            Control(QLatin1String(session::MouseSettingRowOf(setting).control)));
        return control != nullptr ? control->isChecked() : fallback;
    };
    values.pointerSpeed = slider(session::MouseSetting::PointerSpeed, values.pointerSpeed);
    // Without their check boxes, precision is taken as on and page scrolling as off.
    values.pointerPrecision = check(session::MouseSetting::PointerPrecision, true);
    values.scrollLines = slider(session::MouseSetting::ScrollSpeed, values.scrollLines);
    values.scrollPage = check(session::MouseSetting::ScrollPage, false);
    values.doubleClickMs = slider(session::MouseSetting::DoubleClickTime, values.doubleClickMs);
    std::string why;
    // Only the requested settings the desktop supports are applied.
    const bool applied = m_desktop->Apply(values, which & m_desktop->Supported(), &why);
    // A failure is kept for the hint's tooltip, and a success clears it. The repaint below then
    // shows the result.
    m_desktopError = applied ? QString() : QString::fromStdString(why);
    if (!applied) {
        DebugLine("桌面鼠标设置失败：%s", why.c_str());
    }
    ShowDesktopSettings();
}

void COrvenixMouseDevice::RefreshControls() {
    // The slider ranges are set before the stage values, because a slider clamps setValue to its
    // range at that moment. The values are shown before the enable and lock state is worked out
    // from them.
    InitLightPreview();
    if (editors::CLightControlUI* editor = GetLightEditor()) {
        editor->ShowLightSetting(GetLightSettingsRecord());
    }
    ApplySliderRanges();
    ShowDpiStages();
    UpdateDpiStageControls();
    ShowSystemControls();
    RefreshKeyList();
    ShowSelectedKeyAgain();
}

// Returns true only when the stage's on/off state actually changed.
bool COrvenixMouseDevice::StoreStageEnabled(int n, bool enabled) {
    auto stages = Stages();
    // The stage must exist both in the profile and among the page's rows.
    if (n < 0 || size_t(n) >= stages.size() || n >= kDpiStages) {
        return false;
    }
    const int active = MouseProfile()->GetActiveDpiStage();
    const int enabledCount = int(std::count_if(
        stages.begin(), stages.end(), [](const profile::DpiStage& s) { return s.enabled != 0; }));
    // Switching a stage off follows the same lock rule as UpdateDpiStageControls, while switching
    // one on is always allowed. A refused box is set back from the profile.
    if (!enabled && (n == active || (stages[size_t(n)].enabled != 0 && enabledCount <= 1))) {
        // Refused: the box goes back to what the profile holds.
        ShowDpiStage(n);
        UpdateDpiStageControls();
        return false;
    }
    const bool changed = (stages[size_t(n)].enabled != 0) != enabled;
    stages[size_t(n)].enabled = enabled ? 1 : 0;
    // The list is written even when nothing changed.
    MouseProfile()->WriteDpiStages(stages);
    UpdateDpiStageControls();
    return changed;
}

// The alpha byte is ignored. Returns false when the colour is unchanged, and nothing is written
// then.
bool COrvenixMouseDevice::SetStageColour(int n, uint32_t argb) {
    auto stages = Stages();
    if (n < 0 || size_t(n) >= stages.size() || n >= kDpiStages) {
        return false;
    }
    profile::DpiStage& stage = stages[size_t(n)];
    // For example, 0xFF102030 gives red 0x10, green 0x20 and blue 0x30.
    const uint8_t red = uint8_t(argb >> 16), green = uint8_t(argb >> 8), blue = uint8_t(argb);
    if (stage.red == red && stage.green == green && stage.blue == blue) {
        return false;
    }
    stage.red = red;
    stage.green = green;
    stage.blue = blue;
    MouseProfile()->WriteDpiStages(stages);
    ShowDpiStage(n);
    return true;
}

bool COrvenixMouseDevice::StoreStageIndex(int n, int index) {
    auto stages = Stages();
    if (n < 0 || size_t(n) >= stages.size() || n >= kDpiStages) {
        return false;
    }
    // Values outside the 16-bit field are clamped: 70000 becomes 65535, and -5 becomes 0.
    const auto value = uint16_t(std::clamp(index, 0, 0xFFFF));
    const bool changed = stages[size_t(n)].dpiX != value;
    stages[size_t(n)].dpiX = value;
    MouseProfile()->WriteDpiStages(stages);
    return changed;
}

// Sorts a control notification by its type and the sender's name. Returns true only when a stored
// setting changed.
bool COrvenixMouseDevice::ApplySettingsControl(ui::TNotifyUI& msg) {
    if (msg.pSender == nullptr) {
        return false;
    }
    auto* data = MouseProfile();
    const QString name = msg.pSender->objectName();
    // Splits a name into its prefix and trailing number, for example "DPI_slider_2" into
    // "DPI_slider_" and 2.
    const ui::IndexedName split = ui::SplitIndexedName(name);
    const QString& prefix = split.prefix;
    const int n = split.numeric ? split.index : -1;  // "DPI_slider_x" is no stage
    const QString& type = msg.sType;
    auto* button = qobject_cast<QAbstractButton*>(msg.pSender);
    // A button's own state wins. Otherwise the notification's wParam carries the value.
    const bool checked = button != nullptr ? button->isChecked() : msg.wParam != 0;
    auto* slider = qobject_cast<QSlider*>(msg.pSender);
    const int sliderValue = slider != nullptr ? slider->value() : int(msg.wParam);
    // A working copy of the system settings. Each stored change writes the whole struct back.
    profile::MouseSystemSettings sys = data->GetSystemSettings();
    // Stores one system or report value; true when it changed.
    auto storeSystem = [&](uint16_t profile::MouseSystemSettings::*field, int value) {
        const auto v = uint16_t(std::clamp(value, 0, 0xFFFF));
        if (sys.*field == v) {
            return false;
        }
        sys.*field = v;
        data->WriteSystemSettings(sys);
        return true;
    };
    // DPI values only go to the sensors whose index the page knows how to write.
    const bool dpiStored = protocol::DpiValuesWritable(m_model->Info().sensorId);

    if (type == ui::notify::kSelectChanged) {
        if (prefix == QLatin1String("DPI_enable_check_")) {
            return StoreStageEnabled(n, checked);
        }
        if (prefix == QLatin1String("DPI_select_check_")) {
            const auto stages = Stages();
            // Clearing a select box does nothing. A stage becomes active only by being checked.
            if (!checked) {
                return false;
            }
            if (n < 0 || n >= kDpiStages || size_t(n) >= stages.size() ||
                stages[size_t(n)].enabled == 0) {
                UpdateDpiStageControls();  // a stage that is off cannot become active
                return false;
            }
            const bool changed = data->GetActiveDpiStage() != n;
            data->SetActiveDpiStage(n);
            UpdateDpiStageControls();
            return changed;
        }
        // The report, sensor and desktop settings of the one table.
        for (const session::MouseSettingRow& row : session::kMouseSettings) {
            // Option groups are matched by prefix, with the option number as the value. Check
            // boxes are matched by their whole name.
            if (row.form == session::ControlForm::OptionGroup &&
                prefix == QLatin1String(row.control)) {
                if (!checked) {
                    return false;
                }
                // This covers options without a value, such as the report rate's extra option.
                if (n < 0 || n >= row.options) {
                    ShowSystemControls();  // an option without a value: the stored one again
                    return false;
                }
                return storeSystem(row.field, n);
            }
            if (row.form == session::ControlForm::Check && name == QLatin1String(row.control)) {
                const bool changed = storeSystem(row.field, checked ? 1 : 0);
                if (changed) {
                    // The desktop is asked to change only when the stored value really changed.
                    ApplyToDesktop(DesktopBitOf(row.setting));
                }
                return changed;
            }
        }
        return false;
    }

    // During a drag, only the field's number follows the slider. Nothing is stored until the value
    // is final.
    if (type == ui::notify::kMoveValueChanged) {
        if (prefix == QLatin1String("DPI_slider_")) {
            if (auto* edit = qobject_cast<QLineEdit*>(Control(Indexed("DPI_edit_", n)))) {
                edit->setText(QString::number(DpiNumber(sliderValue)));
            }
        }
        return false;
    }

    if (type == ui::notify::kValueChanged) {
        if (prefix == QLatin1String("DPI_slider_")) {
            // Moving the slider of a sensor that cannot be written snaps it back to the stored
            // stage.
            if (!dpiStored) {
                ShowDpiStage(n);
                return false;
            }
            const bool changed = StoreStageIndex(n, sliderValue);
            ShowDpiStage(n);
            return changed;
        }
        for (const session::MouseSettingRow& row : session::kMouseSettings) {
            if (row.form == session::ControlForm::Slider && name == QLatin1String(row.control)) {
                // The slider's value is stored, then shown with its clamped label.
                const bool changed = storeSystem(row.field, sliderValue);
                ShowSystemSlider(name, sliderValue);
                if (changed) {
                    ApplyToDesktop(DesktopBitOf(row.setting));
                }
                return changed;
            }
        }
        return false;
    }

    if (type == ui::notify::kKillFocus) {
        if (prefix != QLatin1String("DPI_edit_")) {
            return false;
        }
        auto* edit = qobject_cast<QLineEdit*>(msg.pSender);
        // Only what the user typed is written: a field merely passed through (or showing a text
        // the page did not put there) goes back to the profile's value.
        if (edit == nullptr || !dpiStored || !edit->isModified()) {
            ShowDpiStage(n);
            return false;
        }
        const QString text = edit->text().trimmed();
        bool ok = true;
        // An empty field reads as 0.
        const int number = text.isEmpty() ? 0 : text.toInt(&ok);
        if (!ok) {
            // Not a number: show the stored value again rather than guessing.
            ShowDpiStage(n);
            return false;
        }
        // The typed number is clamped to the field's range, turned into an index by DpiIndex, then
        // clamped to the slider's range. A number above kDpiEditMax is first taken as kDpiEditMax.
        int index = DpiIndex(std::clamp(number, 0, protocol::kDpiEditMax));
        if (auto* stageSlider = qobject_cast<QSlider*>(Control(Indexed("DPI_slider_", n)))) {
            index = std::clamp(index, stageSlider->minimum(), stageSlider->maximum());
        }
        const bool changed = StoreStageIndex(n, index);
        ShowDpiStage(n);
        return changed;
    }

    if (type == ui::notify::kItemSelect) {
        auto* combo = qobject_cast<QComboBox*>(msg.pSender);
        // Without a combo, the item number comes from wParam.
        const int item = combo != nullptr ? combo->currentIndex() : int(msg.wParam);
        for (const session::MouseSettingRow& row : session::kMouseSettings) {
            if (name != QLatin1String(row.control)) {
                continue;
            }
            if (row.form == session::ControlForm::ComboIndex) {
                // A combo that stores its index rejects -1, which means no selection.
                return item >= 0 && storeSystem(row.field, item);
            }
            if (row.form == session::ControlForm::ComboData) {
                if (combo == nullptr || item < 0 || item >= combo->count()) {
                    return false;
                }
                bool ok = false;
                // Combos that carry data store the selected item's data as a number. Data that
                // does not parse is not stored.
                const int value = combo->itemData(item).toString().toInt(&ok);
                return ok && storeSystem(row.field, value);
            }
        }
        return false;
    }

    if (type == ui::notify::kClick && name == QLatin1String("reset_repeat_btn")) {
        // The Windows mouse settings back to the factory profile's.
        const Json::Value root = data->Store().ReadJsonFile(data->GetDefaultProfilePath());
        using profile::json::Element;
        using profile::json::Member;
        using profile::json::MemberWord;
        const Json::Value& node = Element(Member(root, "Device"), 0);
        const Json::Value& defaults = Member(node, "SystemStages");
        // Without that object, the settings stay as they are and nothing is written.
        if (!defaults.isObject()) {
            return false;
        }
        // Only the five desktop fields are reset, and the rest of the current settings are kept.
        profile::MouseSystemSettings next = sys;
        next.doubleClickTime = MemberWord(defaults, "DoubleClickTime");
        next.mouseSpeed = MemberWord(defaults, "MouseSpeed");
        next.pointerPrecision = MemberWord(defaults, "PointerPrecision");
        next.scrollPage = MemberWord(defaults, "ScorllPage");
        next.wheelScrollLines = MemberWord(defaults, "WheelScorlllinse");
        // The new settings are compared with the current ones, and the result is taken before
        // writing.
        const bool changed = std::memcmp(&next, &sys, sizeof(sys)) != 0;
        data->WriteSystemSettings(next);
        ShowSystemControls();
        if (changed) {
            // ~0u asks for every setting, and ApplyToDesktop keeps only the ones the desktop
            // supports.
            ApplyToDesktop(~0u);
        }
        return changed;
    }
    return false;
}

}  // namespace q840::pages
