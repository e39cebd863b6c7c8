/*
 * Handles the macro editor's notifications for the current mouse or keyboard page and carries out
 * what they ask through the host. The command buttons go through a table of member functions, and
 * the editor's own controls go through its ApplyNotification. Recording keeps three shared fields
 * (m_recording, m_recordingPage, m_recordingEditor). StartRecording sets them and starts the input
 * hook, and HandleHookMessage turns each hook message into a step only while they are set.
 * StopRecording clears the flag, saves the steps and can commit them. The file operations (add,
 * import, export, rename, save, delete) report their macro::MacroResult through host messages, and
 * a deletion also renumbers the keys that play later macros.
 */
#include "app/MacroCommands.h"

#include "core/session/MouseDevice.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QLineEdit>
#include <chrono>

#include "app/CommandSupport.h"
#include "app/RegisteredMessages.h"
#include "controls/CDeviceProfileUI.h"
#include "core/base/DebugLine.h"
#include "core/macro/MacroStore.h"
#include "core/profile/CBasicProfiledata.h"
#include "editors/CMacroControlUI.h"
#include "pages/COrvenixKeyboardDevice.h"
#include "pages/COrvenixMouseDevice.h"
#include "pages/COrvenixUSBDevice.h"
#include "platform/input/HookRecords.h"

