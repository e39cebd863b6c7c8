// The mouse page and its key assignment editor: opening the editor on a key of the picture,
// storing what the editor builds, and the keys the input hook captures for it.

#include "core/base/DebugLine.h"
#include "core/keys/KeyTables.h"
#include "core/profile/CMouseProfiledata.h"
#include "editors/CKeySetControlUI.h"
#include "pages/COrvenixMouseDevice.h"
#include "pages/KeyEditorSteps.h"

namespace q840::pages {

namespace {

// Two pairs match only when both their current codes and their default codes are equal.
// ShowSelectedKeyAgain uses this to tell whether the profile's pair moved away from what the
// editor shows.
bool SamePair(const profile::KeyAssignmentPair& a, const profile::KeyAssignmentPair& b) {
    return a.current.Code() == b.current.Code() && a.defaults.Code() == b.defaults.Code();
}

}  // namespace

// The base selection and the picture's mark happen for any index. Only opening the editor needs
// the index to lie below both the assignment count and the key button count.
void COrvenixMouseDevice::SelectKey(int index) {
    COrvenixUSBDevice::SelectKey(index);
    MarkSelectedKey(*this, index);
    const auto& pairs = MouseProfile()->GetKeyAssignments();
    editors::CKeySetControlUI* editor = GetKeyEditor();
    if (index < 0 || size_t(index) >= pairs.size() || index >= GetKeyButtonCount()) {
        return;
    }
    if (editor == nullptr) {
        // Without an editor, the key's code and the receiver flag go only to the debug line.
        DebugLine("鼠标页面：无按键编辑器，按键 %d 功能 %06X 接收器 %d", index,
                  pairs[size_t(index)].current.Code(), OnReceiverChannel() ? 1 : 0);
        return;
    }
    // A key past the end of kKeyButtonNames still opens, with an empty title.
    OpenKeyEditor(*editor,
                  size_t(index) < keys::kKeyButtonNames.size()
                      ? QLatin1String(keys::kKeyButtonNames[size_t(index)])
                      : QString(),
                  pairs[size_t(index)]);
    // Once the editor holds the key, its buttons show whether the key table still waits to reach
    // the mouse.
    UpdateKeyEditorButtons();
}

// The editor is reopened only when its pair differs from the profile's pair for the selected key.
// Otherwise only the pending state is refreshed, so an unchanged editor keeps its state.
void COrvenixMouseDevice::ShowSelectedKeyAgain() {
    editors::CKeySetControlUI* editor = GetKeyEditor();
    const int index = GetSelectedKey();
    const auto& pairs = MouseProfile()->GetKeyAssignments();
    if (editor == nullptr || !editor->HasKey() || index < 0 || size_t(index) >= pairs.size()) {
        return;
    }
    if (!SamePair(editor->GetKeyAssignment(), pairs[size_t(index)])) {
        SelectKey(index);
    } else {
        UpdateKeyEditorButtons();
    }
}

// Works on a copy of the assignments and writes it back only when TakeEditorAssignment reports a
// change. Returns true whenever there is an editor holding a key and a valid selection, even if
// nothing changed.
bool COrvenixMouseDevice::ApplyKeyAssignment() {
    editors::CKeySetControlUI* editor = GetKeyEditor();
    const int index = GetSelectedKey();
    auto* data = MouseProfile();
    std::vector<profile::KeyAssignmentPair> pairs = data->GetKeyAssignments();
    if (editor == nullptr || !editor->HasKey() || index < 0 || size_t(index) >= pairs.size()) {
        return false;
    }
    if (TakeEditorAssignment(*editor, pairs, size_t(index))) {
        data->WriteKeyAssignments(pairs);
        SaveProfile();
        // Kept in the profile, and on the mouse once sent (or on its next arrival).
        if (!CommandProtocol().IsMuted()) {
            m_model->MarkPending(profile::PendingArea::KeyTable);
        }
        RefreshKeyList();
    }
    // The apply buttons are enabled again whether or not anything changed.
    editor->EnableApplyButtons(true);
    UpdateKeyEditorButtons();
    return true;
}

void COrvenixMouseDevice::UpdateKeyEditorButtons() {
    if (editors::CKeySetControlUI* editor = GetKeyEditor()) {
        editor->SetKeysPending(m_model->Pending().Has(profile::PendingArea::KeyTable));
    }
}

// Only a key that the editor accepts (OnCapturedKey returns true) is applied, and then at once.
void COrvenixMouseDevice::HandleCapturedKey(unsigned virtualKey, bool extended) {
    editors::CKeySetControlUI* editor = GetKeyEditor();
    if (editor != nullptr && editor->OnCapturedKey(virtualKey, extended)) {
        ApplyKeyAssignment();
    }
}

}  // namespace q840::pages
