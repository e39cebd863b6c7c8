#pragma once

#include <QString>
#include <QWidget>

#include "editors/ChildCache.h"
#include "platform/ui/UIDefs.h"

class QAbstractButton;

namespace q840::editors {

// The headset's voice effect editor: a switch and four effects for the microphone. Built from
// kLayoutFile (root element this control); the headset page finds it as "MagicControlItem" and
// drives it through session::HeadsetAudio. Children are found by name on first use and kept; a
// missing one makes its operation do nothing (`IsVoiceEffectOn` answers false).
class CMagicControlUI : public QWidget, public ui::IUIAttributes {
    Q_OBJECT
public:
    static const char* const kLayoutFile;  // "XML/CustomControlXML/MagicControl.xml"
    static constexpr int kEffects = 4;

    explicit CMagicControlUI(QWidget* parent = nullptr);
    static QWidget* Create() { return new CMagicControlUI(); }
    QString GetClass() const { return QStringLiteral("MagicControl"); }
    void SetAttribute(const QString& name, const QString& value) override;

    // The area of the four effects ("magic_option_layout") enabled or not.
    void SetVoiceEffectArea(bool enabled);
    // The switch, without a notification, and the area with it.
    void SetVoiceEffectOn(bool on);
    bool IsVoiceEffectOn();
    // Effect n's option selected, the others cleared; n outside 0-4 is kept as 0 (none).
    void SetVoiceEffect(int effect);
    int GetVoiceEffect() const { return m_effect; }

    // Where this computer cannot change the voice effect, the whole editor is disabled with the
    // reason (a language key) as its tool tip and in its note line; empty: it works.
    void ShowReach(const QString& why);

private:
    template <class T>
    T* Child(const QString& name) {
        return m_children.Find<T>(name);
    }

    ChildCache m_children{*this};
    int m_effect = 0;
};

}  // namespace q840::editors