namespace q840 {

namespace {

// One row per command button: the control's object name and the member HandleCommand calls for it.
struct CommandRow {
    const char* control;
    void (MacroCommands::*run)();
};
// A new command button needs only a row here; HandleCommand stops at the first row whose name
// matches.
constexpr CommandRow kCommands[] = {
    {"macro_btn_name_add", &MacroCommands::AddMacro},
    {"macro_btn_name_sub", &MacroCommands::DeleteMacro},
    {"macro_btn_name_edit", &MacroCommands::RenameMacro},
    {"macro_btn_save", &MacroCommands::SaveMacro},
    {"macro_btn_import", &MacroCommands::ImportMacro},
    {"macro_btn_export", &MacroCommands::ExportMacro},
};

// Case-insensitive, so an object name "Macro_Btn_Save" still matches "macro_btn_save".
bool Is(const QString& name, const char* control) {
    return name.compare(QLatin1String(control), Qt::CaseInsensitive) == 0;
}

// The recording items of the step menu: position and delay mode (0: constant when
// "macro_check_time" is ticked, measured otherwise).
struct RecordItem {
    const char* item;
    macro::RecordPosition position;
    int delayMode;
};
using RP = macro::RecordPosition;
// A delayMode of 0 is settled at click time by HandleMenu from the "macro_check_time" box; the
// other rows fix their mode.
constexpr RecordItem kRecordItems[] = {
    {"redio_previous_record_time", RP::Before, 0},
    {"redio_previous_constant_time", RP::Before, macro::kDelayConstant},
    {"redio_previous_ignore_time", RP::Before, macro::kDelayIgnored},
    {"redio_later_record_time", RP::After, 0},
    {"redio_later_constant_time", RP::After, macro::kDelayConstant},
    {"redio_later_ignore_time", RP::After, macro::kDelayIgnored},
    {"macro_action_edit", RP::Replace, macro::kDelayIgnored},
};

// The hook's messages: which position they record in, and whether they carry a mouse event.
struct HookRoute {
    // Member pointer into RegisteredMessages, so the message id is read from Messages() each time
    // a message is matched, not fixed at compile time.
    UINT RegisteredMessages::*message;
    macro::RecordPosition position;
    bool mouse;
};
// The same position appears twice, once for key messages and once for mouse messages; the flag
// picks how lParam is read.
constexpr HookRoute kHookRoutes[] = {
    {&RegisteredMessages::WM_HOOK_KEY_KBMACRO_MSG, RP::Append, false},
    {&RegisteredMessages::WM_HOOK_KEY_KBMACROPREVIOUS_MSG, RP::Before, false},
    {&RegisteredMessages::WM_HOOK_KEY_KBMACROLATER_MSG, RP::After, false},
    {&RegisteredMessages::WM_HOOK_KEY_KBMACROSINGLE_MSG, RP::Replace, false},
    {&RegisteredMessages::WM_HOOK_KEY_MSMACRO_MSG, RP::Append, true},
    {&RegisteredMessages::WM_HOOK_KEY_MSMACROPREVIOUS_MSG, RP::Before, true},
    {&RegisteredMessages::WM_HOOK_KEY_MSMACROLATER_MSG, RP::After, true},
    {&RegisteredMessages::WM_HOOK_KEY_MSMACROSINGLE_MSG, RP::Replace, true},
};

// A missing check box counts as unticked, so recording then falls back to measured delays.
bool IsConstantTicked(editors::CMacroControlUI& editor) {
    auto* check = editor.findChild<QAbstractButton*>(QStringLiteral("macro_check_time"));
    return check != nullptr && check->isChecked();
}

// Steady-clock milliseconds cut to 32 bits, so the value wraps after about 49.7 days (2^32 ms);
// used only when the host gives no tick.
uint32_t SystemTick() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Only mouse and keyboard pages reach the macro editor here; any other kind makes Current return
// false.
bool HasMacroEditorKind(const pages::COrvenixUSBDevice& page) {
    return page.GetDeviceKind() == kMouseKind || page.GetDeviceKind() == kKeyboardKind;
}

}  // namespace

const char* const MacroCommands::kFileFilter = "Macro Files(*.mac)";

// Both out-parameters are written on every call; a true result means the editor exists, and that
// also implies the page is non-null.
bool MacroCommands::Current(pages::COrvenixUSBDevice** page,
                            editors::CMacroControlUI** editor) const {
    *page = m_host.currentPage ? m_host.currentPage() : nullptr;
    *editor = *page != nullptr && HasMacroEditorKind(**page) ? (*page)->GetMacroEditor() : nullptr;
    return *editor != nullptr;
}

QString MacroCommands::Format(const char* key, int number) const {
    return FillNumber(m_host.languageText(QString::fromLatin1(key)), number);
}

// Only clicks with a sender are considered; any other notification is left to the caller.
bool MacroCommands::HandleCommand(ui::TNotifyUI& msg) {
    if (msg.sType != ui::notify::kClick || msg.pSender == nullptr) {
        return false;
    }
    const QString name = msg.pSender->objectName();
    for (const CommandRow& row : kCommands) {
        if (Is(name, row.control)) {
            (this->*row.run)();
            return true;
        }
    }
    return false;
}

// The record, stop and insert buttons and the step list's activation are caught before the editor
// sees the notification, so ApplyNotification never gets them.
bool MacroCommands::HandleEditor(ui::TNotifyUI& msg) {
    pages::COrvenixUSBDevice* page = nullptr;
    editors::CMacroControlUI* editor = nullptr;
    if (!Current(&page, &editor)) {
        return false;
    }
    if (msg.sType == ui::notify::kClick && msg.pSender != nullptr &&
        Is(msg.pSender->objectName(), "macro_btn_starredio")) {
        StartRecording(macro::RecordPosition::Append,
                       IsConstantTicked(*editor) ? macro::kDelayConstant : macro::kDelayRecorded);
        return true;
    }
    if (msg.sType == ui::notify::kClick && msg.pSender != nullptr &&
        Is(msg.pSender->objectName(), "macro_btn_stopredio")) {
        StopRecording(true);
        return true;
    }
    if (msg.sType == ui::notify::kClick && msg.pSender != nullptr &&
        Is(msg.pSender->objectName(), "macro_btn_insert")) {
        if (m_host.openStepMenu) {
            m_host.openStepMenu(msg.pSender);
        }
        return true;
    }
    // An activated step opens the step menu with no anchor control, unlike the insert button,
    // which passes itself.
    if (msg.sType == ui::notify::kItemActivate && msg.pSender != nullptr &&
        Is(msg.pSender->objectName(), "macro_action_list")) {
        if (m_host.openStepMenu) {
            m_host.openStepMenu(nullptr);
        }
        return true;
    }
    // Write commits to the device, which WriteToDevice does only for a mouse page.
    switch (editor->ApplyNotification(msg)) {
        case editors::CMacroControlUI::Follow::NotMine:
            return false;
        case editors::CMacroControlUI::Follow::Nothing:
            return true;
        case editors::CMacroControlUI::Follow::Save:
            SaveMacro();
            return true;
        case editors::CMacroControlUI::Follow::Write:
            WriteToDevice(*page);
            return true;
    }
    return true;
}

// Needs a selected macro. InsertMenuSteps gets the first say, and when it takes the command the
// macro is saved at once; a command matching neither does nothing.
void MacroCommands::HandleMenu(const QString& command) {
    pages::COrvenixUSBDevice* page = nullptr;
    editors::CMacroControlUI* editor = nullptr;
    if (!Current(&page, &editor) || editor->GetSelectedMacro() < 0) {
        return;
    }
    if (editor->InsertMenuSteps(command)) {
        SaveMacro();
        return;
    }
    for (const RecordItem& item : kRecordItems) {
        if (Is(command, item.item)) {
            // Example: "redio_later_record_time" has 0, so it records with constant delays when
            // the box is ticked and measured ones otherwise; "redio_later_ignore_time" is always
            // kDelayIgnored.
            const int mode = item.delayMode != 0         ? item.delayMode
                             : IsConstantTicked(*editor) ? macro::kDelayConstant
                                                         : macro::kDelayRecorded;
            StartRecording(item.position, mode);
            return;
        }
    }
}

// A second start while recording is ignored.
void MacroCommands::StartRecording(macro::RecordPosition position, int delayMode) {
    pages::COrvenixUSBDevice* page = nullptr;
    editors::CMacroControlUI* editor = nullptr;
    if (m_recording || !Current(&page, &editor) || editor->GetSelectedMacro() < 0) {
        return;
    }
    m_recording = true;
    m_recordingPage = page;
    m_recordingEditor = editor;
    // The editor takes its start tick before the hook exists, so the first recorded delay is
    // measured from this moment.
    editor->BeginRecording(position, delayMode, m_host.tick ? m_host.tick() : SystemTick());
    QString why;
    bool ownWindowOnly = false;
    // A host without startHook counts as a failed start.
    const bool started =
        m_host.startHook && m_host.startHook(macro::HookModeOf(position), &why, &ownWindowOnly);
    // The window is locked whether the hook started or not, so the stop button still unlocks it in
    // both cases.
    if (m_host.lockWindow) {
        m_host.lockWindow(*page, true);
    }
    if (!started) {
        // The editor stays locked until the stop button, which saves as usual.
        editor->SetRecordHint(QStringLiteral("macro_record_failed_hint"));
        m_host.showMessage(
            m_host.languageText(QStringLiteral("macro_record_failed")) + QStringLiteral("\n") + why,
            false, 0);
        return;
    }
    editor->SetRecordHint(ownWindowOnly ? QStringLiteral("macro_record_window_only")
                                        : QStringLiteral("macro_record_desktop"));
}

// The flag is cleared first, so a second stop returns at once. The editor, hook and window lock
// are undone before the save. A positive save count on a mouse page shows message_text_26 with
// that count, and -2 shows the write failure.
void MacroCommands::StopRecording(bool write) {
    if (!m_recording) {
        return;
    }
    m_recording = false;
    if (m_recordingEditor) {
        m_recordingEditor->EndRecording();
        m_recordingEditor->SetRecordHint(QString());
    }
    if (m_host.stopHook) {
        m_host.stopHook();
    }
    pages::COrvenixUSBDevice* page = m_recordingPage;
    if (page != nullptr && m_host.lockWindow) {
        m_host.lockWindow(*page, false);
    }
    // The recording page and editor fields are left as they are; only m_recording marks the end.
    if (page == nullptr || m_recordingEditor == nullptr) {
        return;
    }
    const int saved = m_recordingEditor->SaveMacroEvents();
    if (saved > 0 && page->GetDeviceKind() == kMouseKind) {
        m_host.showMessage(Format("message_text_26", saved), false, 0);
    } else if (saved == -2) {
        m_host.showMessage(QStringLiteral("macro_write_failed"), true, 0);
    }
    if (write) {
        WriteToDevice(*page);
    }
}

// lParam points to the hook's record, and a zero one is dropped along with every message that
// arrives outside a recording.
void MacroCommands::HandleHookMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    editors::CMacroControlUI* editor = m_recordingEditor;
    if (!m_recording || editor == nullptr || !editor->IsRecording() || lParam == 0) {
        return;
    }
    const HookRoute* route = nullptr;
    for (const HookRoute& row : kHookRoutes) {
        if (Messages().*row.message == message) {
            route = &row;
        }
    }
    // A message of another position is dropped; for example, a "previous" message while an
    // appended recording runs adds nothing.
    if (route == nullptr || route->position != editor->RecordingPosition()) {
        return;
    }
    macro::RecordFilters& filters = macro::RecordFilters::Shared();
    std::optional<macro::RecordedInput> input;
    if (route->mouse) {
        // The filter gets the upper 16 bits of mouseData and whether the pointer is inside the
        // editor's stop button on screen.
        const auto& record = *reinterpret_cast<const input::MouseHookRecord*>(lParam);
        const bool onStop = editor->StopButtonScreenRect().contains(record.x, record.y);
        input = filters.Mouse(route->position, uint32_t(wParam), record.mouseData >> 16, onStop);
    } else {
        const auto& record = *reinterpret_cast<const input::KeyHookRecord*>(lParam);
        input = filters.Key(route->position, input::IsKeyPress(wParam), record.scanCode,
                            record.Extended());
    }
    // The filters may return nothing, and then no step is placed.
    if (input) {
        editor->PlaceRecordedStep(*input, m_host.tick ? m_host.tick() : SystemTick());
    }
}

