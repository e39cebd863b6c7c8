// The keyboard page's keys: their labels and tool tips, the key assignment editor on a key of the
// picture, and the keys and macros written through the keyboard's one commit.

#include <string>
#include <vector>

#include "controls/CDeviceKeyButtonUI.h"
#include "core/base/DebugLine.h"
#include "core/keys/KeyNames.h"
#include "core/keys/KeyTables.h"
#include "editors/CKeySetControlUI.h"
#include "editors/KeyNameText.h"
#include "pages/COrvenixKeyboardDevice.h"
#include "pages/KeyEditorSteps.h"
#include "platform/ui/CResourceManager.h"

namespace q840::pages {

namespace {

// A keyboard code is named as everywhere; one that naming calls "关闭" (off) or leaves without
// a name is named by the key code table row it equals whole, if any: the keyboard's M1-M5 keys
// (group 0xD0) have rows of their own there.
keys::CodeName KeyboardCodeName(uint32_t code, const std::vector<std::string>& macroNames) {
    keys::CodeName name = keys::NameOfCode(code, macroNames);
    if (name.HasName() && !name.isLiteral) {
        return name;
    }
    for (size_t row = 0; row < keys::kKeyCodeTable.size(); ++row) {
        if (keys::kKeyCodeTable[row].Code() == code) {
            keys::CodeName own;
            own.keys.emplace_back(keys::NameKey(keys::kKeyCodeNames, int(row)));
            return own;
        }
    }
    return name;
}

uint32_t IdentificationCode(size_t key) {
    return session::kKeyboardIdentification[key].Code();
}

}  // namespace

std::vector<profile::KeyAssignmentPair> COrvenixKeyboardDevice::KeyPairs() const {
    return m_model->Profile().GetKeyAssignments();
}

// --- labels ---------------------------------------------------------------------------------

void COrvenixKeyboardDevice::RefreshKeyLabels() {
    std::vector<std::string> macroNames;
    macroNames.reserve(size_t(m_macroNames.size()));
    for (const QString& name : m_macroNames) {
        macroNames.push_back(name.toStdString());
    }
    const QString isNow = ui::CResourceManager::GetInstance().GetText(QStringLiteral("Key_Set"));
    const auto pairs = KeyPairs();
    for (size_t i = 0; i < pairs.size() && i < session::kKeyboardKeys; ++i) {
        QWidget* button = GetKeyButton(int(i));
        if (button == nullptr) {
            continue;
        }
        const QString name =
            editors::CodeNameText(KeyboardCodeName(pairs[i].current.Code(), macroNames));
        // The key's own name: what its factory assignment is called.
        const QString title = KeyOwnName(int(i));
        if (auto* key = qobject_cast<controls::CDeviceKeyButtonUI*>(button)) {
            key->SetKeySet(title.compare(name, Qt::CaseInsensitive) == 0);
        }
        SetTitledToolTip(button, title, title + isNow + name);
    }
}

QString COrvenixKeyboardDevice::KeyOwnName(int index) const {
    if (index < 0 || size_t(index) >= session::kKeyboardKeys) {
        return QString::number(index + 1);
    }
    return editors::CodeNameText(KeyboardCodeName(IdentificationCode(size_t(index)), {}));
}

// --- the key assignment editor ----------------------------------------------------------------

void COrvenixKeyboardDevice::SelectKey(int index) {
    COrvenixUSBDevice::SelectKey(index);
    MarkSelectedKey(*this, index);
    const auto pairs = KeyPairs();
    if (index < 0 || size_t(index) >= pairs.size() || index >= GetKeyButtonCount()) {
        return;
    }
    editors::CKeySetControlUI* editor = GetKeyEditor();
    if (editor == nullptr) {
        DebugLine("键盘页面：无按键编辑器，按键 %d 功能 %06X 接收器 %d", index,
                  pairs[size_t(index)].current.Code(), 0);
        return;
    }
    const keys::CodeName own = KeyboardCodeName(IdentificationCode(size_t(index)), {});
    OpenKeyEditor(*editor,
                  own.keys.size() == 1 ? QString::fromStdString(own.keys.front()) : QString(),
                  pairs[size_t(index)]);
    UpdateKeyEditorButtons();
}

bool COrvenixKeyboardDevice::ApplyKeyAssignment() {
    editors::CKeySetControlUI* editor = GetKeyEditor();
    const int index = GetSelectedKey();
    std::vector<profile::KeyAssignmentPair> pairs = KeyPairs();
    if (editor == nullptr || !editor->HasKey() || index < 0 || size_t(index) >= pairs.size()) {
        return false;
    }
    if (TakeEditorAssignment(*editor, pairs, size_t(index))) {
        m_model->Profile().WriteKeyAssignments(pairs);
        SaveProfile();
        // Kept in the profile, and on the keyboard once sent (or on its next arrival).
        m_model->MarkPending(profile::PendingArea::KeyTable);
        RefreshKeyLabels();
    }
    editor->EnableApplyButtons(true);
    UpdateKeyEditorButtons();
    return true;
}

void COrvenixKeyboardDevice::UpdateKeyEditorButtons() {
    if (editors::CKeySetControlUI* editor = GetKeyEditor()) {
        editor->SetKeysPending(m_model->Pending().Has(profile::PendingArea::KeyTable));
    }
}

void COrvenixKeyboardDevice::HandleCapturedKey(unsigned virtualKey, bool extended) {
    editors::CKeySetControlUI* editor = GetKeyEditor();
    if (editor != nullptr && editor->OnCapturedKey(virtualKey, extended)) {
        ApplyKeyAssignment();
    }
}

// --- keys and macros to the keyboard ----------------------------------------------------------

session::CommitResult COrvenixKeyboardDevice::CommitChanges(const session::CommitOptions& options) {
    m_lastCommit = m_model->Commit(options);
    UpdateKeyEditorButtons();
    return m_lastCommit;
}

session::CommitResult COrvenixKeyboardDevice::SendKeys() {
    m_model->Mark(profile::PendingArea::KeyTable);
    session::CommitOptions options;
    options.saveProfile = false;  // the apply saved it
    options.keepKeysOnRefusal = true;
    return CommitChanges(options);
}

void COrvenixKeyboardDevice::DropStaleMacroKeys() {
    InitLightPreview();
    if (!m_model->DropStaleMacroKeys()) {
        return;
    }
    InitLightPreview();
    RefreshKeyLabels();
}

std::vector<int> COrvenixKeyboardDevice::GetMacroUseList() {
    return m_model->MacroUseList();
}

int COrvenixKeyboardDevice::UploadMacros(const std::vector<int>& /*macros*/) {
    // The area always holds the macros the profile's keys use, in the order they first use them:
    // the key table names them by that position.
    m_model->Mark(profile::PendingArea::MacroArea);
    session::CommitOptions options;
    options.saveProfile = false;
    options.keepKeysOnRefusal = true;
    UploadRefusal why = UploadRefusal::None;
    const int code = MacroUploadCode(CommitChanges(options), &why);
    SetUploadRefusal(why);
    return code;
}

int COrvenixKeyboardDevice::ApplyKeys(int /*bank*/) {
    m_model->Mark(profile::PendingArea::KeyTable);
    session::CommitOptions options;
    options.saveProfile = false;
    return CommitChanges(options).Wrote(profile::PendingArea::KeyTable) ? 1 : 0;
}

int COrvenixKeyboardDevice::WriteWholeProfile() {
    m_model->MarkProfile();
    session::CommitOptions options;
    options.saveProfile = false;
    const session::CommitResult r = CommitChanges(options);
    return r.failed.empty() && r.refusal == session::MacroAreaImage::Refusal::None ? 1 : 0;
}

}  // namespace q840::pages
