#pragma once

#include <QAbstractButton>
#include <QButtonGroup>
#include <QSignalBlocker>

namespace q840::editors {

// Checks or clears an option without a notification, even inside an exclusive group (which
// otherwise keeps one checked): what a program-side "show this value" does.
inline void SetCheckedQuietly(QAbstractButton* button, bool checked) {
    if (button == nullptr) {
        return;
    }
    QButtonGroup* group = button->group();
    const bool exclusive = group != nullptr && group->exclusive();
    if (exclusive) {
        group->setExclusive(false);
    }
    {
        const QSignalBlocker blocker(button);
        button->setChecked(checked);
    }
    if (exclusive) {
        group->setExclusive(true);
    }
}

}  // namespace q840::editors
