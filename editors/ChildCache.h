#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace q840::editors {

// An editor's controls found by name once and kept (a control that goes is looked for again):
// the editors that look up their controls at every change ask this instead of the whole tree.
class ChildCache {
public:
    explicit ChildCache(QWidget& owner) : m_owner(owner) {}

    template <class T>
    T* Find(const QString& name) {
        QPointer<QWidget>& kept = m_children[name];
        if (kept.isNull()) {
            kept = m_owner.findChild<T*>(name);
        }
        return qobject_cast<T*>(kept.data());
    }

private:
    QWidget& m_owner;
    QHash<QString, QPointer<QWidget>> m_children;
};

}  // namespace q840::editors
