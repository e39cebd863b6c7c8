/*
 * Builds a Qt pop-up menu from menu XML and turns each click into a message posted to an owner
 * window. LoadFromFile reads the file under the skin's resource path and passes its text to
 * LoadFromText. LoadFromText adds a separator for each Separator element and an action for each
 * MenuElement through InsertElement, showing the resolved text while keeping the raw text on the
 * action. On a trigger, an action copies its MenuCmd to the heap with the raw text and the current
 * check state, then posts the pointer as wParam. PlaceAt turns the alignment bits into a top-left
 * corner, and ShowAt pops the menu there.
 */
#include "platform/ui/CMenuWnd.h"

#include <QDomDocument>
#include <QFile>

#include "platform/RegularFile.h"
#include "platform/ui/CResourceManager.h"

namespace q840::ui {

CMenuWnd::CMenuWnd(HWND owner, UINT message) : m_owner(owner), m_message(message) {
    // The menu deletes itself once it closes, so a caller must not use the pointer after the menu
    // hides.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("menu");
}

bool CMenuWnd::LoadFromFile(const QString& xmlFile) {
    QFile file;
    if (!OpenRegularFile(file, CResourceManager::GetInstance().GetResourcePath() + xmlFile)) {
        return false;
    }
    return LoadFromText(QString::fromUtf8(file.readAll()));
}

bool CMenuWnd::LoadFromText(const QString& xml) {
    QDomDocument doc;
    if (!doc.setContent(xml)) {
        return false;
    }
    CResourceManager& resources = CResourceManager::GetInstance();
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull();
         e = e.nextSiblingElement()) {
        if (e.tagName() == "Separator") {
            addSeparator();
            continue;
        }
        if (e.tagName() != "MenuElement") {
            continue;
        }
        const QString raw = e.attribute("text");
        QAction* action =
            InsertElement(nullptr,
                          MenuCmd{e.attribute("name"), e.attribute("userdata"),
                                  resources.Resolve(raw), e.attribute("checked") == "true"},
                          e.hasAttribute("checked"));
        // The owner gets the raw text (a language key) as the file wrote it.
        action->setProperty("menuRawText", raw);
    }
    // An XML file with only separators still returns true, because addSeparator also adds an
    // action.
    return !actions().isEmpty();
}

QAction* CMenuWnd::InsertElement(QAction* before, const MenuCmd& cmd, bool checkable,
                                 bool enabled) {
    // "&" in a shown name (a profile called "R&D") is a character, not a shortcut mark.
    QString shown = cmd.text;
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    auto* action = new QAction(shown, this);
    action->setObjectName(cmd.name);
    if (checkable) {
        action->setCheckable(true);
        action->setChecked(cmd.checked);
    }
    action->setEnabled(enabled);
    insertAction(before, action);
    // cmd is captured by value, so later changes to the caller's MenuCmd never reach the posted
    // record.
    connect(action, &QAction::triggered, this, [this, cmd, action] {
        auto* record = new MenuCmd(cmd);
        const QVariant raw = action->property("menuRawText");
        if (raw.isValid()) {
            record->text = raw.toString();
        }
        record->checked = action->isChecked();
        // If posting fails, nobody receives the record, so it is freed here; otherwise the
        // receiver deletes it.
        if (!PostMessageW(m_owner, m_message, reinterpret_cast<WPARAM>(record), 0)) {
            delete record;
        }
    });
    return action;
}

// For anchor (500,400), size 120x80 and Right|Bottom, the result is (380,320); the Left and Top
// bits leave the anchor as it is.
QPoint CMenuWnd::PlaceAt(QPoint anchor, int alignment, QSize size) {
    QPoint topLeft = anchor;
    if (alignment & eMenuAlignment_Right) {
        topLeft.rx() = anchor.x() - size.width();
    }
    if (alignment & eMenuAlignment_Bottom) {
        topLeft.ry() = anchor.y() - size.height();
    }
    return topLeft;
}

void CMenuWnd::ShowAt(QPoint anchor, int alignment) {
    popup(PlaceAt(anchor, alignment, sizeHint()));
}

}  // namespace q840::ui
