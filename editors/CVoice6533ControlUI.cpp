/*
 * Drives the headset sound editor's child controls. Each child is found by object name through the
 * ChildCache on first use. Option buttons are set with SetCheckedQuietly, sliders with
 * SetSliderQuietly, and the preset combo is changed behind a QSignalBlocker, so values the program
 * shows raise no option or combo notification. Band and the level setters attach each slider's
 * value label once through FollowValue, and valueChanged then keeps the label in step. The
 * equaliser type is kept in m_eqType, not read back from the buttons. ShowReach disables the parts
 * that cannot work and shows the reason as a tool tip and a note line.
 */
#include "editors/CVoice6533ControlUI.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>

#include "editors/QuietCheck.h"
#include "platform/ui/CResourceManager.h"

namespace q840::editors {

namespace {

// A null slider, absent from the skin, is ignored, so every setter stays harmless without it.
void SetSliderQuietly(QSlider* slider, int value) {
    // setValue sends no notification of the window's (those come from the user's actions); the
    // value label still follows through valueChanged.
    if (slider != nullptr) {
        slider->setValue(value);
    }
}

}  // namespace

const char* const CVoice6533ControlUI::kLayoutFile = "XML/CustomControlXML/Voice6533Control.xml";

CVoice6533ControlUI::CVoice6533ControlUI(QWidget* parent) : QWidget(parent) {
    // The horizontal layout has no margins or spacing, so it adds no border of its own around its
    // children.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void CVoice6533ControlUI::SetAttribute(const QString& /*name*/, const QString& /*value*/) {
    // No attributes of its own.
}

QSlider* CVoice6533ControlUI::Band(int band) {
    // Bands outside 0 to kBands-1 (0-9) give null, which callers treat as a missing slider:
    // SetEqBand(10, x) does nothing and GetEqBand(10) answers -1.
    if (band < 0 || band >= kBands) {
        return nullptr;
    }
    QSlider* slider = Child<QSlider>(QStringLiteral("6533_eq_hz_slider_%1").arg(band));
    // Attaching on every lookup costs little, because FollowValue returns at once for a slider
    // already in m_followed.
    FollowValue(slider, true);
    return slider;
}

void CVoice6533ControlUI::FollowValue(QSlider* slider, bool decibels) {
    // m_followed limits the connection to once per slider; without it each Band call would add
    // another valueChanged connection and another label update.
    if (slider == nullptr || m_followed.contains(slider)) {
        return;
    }
    // The slider is recorded before the label search, so a slider with no label is not searched
    // for again.
    m_followed.insert(slider, true);
    QString labelName = slider->objectName();
    // Example: 6533_eq_hz_slider_3 gives 6533_eq_hz_value_3, and 6533_MicIn_slider gives
    // 6533_MicIn_value.
    labelName.replace(QStringLiteral("_slider"), QStringLiteral("_value"));
    auto* label = findChild<QLabel*>(labelName);
    if (label == nullptr) {
        return;
    }
    // With decibels, positive values get a plus sign: 5 shows +5, 0 shows 0, -3 shows -3. Levels
    // show the bare number.
    auto show = [label, decibels](int value) {
        label->setText(decibels ? (value > 0 ? QStringLiteral("+%1").arg(value)
                                             : QString::number(value))
                                : QString::number(value));
    };
    // Shows the current value now, because valueChanged fires only on the next change.
    show(slider->value());
    // The label is the context object, so the connection ends when the label is destroyed.
    connect(slider, &QSlider::valueChanged, label, show);
}

void CVoice6533ControlUI::SetEqType(int type) {
    // All thirteen options are cleared first, quietly. SetCheckedQuietly lifts an exclusive
    // group's exclusivity, so clearing the last checked option is possible.
    for (int n = 1; n <= kEqTypes; ++n) {
        SetCheckedQuietly(Child<QAbstractButton>(QStringLiteral("6533_eq_option_%1").arg(n)), false);
    }
    // Example: type 14 or -1 stores 0 and leaves every option cleared; type 13 checks
    // 6533_eq_option_13, the custom curve.
    m_eqType = type >= 0 && type <= kEqTypes ? type : 0;
    if (m_eqType > 0) {
        SetCheckedQuietly(Child<QAbstractButton>(QStringLiteral("6533_eq_option_%1").arg(m_eqType)),
                          true);
    }
}

void CVoice6533ControlUI::SetCustomEqEnabled(bool enabled) {
    if (QWidget* area = Child<QWidget>(QStringLiteral("custom_eq_option_layout"))) {
        area->setEnabled(enabled);
    }
}

void CVoice6533ControlUI::SetEqBand(int band, int value) {
    SetSliderQuietly(Band(band), value);
}

int CVoice6533ControlUI::GetEqBand(int band) {
    QSlider* slider = Band(band);
    return slider != nullptr ? slider->value() : -1;
}

void CVoice6533ControlUI::SetMicOn(bool on) {
    SetCheckedQuietly(Child<QAbstractButton>(QStringLiteral("6533_MicIn_option")), on);
}

void CVoice6533ControlUI::SetMonitorOn(bool on) {
    SetCheckedQuietly(Child<QAbstractButton>(QStringLiteral("6533_MicMoniter_option")), on);
}

void CVoice6533ControlUI::SetMicLevel(int level) {
    // The label is attached by the setter, so it follows from the first value shown; GetMicLevel
    // attaches nothing.
    QSlider* slider = Child<QSlider>(QStringLiteral("6533_MicIn_slider"));
    FollowValue(slider, false);
    SetSliderQuietly(slider, level);
}

int CVoice6533ControlUI::GetMicLevel() {
    QSlider* slider = Child<QSlider>(QStringLiteral("6533_MicIn_slider"));
    return slider != nullptr ? slider->value() : -1;
}

void CVoice6533ControlUI::SetMonitorLevel(int level) {
    QSlider* slider = Child<QSlider>(QStringLiteral("6533_MicMoniter_slider"));
    FollowValue(slider, false);
    SetSliderQuietly(slider, level);
}

int CVoice6533ControlUI::GetMonitorLevel() {
    QSlider* slider = Child<QSlider>(QStringLiteral("6533_MicMoniter_slider"));
    return slider != nullptr ? slider->value() : -1;
}

void CVoice6533ControlUI::SetCustomEqName(const QString& name) {
    if (auto* edit = Child<QLineEdit>(QStringLiteral("custom_eq_name_edit"))) {
        edit->setText(name);
    }
}

QString CVoice6533ControlUI::GetCustomEqName() {
    auto* edit = Child<QLineEdit>(QStringLiteral("custom_eq_name_edit"));
    return edit != nullptr ? edit->text() : QString();
}

void CVoice6533ControlUI::AddCustomEq(const QString& name) {
    if (auto* combo = Child<QComboBox>(QStringLiteral("custom_eq_name_combo"))) {
        // A name of the user's, never a language key.
        const QSignalBlocker blocker(combo);
        // Adding to an empty combo makes the new item current. Restoring the saved index (-1 when
        // the combo was empty) keeps the selection unchanged, so adding a preset never selects it.
        const int selected = combo->currentIndex();
        combo->addItem(name, name);
        combo->setCurrentIndex(selected);
    }
}

int CVoice6533ControlUI::GetCustomEqSelection() {
    auto* combo = Child<QComboBox>(QStringLiteral("custom_eq_name_combo"));
    return combo != nullptr ? combo->currentIndex() : -1;
}

int CVoice6533ControlUI::GetCustomEqCount() {
    auto* combo = Child<QComboBox>(QStringLiteral("custom_eq_name_combo"));
    return combo != nullptr ? combo->count() : 0;
}

void CVoice6533ControlUI::SelectCustomEq(int k) {
    if (auto* combo = Child<QComboBox>(QStringLiteral("custom_eq_name_combo"))) {
        const QSignalBlocker blocker(combo);
        // An index outside 0 to count-1 becomes -1, which leaves nothing selected.
        combo->setCurrentIndex(k >= 0 && k < combo->count() ? k : -1);
        // The window's combo notification compares with the index it saw last.
        combo->setProperty("dui_previndex", combo->currentIndex());
    }
    // This call sits outside the combo check, so the name field clears even when the combo is
    // missing.
    SetCustomEqName(QString());
}

void CVoice6533ControlUI::RemoveCustomEqAt(int k) {
    auto* combo = Child<QComboBox>(QStringLiteral("custom_eq_name_combo"));
    if (combo != nullptr && k >= 0 && k < combo->count()) {
        const QSignalBlocker blocker(combo);
        // Signals are blocked, so removing the current entry, which moves the selection, reaches
        // no handler.
        combo->removeItem(k);
    }
}

void CVoice6533ControlUI::RemoveAllCustomEq() {
    if (auto* combo = Child<QComboBox>(QStringLiteral("custom_eq_name_combo"))) {
        const QSignalBlocker blocker(combo);
        combo->clear();
    }
}

QString CVoice6533ControlUI::GetCustomEqNameAt(int k) {
    auto* combo = Child<QComboBox>(QStringLiteral("custom_eq_name_combo"));
    return combo != nullptr && k >= 0 && k < combo->count() ? combo->itemText(k) : QString();
}

void CVoice6533ControlUI::ShowReach(const Reach& reach) {
    // Each part that does not work here is disabled with the reason as its tool tip, and the
    // reason shows once more in the note line under the part's title.
    auto mark = [this](const char* part, const char* note, const QString& why, bool said) {
        // A part is enabled exactly when its reason is empty. `said` decides only whether this
        // part's note line carries the reason.
        if (QWidget* area = Child<QWidget>(QLatin1String(part))) {
            area->setEnabled(why.isEmpty());
            ui::CResourceManager::GetInstance().SetControlToolTip(area, why);
        }
        if (auto* line = Child<QLabel>(QLatin1String(note))) {
            ui::CResourceManager::GetInstance().SetControlText(line, said ? why : QString());
            // The note line is visible only when it is the one that speaks and a reason exists.
            line->setVisible(said && !why.isEmpty());
        }
    };
    // Example: with wholeTab set, all three parts get it as their reason, but only the equaliser
    // note shows it; the mic and monitor notes get empty text and hide. With wholeTab empty, each
    // part uses its own reason and each note may show.
    const bool whole = !reach.wholeTab.isEmpty();
    mark("6533_eq_layout", "6533_eq_note", whole ? reach.wholeTab : reach.equaliser, true);
    mark("6533_mic_layout", "6533_mic_note", whole ? reach.wholeTab : reach.microphone, !whole);
    mark("6533_monitor_layout", "6533_monitor_note", whole ? reach.wholeTab : reach.monitor,
         !whole);
}

}  // namespace q840::editors
