/*
 * Shows one lighting record on the skin's controls and writes the user's changes back into a
 * record the caller owns. ShowLightSetting fills the effect, brightness, speed, colour, option and
 * mode controls, and UpdateLayout then enables, shows or relabels control groups by device type
 * and effect through the light layout maps. ApplyNotification takes one notification from a
 * descendant control and updates only the matching record field. The audio-reactive colour has its
 * own three steps: ShowAudioLightSetting, GetAudioLightSetting and ApplyAudioNotification. Every
 * control is looked up by object name on each call, so a control the skin lacks is skipped, and
 * values that are only being shown are set with signals blocked.
 */
#include "editors/CLightControlUI.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QListView>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <algorithm>

#include "core/base/DebugLine.h"
#include "editors/LightLayoutMaps.h"
#include "platform/ui/CColorPaletteUI.h"
#include "platform/ui/CDialogBuilder.h"
#include "platform/ui/CPaintManagerUI.h"
#include "platform/ui/CResourceManager.h"
#include "platform/ui/IndexedName.h"

namespace q840::editors {

namespace {

// Packs an opaque ARGB value whose alpha is always 0xFF: red 255, green 128, blue 0 gives
// 0xFFFF8000.
uint32_t PackColour(uint8_t red, uint8_t green, uint8_t blue) {
    return 0xFF000000u | (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
}

// Formats ARGB as "#" and eight upper-case, zero-padded hex digits for the skin's colour
// attributes: 0xFFFF8000 gives "#FFFF8000".
QString ColourAttribute(uint32_t argb) {
    return QStringLiteral("#%1").arg(argb, 8, 16, QLatin1Char('0')).toUpper();
}

// Sets the check state with the option's signals blocked, so a shown value emits no toggle signal;
// a null option is ignored.
void Check(QAbstractButton* option, bool on) {
    if (option != nullptr) {
        const QSignalBlocker blocker(option);
        option->setChecked(on);
    }
}

// The R, G and B edits, in the order of the indexes that ComponentIndex returns.
const char* const kColourEdits[] = {"deng_edit_R", "deng_edit_G", "deng_edit_B"};
const char* const kAudioEdits[] = {"deng_audioedit_R", "deng_audioedit_G", "deng_audioedit_B"};

// Maps 'R', 'G' and 'B' to 0, 1 and 2 in kColourEdits; any other character gives -1, and
// ColourEdit then returns null.
int ComponentIndex(char component) {
    switch (component) {
        case 'R':
            return 0;
        case 'G':
            return 1;
        case 'B':
            return 2;
        default:
            return -1;
    }
}

}  // namespace

const char* const CLightControlUI::kLayoutFile = "XML/CustomControlXML/LightControl.xml";

// An empty, margin-free horizontal layout; the child controls come from kLayoutFile.
CLightControlUI::CLightControlUI(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void CLightControlUI::SetAttribute(const QString& /*name*/, const QString& /*value*/) {
    // No attributes of its own.
}

// Searches all descendants by object name on every call, and returns null when the skin has no
// such control.
QWidget* CLightControlUI::Find(const QString& name) const {
    return findChild<QWidget*>(name);
}

QLineEdit* CLightControlUI::ColourEdit(char component) const {
    const int i = ComponentIndex(component);
    return i < 0 ? nullptr : FindAs<QLineEdit>(QLatin1String(kColourEdits[i]));
}

// Does nothing when the skin lacks the control; SetShown below behaves the same way.
void CLightControlUI::SetEnabled(const char* name, bool enabled) {
    if (QWidget* w = Find(QLatin1String(name))) {
        w->setEnabled(enabled);
    }
}

void CLightControlUI::SetShown(const char* name, bool shown) {
    if (QWidget* w = Find(QLatin1String(name))) {
        w->setVisible(shown);
    }
}

// --- effects, sliders, options -----------------------------------------------------------------

void CLightControlUI::SetEffectList(const std::vector<EffectEntry>& effects, int brightnessMax,
                                    int speedMax) {
    // Refills the effect list with signals blocked. Each item shows the localised text of its name
    // key and keeps the key as user data. A hidden effect keeps its item, and only its row in the
    // view is hidden, so row numbers stay equal to effect numbers.
    if (auto* combo = FindAs<QComboBox>(QStringLiteral("light_combo_modeSelect"))) {
        const QSignalBlocker blocker(combo);
        combo->clear();
        auto* view = qobject_cast<QListView*>(combo->view());
        for (const EffectEntry& e : effects) {
            combo->addItem(ui::CResourceManager::GetInstance().GetText(e.nameKey), e.nameKey);
            const int row = combo->count() - 1;
            combo->setItemData(row, QSize(0, kItemHeight), Qt::SizeHintRole);
            if (view != nullptr) {
                view->setRowHidden(row, !e.visible);
            }
        }
    }
    // Both sliders get the range 0 to their maximum, even when the effect list is missing.
    for (const auto& [name, max] : {std::pair{"deng_light_slider", brightnessMax},
                                    std::pair{"deng_speed_slider", speedMax}}) {
        if (auto* slider = FindAs<QSlider>(QLatin1String(name))) {
            slider->setRange(0, max);
        }
    }
}

void CLightControlUI::SelectEffect(int index) {
    if (auto* combo = FindAs<QComboBox>(QStringLiteral("light_combo_modeSelect"))) {
        const QSignalBlocker blocker(combo);
        // An index at or beyond the item count selects nothing (-1). The shown index is also
        // stored in "dui_previndex", as ShowLightSetting and SelectCustomGroup do.
        combo->setCurrentIndex(index < combo->count() ? index : -1);
        combo->setProperty("dui_previndex", combo->currentIndex());
    }
    // The layout follows the requested index even when the list could not select it.
    UpdateLayout(m_deviceType, index);
}

int CLightControlUI::GetSelectedEffect() const {
    auto* combo = FindAs<QComboBox>(QStringLiteral("light_combo_modeSelect"));
    return combo != nullptr ? combo->currentIndex() : -1;
}

void CLightControlUI::SetBrightness(int value) {
    if (auto* slider = FindAs<QSlider>(QStringLiteral("deng_light_slider"))) {
        slider->setValue(value);
    }
}

int CLightControlUI::GetBrightness() const {
    auto* slider = FindAs<QSlider>(QStringLiteral("deng_light_slider"));
    return slider != nullptr ? slider->value() : 0;
}

void CLightControlUI::SetSpeed(int value) {
    if (auto* slider = FindAs<QSlider>(QStringLiteral("deng_speed_slider"))) {
        slider->setValue(value);
    }
}

int CLightControlUI::GetSpeed() const {
    auto* slider = FindAs<QSlider>(QStringLiteral("deng_speed_slider"));
    return slider != nullptr ? slider->value() : 0;
}

void CLightControlUI::SetMultiColour(bool on) {
    Check(FindAs<QAbstractButton>(QStringLiteral("deng_7color_check")), on);
}

bool CLightControlUI::GetMultiColour() const {
    auto* option = FindAs<QAbstractButton>(QStringLiteral("deng_7color_check"));
    return option != nullptr && option->isChecked();
}

// Direction 1 checks the left option; any other value checks the right one.
void CLightControlUI::SetDirection(int direction) {
    Check(FindAs<QAbstractButton>(QStringLiteral("deng_FXL_check")), direction == 1);
    Check(FindAs<QAbstractButton>(QStringLiteral("deng_FXR_check")), direction != 1);
}

// Runs the layout again, so "deng_same_mode" follows the new flag at once.
void CLightControlUI::SetSameModeAllowed(bool allowed) {
    m_sameModeAllowed = allowed;
    UpdateLayout(m_deviceType, GetSelectedEffect());
}

// --- colour ---------------------------------------------------------------------------------

void CLightControlUI::SetColourText(char component, const QString& text) {
    if (QLineEdit* edit = ColourEdit(component)) {
        edit->setText(text);
    }
}

QString CLightControlUI::GetColourText(char component) const {
    QLineEdit* edit = ColourEdit(component);
    return edit != nullptr ? edit->text() : QString();
}

void CLightControlUI::SetPaletteColour(uint32_t argb) {
    // Forces full alpha, so the palette and the swatch always receive an opaque colour.
    argb |= 0xFF000000u;
    if (auto* palette = FindAs<ui::CColorPaletteUI>(QStringLiteral("deng_Color_Pallet"))) {
        palette->SetSelectColor(argb);
    }
    if (QWidget* swatch = Find(QStringLiteral("deng_colordp_btn"))) {
        ui::CDialogBuilder::SetAttribute(swatch, QStringLiteral("bkcolor"), ColourAttribute(argb),
                                         ui::CPaintManagerUI::FromControl(this));
    }
}

uint32_t CLightControlUI::GetPaletteColour() const {
    auto* palette = FindAs<ui::CColorPaletteUI>(QStringLiteral("deng_Color_Pallet"));
    // Opaque black when the palette is missing.
    return palette != nullptr ? palette->GetSelectColor() : 0xFF000000u;
}

// Reads the preset from the button's background-color style. A missing button or an invalid colour
// gives 0, which never matches a real preset because those carry alpha 0xFF; ApplyNotification
// rejects 0.
uint32_t CLightControlUI::GetPresetColour(int n) const {
    QWidget* button = Find(QStringLiteral("color_option_%1").arg(n));
    if (button == nullptr) {
        return 0;
    }
    const QColor colour =
        ui::CDialogBuilder::StylePieceColour(button, QStringLiteral("background-color"));
    return colour.isValid() ? 0xFF000000u | (colour.rgb() & 0x00FFFFFFu) : 0;
}

// Fills the three edits, the palette and the swatch, and leaves the multi-colour option as it is.
void CLightControlUI::ShowColour(uint8_t red, uint8_t green, uint8_t blue) {
    SetColourText('R', QString::number(red));
    SetColourText('G', QString::number(green));
    SetColourText('B', QString::number(blue));
    SetPaletteColour(PackColour(red, green, blue));
}

// Non-numbers and negatives become 0 and values above 255 become 255. The edit is rewritten
// whenever its trimmed text differs from the kept number: "007" keeps 7 and shows "7", and "-5"
// keeps 0 and shows "0".
uint8_t CLightControlUI::TakeColourEdit(QLineEdit* edit) {
    const QString text = edit->text().trimmed();
    bool ok = false;
    const long value = text.toLong(&ok);
    const uint8_t kept = !ok || value < 0 ? 0 : uint8_t(std::min<long>(value, 255));
    // What the user sees is what is kept: "" shows "0", 300 shows "255".
    if (text != QString::number(kept)) {
        edit->setText(QString::number(kept));
    }
    return kept;
}

// --- the whole record --------------------------------------------------------------------------

void CLightControlUI::ShowLightSetting(const profile::LightSetting& s) {
    // Selects the effect directly rather than through SelectEffect, so the layout runs only once,
    // at the end, after every control holds the record's values.
    if (auto* combo = FindAs<QComboBox>(QStringLiteral("light_combo_modeSelect"))) {
        const QSignalBlocker blocker(combo);
        combo->setCurrentIndex(s.effect < combo->count() ? s.effect : -1);
        combo->setProperty("dui_previndex", combo->currentIndex());
    }
    SetBrightness(s.brightness);
    SetSpeed(s.speed);
    ShowColour(s.red, s.green, s.blue);
    SetMultiColour(s.multiColour != 0);
    if (auto* secondary = FindAs<QComboBox>(QStringLiteral("light_combo_ZZCCmodeSelect"))) {
        const QSignalBlocker blocker(secondary);
        // A secondary mode at or beyond the item count selects nothing.
        secondary->setCurrentIndex(s.secondaryMode < secondary->count() ? s.secondaryMode : -1);
    }
    SetDirection(s.direction);
    UpdateLayout(m_deviceType, s.effect);
}

// A negative or out-of-range group selects nothing.
void CLightControlUI::SelectCustomGroup(int group) {
    if (auto* combo = FindAs<QComboBox>(QStringLiteral("light_combo_custommodeSelect"))) {
        const QSignalBlocker blocker(combo);
        combo->setCurrentIndex(group >= 0 && group < combo->count() ? group : -1);
        combo->setProperty("dui_previndex", combo->currentIndex());
    }
}

int CLightControlUI::GetSelectedCustomGroup() const {
    const auto* combo = FindAs<QComboBox>(QStringLiteral("light_combo_custommodeSelect"));
    return combo != nullptr ? combo->currentIndex() : -1;
}

// Does nothing for a device type that has no layout map. Otherwise it first resets the controls it
// governs: the same-mode option hidden, the effect group enabled and, for keyboards, the extras
// back to their defaults. The row's bits are applied after that, so nothing set for the previous
// effect carries over.
void CLightControlUI::UpdateLayout(int deviceType, int effect) {
    const LightLayoutMap* map = LightLayoutMapOf(deviceType);
    if (map == nullptr) {
        return;
    }
    const LightLayoutRow& row = LightLayoutRowOf(*map, effect);
    SetShown("deng_same_mode", false);
    SetEnabled("deng_fx_layout", true);
    if (map->keyboard) {
        SetShown("lightcustom_layout", false);
        SetShown("light_combo_ZZCCmodeSelectLayout", false);
        SetShown("light_combo_AudiomodeSelectLayout", false);
        SetEnabled("light_color_layout", true);
        SetShown("deng_speed_layout", true);
        if (auto* tabs = FindAs<QStackedWidget>(QStringLiteral("light_color_tablayout"))) {
            tabs->setCurrentIndex(0);
        }
    }
    // Bit i of row.groups enables kLightGroupControls[i]: groups 0b101 enables controls 0 and 2
    // and disables control 1.
    for (int i = 0; i < kLightGroupCount; ++i) {
        SetEnabled(kLightGroupControls[size_t(i)], (row.groups & (1 << i)) != 0);
    }
    // Shown only when both the effect's row and the caller's SetSameModeAllowed allow it.
    SetShown("deng_same_mode", row.sameMode && m_sameModeAllowed);
    // Direction labels and extras apply only to keyboard maps.
    if (!map->keyboard) {
        return;
    }
    // directionTexts is a 1-based index into kDirectionTexts, and 0 falls back to the first pair:
    // 2 picks kDirectionTexts[1], 0 picks kDirectionTexts[0].
    const int pair = row.directionTexts != 0 ? row.directionTexts : 1;
    const DirectionTexts& texts = kDirectionTexts[size_t(pair - 1)];
    ui::CPaintManagerUI* manager = ui::CPaintManagerUI::FromControl(this);
    for (const auto& [name, key] :
         {std::pair{"deng_FXL_check", texts.left}, std::pair{"deng_FXR_check", texts.right}}) {
        if (QWidget* option = Find(QLatin1String(name))) {
            ui::CDialogBuilder::SetAttribute(option, QStringLiteral("text"), QLatin1String(key),
                                             manager);
        }
    }
    // Each extras bit overrides one of the defaults set above.
    if (row.extras & kColourAreaDisabled) {
        SetEnabled("light_color_layout", false);
    }
    if (row.extras & kSpeedHidden) {
        SetShown("deng_speed_layout", false);
    }
    if (row.extras & kSecondaryModeShown) {
        SetShown("light_combo_ZZCCmodeSelectLayout", true);
    }
    if (row.extras & kCustomModeShown) {
        SetShown("lightcustom_layout", true);
    }
    if (row.extras & kAudioModeShown) {
        SetShown("light_combo_AudiomodeSelectLayout", true);
    }
    if (row.extras & kAudioColourTab) {
        if (auto* tabs = FindAs<QStackedWidget>(QStringLiteral("light_color_tablayout"))) {
            tabs->setCurrentIndex(1);
        }
    }
}

// --- audio-reactive colour -----------------------------------------------------------------------

bool CLightControlUI::ShowAudioLightSetting(const profile::AudioLightSetting& s) {
    // Both the mode list and the swatch are required; without them the call logs, changes nothing
    // and returns false.
    auto* mode = FindAs<QComboBox>(QStringLiteral("light_combo_audiomodeSelect"));
    QWidget* swatch = Find(QStringLiteral("deng_audiocolordp_btn"));
    if (mode == nullptr || swatch == nullptr) {
        DebugLine("audio light controls missing");
        return false;
    }
    {
        const QSignalBlocker blocker(mode);
        mode->setCurrentIndex(s.audioMode < mode->count() ? s.audioMode : -1);
    }
    // A non-zero colourTypeFlags means foreground. The edits, palette and swatch then show the
    // foreground colour, otherwise the background colour, and the seven-colour option is set only
    // for foreground.
    const bool foreground = s.colourTypeFlags != 0;
    Check(FindAs<QAbstractButton>(QStringLiteral("audio_BkColor_check")), !foreground);
    Check(FindAs<QAbstractButton>(QStringLiteral("audio_FgColor_check")), foreground);
    if (foreground) {
        Check(FindAs<QAbstractButton>(QStringLiteral("deng_7audiocolor_check")),
              s.sevenColourFlags != 0);
    }
    const uint8_t rgb[3] = {foreground ? s.fgRed : s.bkRed, foreground ? s.fgGreen : s.bkGreen,
                            foreground ? s.fgBlue : s.bkBlue};
    for (int i = 0; i < 3; ++i) {
        if (auto* edit = FindAs<QLineEdit>(QLatin1String(kAudioEdits[i]))) {
            edit->setText(QString::number(rgb[i]));
        }
    }
    const uint32_t argb = PackColour(rgb[0], rgb[1], rgb[2]);
    if (auto* palette = FindAs<ui::CColorPaletteUI>(QStringLiteral("deng_audioColor_Pallet"))) {
        palette->SetSelectColor(argb);
    }
    ui::CDialogBuilder::SetAttribute(swatch, QStringLiteral("bkcolor"), ColourAttribute(argb),
                                     ui::CPaintManagerUI::FromControl(this));
    // Audio mode 3 disables the audio colour edits and the palette.
    const bool editable = s.audioMode != 3;
    SetEnabled("light_audiocolor_layout", editable);
    SetEnabled("audiocolorpallet_layout", editable);
    return true;
}

// Needs all five controls and a non-null s, otherwise s is left untouched and false is returned.
// No selected mode is stored as 0. Each edit is clamped to 0..255, and non-numeric text counts as
// 0.
bool CLightControlUI::GetAudioLightSetting(profile::AudioLightSetting* s) const {
    auto* mode = FindAs<QComboBox>(QStringLiteral("light_combo_audiomodeSelect"));
    QWidget* swatch = Find(QStringLiteral("deng_audiocolordp_btn"));
    auto* seven = FindAs<QAbstractButton>(QStringLiteral("deng_7audiocolor_check"));
    auto* background = FindAs<QAbstractButton>(QStringLiteral("audio_BkColor_check"));
    auto* foreground = FindAs<QAbstractButton>(QStringLiteral("audio_FgColor_check"));
    if (mode == nullptr || swatch == nullptr || seven == nullptr || background == nullptr ||
        foreground == nullptr || s == nullptr) {
        DebugLine("audio light controls missing");
        return false;
    }
    s->audioMode = uint8_t(std::max(0, mode->currentIndex()));
    s->colourTypeFlags = foreground->isChecked() ? 1 : 0;
    s->sevenColourFlags = seven->isChecked() ? 1 : 0;
    uint8_t rgb[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (auto* edit = FindAs<QLineEdit>(QLatin1String(kAudioEdits[i]))) {
            rgb[i] = uint8_t(std::clamp(edit->text().toInt(), 0, 255));
        }
    }
    // Only the triple chosen by the foreground option is written; the other colour keeps its value
    // in s.
    uint8_t* target = s->colourTypeFlags ? &s->fgRed : &s->bkRed;
    target[0] = rgb[0];
    target[1] = rgb[1];
    target[2] = rgb[2];
    return true;
}

uint32_t CLightControlUI::GetAudioPresetColour(int n) const {
    QWidget* button = Find(QStringLiteral("audiocolor_option_%1").arg(n));
    // Logs each lookup, whether or not the button exists.
    DebugLine("audiocolor_option_%d GetLightAudioColor", n);
    if (button == nullptr) {
        return 0;
    }
    const QColor colour =
        ui::CDialogBuilder::StylePieceColour(button, QStringLiteral("background-color"));
    return colour.isValid() ? 0xFF000000u | (colour.rgb() & 0x00FFFFFFu) : 0;
}

uint32_t CLightControlUI::GetAudioPaletteColour() const {
    auto* palette = FindAs<ui::CColorPaletteUI>(QStringLiteral("deng_audioColor_Pallet"));
    return palette != nullptr ? palette->GetSelectColor() : 0xFF000000u;
}

// Takes only notifications from descendant controls and compares names case-insensitively. The
// edited triple follows s.colourTypeFlags, not the option's current check state. True means the
// notification was the editor's, even when s did not change.
bool CLightControlUI::ApplyAudioNotification(const ui::TNotifyUI& msg,
                                             profile::AudioLightSetting& s) {
    if (msg.pSender == nullptr || !isAncestorOf(msg.pSender)) {
        return false;
    }
    const QString name = msg.pSender->objectName();
    const auto is = [&](const char* control) {
        return name.compare(QLatin1String(control), Qt::CaseInsensitive) == 0;
    };
    const bool foreground = s.colourTypeFlags != 0;
    uint8_t* edited = foreground ? &s.fgRed : &s.bkRed;
    // Splits ARGB into the triple: 0xFFFF8000 gives 255, 128, 0.
    const auto take = [&](uint32_t argb) {
        edited[0] = uint8_t(argb >> 16);
        edited[1] = uint8_t(argb >> 8);
        edited[2] = uint8_t(argb);
    };
    // A preset click takes that button's colour; a missing button gives 0, stored as black.
    // Choosing a foreground colour clears the seven-colour flag.
    const ui::IndexedName indexed = ui::SplitIndexedName(name);
    if (msg.sType == ui::notify::kClick &&
        indexed.prefix.compare(QLatin1String("audiocolor_option_"), Qt::CaseInsensitive) == 0) {
        take(GetAudioPresetColour(indexed.index));
        if (foreground) {
            s.sevenColourFlags = 0;
        }
    } else if (msg.sType == ui::notify::kColorChanged && is("deng_audioColor_Pallet")) {
        take(GetAudioPaletteColour());
    } else if (msg.sType == ui::notify::kKillFocus &&
               (is("deng_audioedit_R") || is("deng_audioedit_G") || is("deng_audioedit_B"))) {
        // The edits were read into the setting already (empty as 0, above 255 as 255).
        if (foreground) {
            s.sevenColourFlags = 0;
        }
    } else if (msg.sType == ui::notify::kClick && is("Close_bkColor_btn")) {
        // Clears the background colour whichever triple is being edited.
        s.bkRed = s.bkGreen = s.bkBlue = 0;
    } else if (!((msg.sType == ui::notify::kItemSelect && is("light_combo_audiomodeSelect")) ||
                 (msg.sType == ui::notify::kSelectChanged &&
                  (is("deng_7audiocolor_check") || is("audio_BkColor_check") ||
                   is("audio_FgColor_check"))))) {
        return false;
    }
    return true;
}

// --- notifications -----------------------------------------------------------------------------

bool CLightControlUI::ApplyNotification(const ui::TNotifyUI& msg, profile::LightSetting& record) {
    // Handles only descendant controls, with names compared case-insensitively. Each branch
    // updates one part of the record and returns true; false means the notification was not taken.
    if (msg.pSender == nullptr || !isAncestorOf(msg.pSender)) {
        return false;
    }
    const QString name = msg.pSender->objectName();
    const QString& type = msg.sType;
    auto is = [&name](const char* control) {
        return name.compare(QLatin1String(control), Qt::CaseInsensitive) == 0;
    };
    // With no effect selected the record stays unchanged. Otherwise the layout follows before the
    // effect is stored.
    if (type == ui::notify::kItemSelect && is("light_combo_modeSelect")) {
        const int effect = GetSelectedEffect();
        if (effect < 0) {
            return false;
        }
        UpdateLayout(m_deviceType, effect);
        record.effect = uint8_t(effect);
        return true;
    }
    // A drag notifies each step as it moves, the release once more.
    const bool sliderMoved =
        type == ui::notify::kValueChanged || type == ui::notify::kMoveValueChanged;
    // The slider value is stored as a byte, so its range from SetEffectList sets what reaches the
    // record.
    if (sliderMoved && is("deng_light_slider")) {
        record.brightness = uint8_t(GetBrightness());
        return true;
    }
    if (sliderMoved && is("deng_speed_slider")) {
        record.speed = uint8_t(GetSpeed());
        return true;
    }
    // Both direction options notify on a change, and only the one now checked is taken.
    if (type == ui::notify::kSelectChanged && (is("deng_FXL_check") || is("deng_FXR_check"))) {
        auto* option = qobject_cast<QAbstractButton*>(msg.pSender);
        if (option != nullptr && !option->isChecked()) {
            return false;  // the option that was left; the chosen one notifies too
        }
        // Left gives 1 and right gives 0, the same values SetDirection reads.
        record.direction = is("deng_FXL_check") ? 1 : 0;
        return true;
    }
    if (type == ui::notify::kSelectChanged && is("deng_7color_check")) {
        record.multiColour = GetMultiColour() ? 1 : 0;
        return true;
    }
    uint32_t colour = 0;
    bool colourChosen = false;
    // A colour from the palette or from a preset button sets all three components, clears
    // multi-colour in both the record and the option, and refreshes the edits and the swatch.
    if (type == ui::notify::kColorChanged && is("deng_Color_Pallet")) {
        colour = GetPaletteColour();
        colourChosen = true;
    } else if (type == ui::notify::kClick &&
               ui::SplitIndexedName(name).prefix.compare(QLatin1String("color_option_"),
                                                         Qt::CaseInsensitive) == 0) {
        colour = GetPresetColour(ui::SplitIndexedName(name).index);
        if (colour == 0) {
            return false;
        }
        colourChosen = true;
    }
    if (colourChosen) {
        record.red = uint8_t(colour >> 16);
        record.green = uint8_t(colour >> 8);
        record.blue = uint8_t(colour);
        record.multiColour = 0;
        SetMultiColour(false);
        ShowColour(record.red, record.green, record.blue);
        return true;
    }
    // A colour edit that loses focus is clamped and rewritten by TakeColourEdit. Index 0 sets red,
    // 1 green and 2 blue, and the palette then shows the combined colour.
    if (type == ui::notify::kKillFocus) {
        for (int i = 0; i < 3; ++i) {
            if (!is(kColourEdits[i])) {
                continue;
            }
            const uint8_t value = TakeColourEdit(qobject_cast<QLineEdit*>(msg.pSender));
            (i == 0 ? record.red : i == 1 ? record.green : record.blue) = value;
            record.multiColour = 0;
            SetMultiColour(false);
            SetPaletteColour(PackColour(record.red, record.green, record.blue));
            return true;
        }
    }
    // No selection is stored as 0; the custom-group list below does the same.
    if (type == ui::notify::kItemSelect && is("light_combo_ZZCCmodeSelect")) {
        auto* combo = qobject_cast<QComboBox*>(msg.pSender);
        record.secondaryMode = uint8_t(std::max(0, combo != nullptr ? combo->currentIndex() : 0));
        return true;
    }
    if (type == ui::notify::kItemSelect && is("light_combo_custommodeSelect")) {
        auto* combo = qobject_cast<QComboBox*>(msg.pSender);
        record.customGroup = uint8_t(std::max(0, combo != nullptr ? combo->currentIndex() : 0));
        return true;
    }
    // Every other notification leaves the record untouched.
    return false;
}

}  // namespace q840::editors