void MacroCommands::MacrosChanged(pages::COrvenixUSBDevice& page) {
    // The page reads its macro names again (the key list and the key editor name macros).
    page.InitLightPreview();
    if (auto* mouse = qobject_cast<pages::COrvenixMouseDevice*>(&page)) {
        mouse->RefreshKeyList();
    } else if (auto* keyboard = qobject_cast<pages::COrvenixKeyboardDevice*>(&page)) {
        keyboard->RefreshKeyLabels();
    }
}

// Keyboard and other pages return here. The key table is marked because macro keys name positions
// in the macro area, so both go in one commit with its default options.
void MacroCommands::WriteToDevice(pages::COrvenixUSBDevice& page) {
    auto* mouse = qobject_cast<pages::COrvenixMouseDevice*>(&page);
    if (mouse == nullptr) {
        return;
    }
    // The macro area and the key table whose macro keys name positions in it.
    mouse->Model().Mark(profile::PendingArea::KeyTable);
    // Saves the profile first (renumbered keys after a deletion), then the macro area and keys.
    const session::CommitResult result = mouse->CommitChanges();
    if (m_host.reportCommit) {
        m_host.reportCommit(*mouse, result);
    }
}

// LimitReached is shown only on a mouse page; results without a case show nothing.
void MacroCommands::ReportResult(pages::COrvenixUSBDevice& page, macro::MacroResult result) {
    switch (result) {
        case macro::MacroResult::Done:
            MacrosChanged(page);
            break;
        case macro::MacroResult::LimitReached:
            if (page.GetDeviceKind() == kMouseKind) {
                m_host.showMessage(QStringLiteral("message_text_33"), true, 1);
            }
            break;
        case macro::MacroResult::BadFile:
            m_host.showMessage(QStringLiteral("macro_import_bad_file"), true, 0);
            break;
        case macro::MacroResult::WriteFailed:
            m_host.showMessage(QStringLiteral("macro_write_failed"), true, 0);
            break;
        default:
            break;
    }
}

