/*
 * Shows a short note label beside a line edit and tells which number a field put in place of the
 * one typed. Each window has at most one note, a direct child found by object name, created on
 * demand together with a single-shot timer that hides it. Every show cuts the connections to the
 * previous field, stored as properties on the label, and connects the new field's edits and
 * destruction to hiding the note.
 */
#include "platform/ui/FieldNote.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace q840::ui {

namespace {
// Display time in milliseconds; restarted on every show.
constexpr int kNoteMs = 4000;
const char* const kNoteName = "field_note";

bool DecimalNumber(const QString& text, qlonglong* value) {
    bool ok = false;
    *value = text.trimmed().toLongLong(&ok, 10);
    return ok;
}
}  // namespace

QString TakenInNumber(const QString& typed, const QString& shown) {
    qlonglong before = 0;
    qlonglong after = 0;
    // Typed "9000", shown "8000" gives "8000"; typed "8000", shown " 8000 " gives a null string,
    // as does typed "abc".
    if (!DecimalNumber(typed, &before) || !DecimalNumber(shown, &after) || before == after) {
        return QString();
    }
    return QString::number(after);
}

QWidget* FindFieldNote(const QWidget* window) {
    if (window == nullptr) {
        return nullptr;
    }
    auto* note = window->findChild<QLabel*>(QLatin1String(kNoteName), Qt::FindDirectChildrenOnly);
    // A hidden note counts as none, since the label stays a child of the window after its timer
    // hides it.
    return note != nullptr && !note->isHidden() ? note : nullptr;
}

void ShowFieldNote(QLineEdit* field, const QString& text) {
    if (field == nullptr || text.isEmpty()) {
        return;
    }
    QWidget* window = field->window();
    auto* note = window->findChild<QLabel*>(QLatin1String(kNoteName), Qt::FindDirectChildrenOnly);
    if (note == nullptr) {
        note = new QLabel(window);
        note->setObjectName(QLatin1String(kNoteName));
        note->setProperty("class", QStringLiteral("fieldnote"));
        // Clicks pass through the note to the controls under it.
        note->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* timer = new QTimer(note);
        timer->setObjectName(QStringLiteral("field_note_timer"));
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, note, &QWidget::hide);
    }
    // The note goes with the field: typed in again, or gone.
    QObject::disconnect(note->property("fieldEdited").value<QMetaObject::Connection>());
    QObject::disconnect(note->property("fieldGone").value<QMetaObject::Connection>());
    QPointer<QLabel> guard(note);
    note->setProperty("fieldEdited", QVariant::fromValue(QObject::connect(
                                         field, &QLineEdit::textEdited, note, [guard] {
                                             if (guard) {
                                                 guard->hide();
                                             }
                                         })));
    note->setProperty("fieldGone", QVariant::fromValue(QObject::connect(field, &QObject::destroyed,
                                                                        note, &QWidget::hide)));
    note->setText(text);
    note->adjustSize();
    // Beside the field, on its right; below it where the window has no room there.
    const QPoint topLeft = field->mapTo(window, QPoint(0, 0));
    // At least 4 px, else a quarter of the field's height: a 24 px field gives 6 px.
    const int gap = std::max(4, field->height() / 4);
    QPoint at(topLeft.x() + field->width() + gap,
              topLeft.y() + (field->height() - note->height()) / 2);
    // When the right side overflows, the note goes under the field, at the field's left edge moved
    // left to fit but never past 0.
    if (at.x() + note->width() > window->width()) {
        at = QPoint(std::max(0, std::min(topLeft.x(), window->width() - note->width())),
                    topLeft.y() + field->height() + gap / 2);
    }
    note->move(at);
    note->raise();
    note->show();
    // Restarting gives a replacing note the full four seconds.
    if (auto* timer = note->findChild<QTimer*>(QStringLiteral("field_note_timer"))) {
        timer->start(kNoteMs);
    }
}

}  // namespace q840::ui
