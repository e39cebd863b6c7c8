#pragma once

#include <QString>

class QLineEdit;
class QWidget;

namespace q840::ui {

// A short note beside a typed field ("Set to 8000, the nearest value allowed"): a label floating
// over the field's window, outside every layout so that it never moves or grows anything, gone
// after a few seconds, when the field is typed in again or when the field goes away. One note per
// window: a second replaces the first.
void ShowFieldNote(QLineEdit* field, const QString& text);
// The window's note, when one shows (for tests).
QWidget* FindFieldNote(const QWidget* window);

// The number a field took in place of the one typed: both texts are whole decimal numbers and
// differ. The note's value, or a null string when the field kept what was typed (or the typed
// text was no number at all).
QString TakenInNumber(const QString& typed, const QString& shown);

}  // namespace q840::ui
