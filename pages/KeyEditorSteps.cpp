/*
 * Moves the key assignment editor's state into and out of a page's assignment pairs and key
 * buttons, and turns a commit result into the code pages answer for a macro upload. The helpers
 * keep no state of their own.
 */
#include "pages/KeyEditorSteps.h"

#include <QWidget>

#include "controls/CDeviceKeyButtonUI.h"
#include "editors/CKeySetControlUI.h"

namespace q840::pages {

void SetTitledToolTip(QWidget* button, const QString& title, const QString& text) {
    button->setProperty("tooltipTitle", title);
    button->setProperty("tooltipText", text);
    // Escaping comes before the newlines become breaks, so the inserted <br> tags are the only
    // markup in the body: "a<b>" followed by a newline and "c" shows as a&lt;b&gt;, a break, then
    // c.
    QString body = text.toHtmlEscaped();
    body.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    button->setToolTip(QStringLiteral("<b>%1</b><br>%2").arg(title.toHtmlEscaped(), body));
}

void MarkSelectedKey(COrvenixUSBDevice& page, int index) {
    // Every button is visited, so an index of -1 or past the end clears the mark from all of them;
    // buttons of another class are skipped.
    for (int i = 0; i < page.GetKeyButtonCount(); ++i) {
        if (auto* button = qobject_cast<controls::CDeviceKeyButtonUI*>(page.GetKeyButton(i))) {
            button->SetSelected(i == index);
        }
    }
}

void OpenKeyEditor(editors::CKeySetControlUI& editor, const QString& nameKey,
                   const profile::KeyAssignmentPair& pair) {
    editor.SetKeyName(nameKey);
    editor.SetKeyAssignment(pair);
    editor.EnableApplyButtons(false);
}

bool TakeEditorAssignment(editors::CKeySetControlUI& editor,
                          std::vector<profile::KeyAssignmentPair>& pairs, size_t index) {
    // An index out of range leaves the editor unread and the pairs unchanged.
    if (index >= pairs.size()) {
        return false;
    }
    const profile::KeyAssignmentPair built = editor.BuildAssignment();
    profile::KeyAssignmentPair& stored = pairs[index];
    // Only the two codes are compared, so a build that gives back the same codes counts as no
    // change.
    if (stored.current.Code() == built.current.Code() &&
        stored.defaults.Code() == built.defaults.Code()) {
        return false;
    }
    stored.current.SetCode(built.current.Code());
    stored.defaults.SetCode(built.defaults.Code());
    return true;
}

int MacroUploadCode(const session::CommitResult& result, COrvenixUSBDevice::UploadRefusal* why) {
    using Refusal = session::MacroAreaImage::Refusal;
    using Why = COrvenixUSBDevice::UploadRefusal;
    *why = result.refusal == Refusal::None           ? Why::None
           : result.refusal == Refusal::TooManySteps ? Why::TooManySteps
                                                     : Why::AreaTooLarge;
    // Any refusal other than TooManySteps is reported as AreaTooLarge, and its excess is the
    // positive code.
    if (result.refusal != Refusal::None) {
        return result.excess;
    }
    // A failed macro area gives -1 only when the macros were reached; unreached macros give 0.
    return result.Failed(profile::PendingArea::MacroArea) && !result.macrosUnreached ? -1 : 0;
}

}  // namespace q840::pages
