/*
 * Shows the pending-write label once per episode: only the first Raise while hidden sets m_shown
 * and counts an episode, and Settle with nothing pending hides it and puts back the tool tip saved
 * before any reason replaced it.
 */
#include "app/WriteNotice.h"

#include "core/base/DebugLine.h"

namespace q840 {

void WriteNotice::Raise(const QString& reason) {
    if (m_label && m_plainTip.isNull()) {
        m_plainTip = m_label->toolTip();
    }
    if (m_label && !reason.isEmpty()) {
        m_label->setToolTip(reason);
    }
    if (m_shown) {
        return;
    }
    m_shown = true;
    ++m_episodes;
    DebugLine("a change did not reach its device: kept in the profile, written on its return");
    if (m_label) {
        m_label->show();
    }
}

void WriteNotice::Settle(bool anyPending) {
    if (!m_shown || anyPending) {
        return;
    }
    m_shown = false;
    DebugLine("every change kept for a device has reached it");
    if (m_label) {
        m_label->hide();
        if (!m_plainTip.isNull()) {
            m_label->setToolTip(m_plainTip);
        }
    }
}

}  // namespace q840