void MacroCommands::AddMacro() {
    pages::COrvenixUSBDevice* page = nullptr;
    editors::CMacroControlUI* editor = nullptr;
    if (!Current(&page, &editor)) {
        return;
    }
    QString name;
    ReportResult(*page, editor->CreateMacro(&name));
}

void MacroCommands::ImportMacro() {
    pages::COrvenixUSBDevice* page = nullptr;
    editors::CMacroControlUI* editor = nullptr;
    if (!Current(&page, &editor)) {
        return;
    }
    // The host's chooser returns an empty path when nothing was chosen, and that ends the import
    // silently.
    const QString path = m_host.chooseFile(false, QString());
    if (path.isEmpty()) {
        return;
    }
    QString name;
    ReportResult(*page, editor->ImportMacro(path, &name));
}

void MacroCommands::ExportMacro() {
    pages::COrvenixUSBDevice* page = nullptr;
    editors::CMacroControlUI* editor = nullptr;
    if (!Current(&page, &editor) || editor->GetSelectedMacro() < 0) {
        return;
    }
    // QStringList::value gives an empty suggestion if the selected number is past the name list.
    QString path =
        m_host.chooseFile(true, editor->GetMacroNames().value(editor->GetSelectedMacro()));
    if (path.isEmpty()) {
        return;
    }
    // A name typed without extension still makes a file the import finds.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".mac");
    }
    // Example: a new macro never saved exports as NoSelection, so it is saved (0 means success)
    // and exported again; any other outcome shows the export failure.
    const macro::MacroResult result = editor->ExportMacro(path);
    if (result == macro::MacroResult::WriteFailed) {
        m_host.showMessage(QStringLiteral("macro_export_failed"), true, 0);
    } else if (result == macro::MacroResult::NoSelection) {
        // The macro has never been saved: there is no file to copy yet. Saving first makes one.
        if (editor->SaveMacroEvents() == 0 &&
            editor->ExportMacro(path) == macro::MacroResult::Done) {
            return;
        }
        m_host.showMessage(QStringLiteral("macro_export_failed"), true, 0);
    }
}

