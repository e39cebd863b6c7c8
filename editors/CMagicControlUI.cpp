/*
 * Carries out the voice effect editor's operations on named children: the switch, four numbered
 * effect options, their area, the body and a note line. Each operation fetches its child through
 * the cached Child lookup and skips that child when it is absent. Checks change through
 * SetCheckedQuietly so these calls send no notification, and m_effect keeps the chosen effect
 * apart from the buttons.
 */
#include "editors/CMagicControlUI.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

#include "editors/QuietCheck.h"
#include "platform/ui/CResourceManager.h"

namespace q840::editors {

const char* const CMagicControlUI::kLayoutFile = "XML/CustomControlXML/MagicControl.xml";

CMagicControlUI::CMagicControlUI(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void CMagicControlUI::SetAttribute(const QString& /*name*/, const QString& /*value*/) {
    // No attributes of its own.
}

void CMagicControlUI::SetVoiceEffectArea(bool enabled) {
    if (QWidget* area = Child<QWidget>(QStringLiteral("magic_option_layout"))) {
        area->setEnabled(enabled);
    }
}

void CMagicControlUI::SetVoiceEffectOn(bool on) {
    SetCheckedQuietly(Child<QAbstractButton>(QStringLiteral("magic_enable_option")), on);
    SetVoiceEffectArea(on);
}

bool CMagicControlUI::IsVoiceEffectOn() {
    auto* option = Child<QAbstractButton>(QStringLiteral("magic_enable_option"));
    return option != nullptr && option->isChecked();
}

void CMagicControlUI::SetVoiceEffect(int effect) {
    // Clears all four options first, so at most one stays checked; for effect 3, options 1-4 are
    // cleared and then "magic_option_3" is checked.
    for (int n = 1; n <= kEffects; ++n) {
        SetCheckedQuietly(Child<QAbstractButton>(QStringLiteral("magic_option_%1").arg(n)), false);
    }
    // Values outside 0-4, such as 5 or -1, become 0 and leave every option cleared.
    m_effect = effect >= 0 && effect <= kEffects ? effect : 0;
    if (m_effect > 0) {
        SetCheckedQuietly(Child<QAbstractButton>(QStringLiteral("magic_option_%1").arg(m_effect)),
                          true);
    }
}

void CMagicControlUI::ShowReach(const QString& why) {
    if (QWidget* body = Child<QWidget>(QStringLiteral("magic_body_layout"))) {
        // An empty reason enables the body; any text disables it and shows the same key as both
        // tool tip and note.
        body->setEnabled(why.isEmpty());
        ui::CResourceManager::GetInstance().SetControlToolTip(body, why);
    }
    if (auto* line = Child<QLabel>(QStringLiteral("magic_note"))) {
        ui::CResourceManager::GetInstance().SetControlText(line, why);
        line->setVisible(!why.isEmpty());
    }
}

}  // namespace q840::editors
