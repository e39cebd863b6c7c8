/*
 * Runs a modal colour picker built around one current colour, m_colour. The palette control, the
 * red/green/blue edits, the hex edit, the preset buttons and the collected slots each set it.
 * Propagate then copies it to the preview button and to a collected slot that is still selected,
 * and ShowComponents writes it back to the edits. Pick builds the window through Open, warns first
 * when the palette file cannot be read, runs the window modally and reads the result only when the
 * user confirms. InitWindow makes sure the palette file is there and loads the collected slots
 * from it; only OK writes back, through SaveChoices, and only when the file was readable. Colours
 * are kept as 0xAARRGGBB with alpha forced to FF, so 0 can stand for "no colour".
 */
#include "windows/CColorSelectWnd.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>

#include "core/base/DebugLine.h"
#include "core/profile/UnreadableFile.h"
#include "platform/Paths.h"
#include "platform/ui/CColorPaletteUI.h"
#include "platform/ui/CDialogBuilder.h"
#include "platform/ui/CResourceManager.h"
#include "platform/ui/IndexedName.h"
#include "windows/CMsgWnd.h"
#include "windows/PaletteFile.h"
#include "windows/WindowSupport.h"

namespace q840 {

namespace {

// Unscaled window size; Open scales it by the dialog DPI through the paint manager before
// resizing.
constexpr int kWidth = 800;
constexpr int kHeight = 572;
// Listed in red, green, blue order; ShowComponents and TakeEdits index both this and their parts
// arrays with the same i.
const char* const kEdits[] = {"color_edit_r", "color_edit_g", "color_edit_b"};

// Takes parts that TakeEdits has already clamped to 0-255 and packs them into an opaque colour,
// e.g. 18, 171, 0 gives 0xFF12AB00.
uint32_t Pack(int red, int green, int blue) {
    return 0xFF000000u | (uint32_t(red) << 16) | (uint32_t(green) << 8) | uint32_t(blue);
}

std::filesystem::path ToPath(const QString& text) {
    return std::filesystem::path(text.toStdString());
}

}  // namespace

CColorSelectWnd::CColorSelectWnd() = default;

std::filesystem::path CColorSelectWnd::PaletteFilePath() {
    return ToPath(UserDataFolder()) / kPaletteFile;
}

std::filesystem::path CColorSelectWnd::InstalledPaletteFilePath() {
    return ToPath(DefaultsFolder()) / kPaletteFile;
}

QString CColorSelectWnd::ColourText(uint32_t argb) {
    return QString::fromStdString(windows::PaletteColourText(argb));
}

CColorSelectWnd* CColorSelectWnd::Open(QWidget* owner, int dpi, uint32_t initial,
                                       bool sevenColourOption) {
    // When the layout is missing, the half-built window is deleted and null is returned, so
    // callers must check for null before use.
    auto* wnd = new CColorSelectWnd();
    if (!wnd->Create(owner, QStringLiteral("PalletDialog"))) {
        DebugLine("colour picker layout missing");
        delete wnd;
        return nullptr;
    }
    wnd->SetDialogDpi(dpi);
    wnd->resize(wnd->PaintManager().Scale(kWidth), wnd->PaintManager().Scale(kHeight));
    wnd->SetInitialColour(initial);
    wnd->ShowSevenColourOption(sevenColourOption);
    wnd->CenterWindow();
    return wnd;
}

int CColorSelectWnd::Pick(QWidget* owner, int dpi, uint32_t initial, bool sevenColourOption,
                          uint32_t* chosen, bool* sevenColour) {
    CColorSelectWnd* wnd = Open(owner, dpi, initial, sevenColourOption);
    if (wnd == nullptr) {
        return 0;
    }
    // The guard turns null if the window is deleted while the message box or the modal loop runs,
    // so every later access is checked through it and skipped in that case.
    QPointer<CColorSelectWnd> guard(wnd);
    if (wnd->PaletteUnreadable()) {
        // Said before the picker shows, so that the user knows why kept colours are missing.
        const std::filesystem::path file = PaletteFilePath();
        const QString text = ui::CResourceManager::GetInstance()
                                 .GetText(QStringLiteral("palette_unreadable_text"))
                                 .arg(QString::fromStdString(file.string()),
                                      QString::fromStdString(profile::WhyUnreadable(file)));
        CMsgWnd::ShowMessage(owner, QString(), text, dpi, 0, 0);
    }
    const int result = guard ? wnd->ShowModal() : 0;
    if (guard) {
        if (result == 1 && chosen != nullptr) {
            *chosen = guard->GetResultColour();
        }
        if (result == 1 && sevenColour != nullptr) {
            *sevenColour = guard->GetSevenColour();
        }
        if (guard->IsDestroyed()) {
            guard->deleteLater();
        } else {
            guard->Close();
        }
    }
    // ShowModal can also end with 2 (OK with no palette control), which, like cancel, is reported
    // as 0.
    return result == 1 ? 1 : 0;
}

void CColorSelectWnd::InitWindow() {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // The palette file: the user's, or the installed copy made the user's.
    m_paletteUnreadable =
        !windows::EnsurePaletteFile(PaletteFilePath(), InstalledPaletteFilePath());
    // Loaded after the file check, so the user's file, or the copy just made from the installed
    // one, is what gets read.
    LoadCollected();
    windows::ApplyWindowStyle(this, m_pm.GetDPI());
}

void CColorSelectWnd::SetDialogDpi(int dpi) {
    // The same DPI returns early and skips the restyle; an unsupported scale falls back to 96 and
    // is still applied.
    if (dpi == m_pm.GetDPI()) {
        return;
    }
    if (!windows::IsSupportedScale(dpi)) {
        DebugLine("SET_WND DPI SET ERROR");
        dpi = 96;
    }
    m_pm.SetDPI(dpi);
    windows::ApplyWindowStyle(this, dpi);
}

// Builds the control name from prefix and index, e.g. ("color_option_", 3) looks up
// "color_option_3"; callers treat null as a slot the layout lacks.
QWidget* CColorSelectWnd::Slot(const char* prefix, int n) const {
    return FindControl(QString::fromLatin1(prefix) + QString::number(n));
}

void CColorSelectWnd::SetButtonColour(QWidget* button, uint32_t argb) {
    if (button != nullptr) {
        ui::CDialogBuilder::SetAttribute(button, QStringLiteral("bkcolor"),
                                         QLatin1Char('#') + ColourText(argb), &m_pm);
    }
}

// Reads the colour back from the button's style and forces alpha to FF. An invalid colour or a
// missing button gives 0, which no stored colour can equal, so ChoosePreset uses 0 to skip a
// preset with no colour.
uint32_t CColorSelectWnd::ButtonColour(const QWidget* button) const {
    if (button == nullptr) {
        return 0;
    }
    const QColor c = ui::CDialogBuilder::StylePieceColour(button, QStringLiteral("background-color"));
    return c.isValid() ? 0xFF000000u | (c.rgb() & 0x00FFFFFFu) : 0;
}

uint32_t CColorSelectWnd::GetResultColour() const {
    return ButtonColour(FindControl(QStringLiteral("color_show_btn")));
}

// Splits m_colour into bytes for the three edits, and shows the hex edit without the alpha byte:
// 0xFF12AB00 shows 18, 171, 0 and "12AB00".
void CColorSelectWnd::ShowComponents() {
    const int parts[] = {int((m_colour >> 16) & 0xFF), int((m_colour >> 8) & 0xFF),
                         int(m_colour & 0xFF)};
    for (int i = 0; i < 3; ++i) {
        if (auto* edit = qobject_cast<QLineEdit*>(FindControl(QLatin1String(kEdits[i])))) {
            edit->setText(QString::number(parts[i]));
        }
    }
    if (auto* hex = qobject_cast<QLineEdit*>(FindControl(QStringLiteral("color_edit_hex")))) {
        hex->setText(ColourText(m_colour).mid(2));
    }
}

void CColorSelectWnd::TakeHexEdit() {
    auto* hex = qobject_cast<QLineEdit*>(FindControl(QStringLiteral("color_edit_hex")));
    if (hex == nullptr) {
        return;
    }
    // Six hexadecimal digits, with or without "#"; anything else shows the colour as it was.
    QString text = hex->text().trimmed();
    if (text.startsWith(QLatin1Char('#'))) {
        text.remove(0, 1);
    }
    // The length is checked first, so toUInt only ever sees six digits and the value stays within
    // 0xFFFFFF. "#12ab00" gives 0xFF12AB00, while "12AB0" fails and ShowComponents puts the
    // current colour back.
    bool ok = text.size() == 6;
    const uint32_t rgb = ok ? text.toUInt(&ok, 16) : 0;
    if (!ok) {
        ShowComponents();
        return;
    }
    m_colour = 0xFF000000u | rgb;
    if (auto* palette = qobject_cast<ui::CColorPaletteUI*>(FindControl(QStringLiteral("Pallet")))) {
        palette->SetSelectColor(m_colour);
    }
    Propagate();
    // Rewrites every edit from m_colour, so the red, green and blue edits match the hex value just
    // taken.
    ShowComponents();
}

void CColorSelectWnd::SetInitialColour(uint32_t argb) {
    // Alpha is forced to FF whatever the caller passes. The old-colour swatch keeps this value
    // while the preview follows later choices, and the preview's image is cleared so that a
    // seven-colour image does not cover the colour.
    m_colour = 0xFF000000u | argb;
    if (QWidget* preview = FindControl(QStringLiteral("color_show_btn"))) {
        ui::CDialogBuilder::SetAttribute(preview, QStringLiteral("bkimage"), QString(), &m_pm);
        SetButtonColour(preview, m_colour);
    }
    SetButtonColour(FindControl(QStringLiteral("color_old_show")), m_colour);
    if (auto* palette = qobject_cast<ui::CColorPaletteUI*>(FindControl(QStringLiteral("Pallet")))) {
        palette->SetSelectColor(m_colour);
    }
    ShowComponents();
}

void CColorSelectWnd::ShowSevenColourOption(bool show) {
    if (QWidget* option = FindControl(QStringLiteral("7color"))) {
        option->setEnabled(show);
    }
    if (QWidget* layout = FindControl(QStringLiteral("7color_layout"))) {
        layout->setVisible(show);
    }
    // Hiding the option also clears it, so GetSevenColour cannot report a choice the user never
    // saw.
    if (!show) {
        SetSevenColour(false);
    }
}

void CColorSelectWnd::SetSevenColour(bool on) {
    // While seven-colour is on, the preview shows an image instead of a plain colour; Propagate
    // and ChooseCollected switch it off whenever a plain colour is picked.
    m_sevenColour = on;
    if (auto* option = qobject_cast<QAbstractButton*>(FindControl(QStringLiteral("7color")))) {
        option->setChecked(on);
    }
    if (QWidget* preview = FindControl(QStringLiteral("color_show_btn"))) {
        ui::CDialogBuilder::SetAttribute(preview, QStringLiteral("bkimage"),
                                         on ? QStringLiteral("common/base1.png") : QString(), &m_pm);
    }
}

// --- the palette file ---------------------------------------------------------------------------

void CColorSelectWnd::LoadCollected() {
    // A slot with no entry in the file, or missing from the layout, keeps its layout look. A read
    // entry sets the slot's colour and its mark, and the mark "1" means the slot holds a kept
    // colour.
    const windows::CollectedColours read = windows::ReadCollectedColours(PaletteFilePath());
    for (int i = 0; i < kSlots; ++i) {
        const std::optional<windows::CollectedColour>& colour = read.entries[size_t(i)];
        QWidget* slot = Slot("collect_color_option_", i);
        if (!colour || slot == nullptr) {
            continue;
        }
        SetButtonColour(slot, colour->argb);
        slot->setProperty("dui_userdata", QString::fromStdString(colour->mark));
    }
    // The slot chosen last time is not chosen again: a colour picked now goes into a slot only
    // when the user selects one, and sees it selected.
    ShowCollectedSlots();
}

void CColorSelectWnd::ShowCollectedSlots() {
    for (int i = 0; i < kSlots; ++i) {
        auto* slot = qobject_cast<QAbstractButton*>(Slot("collect_color_option_", i));
        if (slot == nullptr) {
            continue;
        }
        // Border width is 2 for the slot selected in this picker that is still checked, 0 for a
        // kept colour and 1 for an empty slot.
        const bool kept = slot->property("dui_userdata").toString() == QLatin1String("1");
        const bool selected = i == m_collected && slot->isChecked();
        ui::CDialogBuilder::SetAttribute(slot, QStringLiteral("bordersize"),
                                         selected ? QStringLiteral("2")
                                         : kept   ? QStringLiteral("0")
                                                  : QStringLiteral("1"),
                                         &m_pm);
        ui::CDialogBuilder::SetAttribute(
            slot, QStringLiteral("bordercolor"),
            selected ? QStringLiteral("#FF00B4FF") : QStringLiteral("#FF5C6470"), &m_pm);
    }
}

void CColorSelectWnd::SaveChoices() {
    if (m_paletteUnreadable) {
        return;  // the file stays as it is until it can be read
    }
    // Presets are written only after one was chosen, and collected slots only after a selection or
    // change, so an OK with neither leaves that part of the file untouched.
    if (m_presetChosen) {
        SavePresets();
    }
    if (m_collectedChanged) {
        SaveCollected();
    }
}

void CColorSelectWnd::SavePresets() {
    windows::PresetColours colours;
    // A missing preset button leaves its entry at its default. m_preset is a real index here,
    // because SaveChoices calls this only after ChoosePreset has set it.
    for (int i = 0; i < kSlots; ++i) {
        if (QWidget* button = Slot("color_option_", i)) {
            colours[size_t(i)] = ButtonColour(button);
        }
    }
    windows::WritePresetColours(PaletteFilePath(), colours, m_preset);
}

void CColorSelectWnd::SaveCollected() {
    windows::CollectedSlots entries;
    // Each slot is written with its colour and mark, so empty slots stay empty. m_collected is a
    // real slot index here, since only ChooseCollected, or Propagate on an existing slot, sets
    // m_collectedChanged.
    for (int i = 0; i < kSlots; ++i) {
        if (QWidget* button = Slot("collect_color_option_", i)) {
            entries[size_t(i)] = windows::CollectedColour{
                ButtonColour(button), button->property("dui_userdata").toString().toStdString()};
        }
    }
    if (!windows::WriteCollectedColours(PaletteFilePath(), entries, m_collected)) {
        DebugLine("collected colours not saved");
    }
}

// --- choices ------------------------------------------------------------------------------------

void CColorSelectWnd::Propagate() {
    // The colour goes into a collected slot only when it is the slot chosen here and is still
    // checked; unchecking the slot stops later colours from landing in it.
    auto* slot = qobject_cast<QAbstractButton*>(Slot("collect_color_option_", m_collected));
    if (slot != nullptr && slot->isChecked()) {
        SetButtonColour(slot, m_colour);
        slot->setProperty("dui_userdata", QStringLiteral("1"));
        m_collectedChanged = true;
        ShowCollectedSlots();
    }
    SetButtonColour(FindControl(QStringLiteral("color_show_btn")), m_colour);
    // Any plain colour choice turns seven-colour off, which also removes the preview image.
    SetSevenColour(false);
}

void CColorSelectWnd::ChoosePreset(int n) {
    // A preset button with no readable colour gives 0 and is ignored, leaving the current colour
    // and the preset choice unchanged.
    const uint32_t colour = ButtonColour(Slot("color_option_", n));
    if (colour == 0) {
        return;
    }
    m_preset = n;
    m_presetChosen = true;
    m_colour = colour;
    if (auto* palette = qobject_cast<ui::CColorPaletteUI*>(FindControl(QStringLiteral("Pallet")))) {
        palette->SetSelectColor(m_colour);
    }
    // Runs after m_colour is set, so the selected collected slot takes the preset's colour.
    Propagate();
    ShowComponents();
}

void CColorSelectWnd::ChooseCollected(int n) {
    QWidget* slot = Slot("collect_color_option_", n);
    if (slot == nullptr) {
        return;
    }
    m_collected = n;
    // The selection is kept with the colours on OK.
    m_collectedChanged = true;
    // Borders are refreshed before the empty-slot return, so the new selection shows even when no
    // colour is taken.
    ShowCollectedSlots();
    if (slot->property("dui_userdata").toString() != QLatin1String("1")) {
        return;  // an empty slot waits for the next colour
    }
    // A kept slot's colour becomes current without Propagate, because writing it back into the
    // same slot would change nothing.
    m_colour = ButtonColour(slot);
    SetButtonColour(FindControl(QStringLiteral("color_show_btn")), m_colour);
    SetSevenColour(false);
    if (auto* palette = qobject_cast<ui::CColorPaletteUI*>(FindControl(QStringLiteral("Pallet")))) {
        palette->SetSelectColor(m_colour);
    }
    ShowComponents();
}

void CColorSelectWnd::TakeEdits() {
    int parts[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        auto* edit = qobject_cast<QLineEdit*>(FindControl(QLatin1String(kEdits[i])));
        if (edit == nullptr) {
            continue;
        }
        bool ok = false;
        const long value = edit->text().trimmed().toLong(&ok);
        // Non-numbers and negative values become 0, and values above 255 become 255, so "300"
        // shows 255. The edit is rewritten only when its text differs, e.g. " 07" becomes "7".
        parts[i] = !ok || value < 0 ? 0 : int(std::min<long>(value, 255));
        if (edit->text() != QString::number(parts[i])) {
            edit->setText(QString::number(parts[i]));
        }
    }
    m_colour = Pack(parts[0], parts[1], parts[2]);
    if (auto* palette = qobject_cast<ui::CColorPaletteUI*>(FindControl(QStringLiteral("Pallet")))) {
        palette->SetSelectColor(m_colour);
    }
    Propagate();
    ShowComponents();
}

void CColorSelectWnd::Notify(ui::TNotifyUI& msg) {
    if (msg.pSender == nullptr) {
        WindowImplBase::Notify(msg);
        return;
    }
    const QString name = msg.pSender->objectName();
    const ui::IndexedName split = ui::SplitIndexedName(name);
    if (msg.sType == ui::notify::kClick) {
        if (name == QLatin1String("okbtn")) {
            // Without a palette control, OK ends with 2, which Pick reports as cancelled, and
            // nothing is saved. With one, the preview is set from m_colour again so that
            // GetResultColour reads the final colour.
            if (FindControl(QStringLiteral("Pallet")) != nullptr) {
                SetButtonColour(FindControl(QStringLiteral("color_show_btn")), m_colour);
                SaveChoices();
                EndModal(1);
            } else {
                EndModal(2);
            }
            Close();
            return;
        }
        if (name == QLatin1String("closebtn") || name == QLatin1String("laterbtn")) {
            EndModal(0);
            Close();
            return;
        }
        // Window buttons map to system commands; after each one, the max and restore buttons swap
        // visibility to match the maximized state.
        const struct {
            const char* button;
            WPARAM command;
        } kCommands[] = {{"minbtn", SC_MINIMIZE}, {"maxbtn", SC_MAXIMIZE}, {"restorebtn", SC_RESTORE}};
        for (const auto& c : kCommands) {
            if (name == QLatin1String(c.button)) {
                SysCommand(c.command);
                if (QWidget* max = FindControl(QStringLiteral("maxbtn"))) {
                    max->setVisible(!isMaximized());
                }
                if (QWidget* restore = FindControl(QStringLiteral("restorebtn"))) {
                    restore->setVisible(isMaximized());
                }
                return;
            }
        }
    } else if (msg.sType == ui::notify::kSelectChanged) {
        auto* option = qobject_cast<QAbstractButton*>(msg.pSender);
        // A sender that is not a button counts as switched on. For presets and collected slots
        // only the switch-on is acted on, so the previous option's deselect is ignored.
        const bool on = option == nullptr || option->isChecked();
        if (name == QLatin1String("7color")) {
            SetSevenColour(on);
            return;
        }
        if (on && split.prefix == QLatin1String("color_option_")) {
            ChoosePreset(split.index);
            return;
        }
        if (on && split.prefix == QLatin1String("collect_color_option_")) {
            ChooseCollected(split.index);
            return;
        }
    } else if (msg.sType == ui::notify::kKillFocus &&
               (name == QLatin1String("color_edit_r") || name == QLatin1String("color_edit_g") ||
                name == QLatin1String("color_edit_b"))) {
        // Leaving any one of the red, green or blue edits commits all three together.
        TakeEdits();
        return;
    } else if (msg.sType == ui::notify::kKillFocus && name == QLatin1String("color_edit_hex")) {
        TakeHexEdit();
        return;
    } else if (msg.sType == ui::notify::kColorChanged && name == QLatin1String("Pallet")) {
        // The palette's own selection becomes current; unlike the edit paths, the palette is not
        // given the colour back.
        if (auto* palette = qobject_cast<ui::CColorPaletteUI*>(msg.pSender)) {
            m_colour = palette->GetSelectColor();
            Propagate();
            ShowComponents();
        }
        return;
    }
    // Notifications not handled above, including other clicks, go to the base class.
    WindowImplBase::Notify(msg);
}

}  // namespace q840