void MacroCommands::RenameMacro() {
    pages::COrvenixUSBDevice* page = nullptr;
    editors::CMacroControlUI* editor = nullptr;
    if (!Current(&page, &editor)) {
        return;
    }
    QString name;
    int number = -1;
    // A negative number means no macro was renamed, and nothing is shown.
    const macro::MacroResult result = editor->RenameMacro(&name, &number);
    if (number < 0) {
        return;
    }
    switch (result) {
        case macro::MacroResult::Done:
            MacrosChanged(*page);
            break;
        case macro::MacroResult::NameInUse:
            m_host.showMessage(QStringLiteral("message_text_5"), true, 0);
            break;
        case macro::MacroResult::WriteFailed:
            m_host.showMessage(QStringLiteral("macro_write_failed"), true, 0);
            break;
        default:
            break;  // a blank name changes nothing and says nothing
    }
}

void MacroCommands::SaveMacro() {
    pages::COrvenixUSBDevice* page = nullptr;
    editors::CMacroControlUI* editor = nullptr;
    if (!Current(&page, &editor)) {
        return;
    }
    // A positive result is the saved step count, shown for mouse pages only; -2 is a write
    // failure, and other values say nothing.
    const int result = editor->SaveMacroEvents();
    if (result > 0 && page->GetDeviceKind() == kMouseKind) {
        m_host.showMessage(Format("message_text_26", result), false, 0);
    } else if (result == -2) {
        m_host.showMessage(QStringLiteral("macro_write_failed"), true, 0);
    }
}

// Every file in the profile bar plus the page's current profile path, which can repeat one of
// them.
std::vector<std::filesystem::path> MacroCommands::ProfileFiles(pages::COrvenixUSBDevice& page) {
    std::vector<std::filesystem::path> files;
    if (controls::CDeviceProfileUI* bar = page.GetProfileBar()) {
        for (int i = 0; i < bar->GetProfileCount(); ++i) {
            files.emplace_back(bar->GetProfileFilePath(i).toStdString());
        }
    }
    if (profile::CBasicProfiledata* data = page.GetProfileData()) {
        files.push_back(data->GetProfilePath());  // counted once when the list names it
    }
    return files;
}

// False when the page has no profile data or RenumberMacroKeys changed nothing; otherwise the
// in-memory assignments are replaced.
bool MacroCommands::RenumberCurrentProfile(pages::COrvenixUSBDevice& page, int deleted) {
    profile::CBasicProfiledata* data = page.GetProfileData();
    if (data == nullptr) {
        return false;
    }
    std::vector<profile::KeyAssignmentPair> pairs = data->GetKeyAssignments();
    if (!macro::RenumberMacroKeys(pairs, deleted)) {
        return false;
    }
    // Its file holds them already; the commit that sends them saves the page's profile.
    data->WriteKeyAssignments(pairs);
    return true;
}

// Asks twice: first for the deletion, then only when a key of the current profile plays this
// macro. A refusal of either leaves everything as it was.
void MacroCommands::DeleteMacro() {
    pages::COrvenixUSBDevice* page = nullptr;
    editors::CMacroControlUI* editor = nullptr;
    if (!Current(&page, &editor)) {
        return;
    }
    if (m_host.showMessage(QStringLiteral("message_text_4"), true, 1) != 1) {
        return;
    }
    const int number = editor->GetSelectedMacro();
    if (number < 0) {
        return;
    }
    profile::CBasicProfiledata* data = page->GetProfileData();
    if (data != nullptr && macro::UsesMacro(data->GetKeyAssignments(), number) &&
        m_host.showMessage(QStringLiteral("message_text_2"), true, 1) != 1) {
        return;
    }
    // The macro and the keys of every profile that play it or a later one go in one change:
    // after a crash or a refused write they are all as they were, or all changed.
    macro::MacroResult result = macro::MacroResult::Done;
    // Without profile data the deletion uses device index 0.
    const int deviceIndex = data != nullptr ? data->GetDeviceIndex() : 0;
    // A negative result means nothing was deleted; only a write failure is reported to the user.
    if (editor->DeleteMacro(&result, ProfileFiles(*page), deviceIndex) < 0) {
        if (result == macro::MacroResult::WriteFailed) {
            m_host.showMessage(QStringLiteral("macro_write_failed"), true, 0);
        }
        return;
    }
    // The files already hold the renumbered keys; this brings the in-memory profile in line, and
    // only then are the controls refreshed and the new key table sent to the mouse.
    const bool currentChanged = RenumberCurrentProfile(*page, number);
    MacrosChanged(*page);
    if (currentChanged) {
        page->RefreshControls();
        WriteToDevice(*page);
    }
}

}  // namespace q840
