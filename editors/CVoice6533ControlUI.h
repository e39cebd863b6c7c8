#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

#include "editors/ChildCache.h"
#include "platform/ui/UIDefs.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace q840::editors {

// The headset's sound editor: the equaliser (twelve built-in curves and a custom one with up to
// twenty named presets), the microphone and its monitor (the microphone heard in the headset).
// The window builds it from kLayoutFile, whose root element is this control; the headset page
// finds it as "Voice6533ControlItem" and drives it through session::HeadsetAudio, which decides
// what is sent to the headset and stored in the profile. The editor only shows.
//
// Each operation finds its child control by name on first use and keeps it; a missing child makes
// a setter do nothing and a getter answer its fallback (-1 for positions, 0 for counts, empty
// text), so a skin without a part of the editor still works.
class CVoice6533ControlUI : public QWidget, public ui::IUIAttributes {
    Q_OBJECT
public:
    static const char* const kLayoutFile;  // "XML/CustomControlXML/Voice6533Control.xml"
    static constexpr int kEqTypes = 13;    // 1-12 built in, 13 custom
    static constexpr int kBands = 10;

    explicit CVoice6533ControlUI(QWidget* parent = nullptr);
    static QWidget* Create() { return new CVoice6533ControlUI(); }
    QString GetClass() const { return QStringLiteral("Voice6533Control"); }
    void SetAttribute(const QString& name, const QString& value) override;

    // The equaliser type's option selected (the others cleared, no notification); a type outside
    // 0-13 is kept as 0, which selects none.
    void SetEqType(int type);
    int GetEqType() const { return m_eqType; }
    // The custom preset area ("custom_eq_option_layout") enabled or not.
    void SetCustomEqEnabled(bool enabled);
    void SetEqBand(int band, int value);
    int GetEqBand(int band);
    void SetMicOn(bool on);
    void SetMonitorOn(bool on);
    void SetMicLevel(int level);
    int GetMicLevel();
    void SetMonitorLevel(int level);
    int GetMonitorLevel();
    void SetCustomEqName(const QString& name);
    QString GetCustomEqName();
    // The preset list ("custom_eq_name_combo"): entries carry their name as text and data.
    void AddCustomEq(const QString& name);
    int GetCustomEqSelection();
    int GetCustomEqCount();
    // Selects entry k (-1: none) without a notification and clears the name field.
    void SelectCustomEq(int k);
    void RemoveCustomEqAt(int k);
    void RemoveAllCustomEq();
    QString GetCustomEqNameAt(int k);

    // What this computer can change, shown rather than pretended: a part it cannot reach is
    // disabled, with the reason as its tool tip, and the editor's note line says it once.
    // `why` texts are language keys; empty where the part works.
    // `wholeTab`, when set, is one reason for every part (no audio library, no sound card): all
    // are disabled with it as their tool tip, and it is said once, under the first part.
    struct Reach {
        QString equaliser;
        QString microphone;
        QString monitor;
        QString wholeTab;
    };
    void ShowReach(const Reach& reach);

private:
    template <class T>
    T* Child(const QString& name) {
        return m_children.Find<T>(name);
    }
    QSlider* Band(int band);
    // The value label beside a slider ("<slider name without _slider>_value") follows it.
    void FollowValue(QSlider* slider, bool decibels);

    ChildCache m_children{*this};
    QHash<QSlider*, bool> m_followed;
    int m_eqType = 0;
};

}  // namespace q840::editors
