/*
 * Runs the main window's profile commands on the current page's profile bar: add, copy, delete,
 * rename, import, export, reset, the menu toggle, and the switch that follows a pick in the
 * profile combo. Handle matches a notification's control name against a table and calls that
 * command. Each command fetches the page and bar through Current and talks to the user only
 * through the host's callbacks. A command that changes which profile is current goes through
 * ApplyCurrentProfile: load the file into the page, then write it whole to the device. Questions
 * and file dialogs are wrapped in a UserWait on m_waitingOnUser, and commands that act on the
 * selection check afterwards with StillSelected that it has not moved.
 */
#include "app/ProfileCommands.h"

#include <QFileInfo>
#include <QGuiApplication>

#include "app/CommandSupport.h"
#include "controls/CDeviceProfileUI.h"
#include "core/base/DebugLine.h"
#include "core/keys/KeyTables.h"
#include "core/profile/ProfileList.h"
#include "core/protocol/codecs/EventArea.h"
#include "core/session/MouseDevice.h"
#include "pages/COrvenixKeyboardDevice.h"
#include "pages/COrvenixMouseDevice.h"

namespace q840 {

namespace {

// A control's name and the command its click runs.
struct CommandRow {
    const char* control;
    void (ProfileCommands::*run)();
};
// Handle scans these rows in order, and the first name that matches wins.
constexpr CommandRow kCommands[] = {
    {"device_add_btn", &ProfileCommands::AddProfile},
    {"device_sub_btn", &ProfileCommands::DeleteProfile},
    {"device_copy_btn", &ProfileCommands::CopyProfile},
    {"device_import_btn", &ProfileCommands::ImportProfile},
    {"device_export_btn", &ProfileCommands::ExportProfile},
    {"device_reset_btn", &ProfileCommands::ResetProfile},
    {"device_profile_edit_save_btn", &ProfileCommands::RenameProfile},
    {"profile_fun_spread_btn", &ProfileCommands::ToggleMenu},
};

}  // namespace

// The filter of the import and export dialogs; ExportProfile appends ".json" to a name typed
// without a suffix.
const char* const ProfileCommands::kFileFilter = "Profile Files(*.json)";

// A pick in the combo only arms the host's switch timer and does not switch here. Returns true for
// that pick or for a click on a control in the table, and false otherwise, so the caller can route
// the message elsewhere. A missing sender gives an empty name, which matches no row.
bool ProfileCommands::Handle(ui::TNotifyUI& msg) {
    const QString name = msg.pSender != nullptr ? msg.pSender->objectName() : QString();
    if (msg.sType == ui::notify::kItemSelect &&
        name.compare(QLatin1String("device_profile_combo"), Qt::CaseInsensitive) == 0) {
        m_host.armSwitchTimer();
        return true;
    }
    if (msg.sType != ui::notify::kClick) {
        return false;
    }
    for (const CommandRow& row : kCommands) {
        // "profile_fun_spread_btn" is the one name compared with its case.
        const Qt::CaseSensitivity cs =
            row.run == &ProfileCommands::ToggleMenu ? Qt::CaseSensitive : Qt::CaseInsensitive;
        if (name.compare(QLatin1String(row.control), cs) == 0) {
            (this->*row.run)();
            return true;
        }
    }
    return false;
}

// The id of the selected entry. Empty when nothing is selected or the index lies beyond the list.
QString ProfileCommands::SelectedId(const controls::CDeviceProfileUI& bar) {
    const int selected = bar.GetSelectedIndex();
    const auto& entries = bar.List().Entries();
    return selected >= 0 && size_t(selected) < entries.size()
               ? QString::fromStdString(entries[size_t(selected)].id)
               : QString();
}

// An empty id never counts as selected, so a command that began without a selection does nothing.
bool ProfileCommands::StillSelected(const controls::CDeviceProfileUI& bar, const QString& id) {
    if (!id.isEmpty() && SelectedId(bar) == id) {
        return true;
    }
    DebugLine("the profile the command started on is no longer selected: nothing done");
    return false;
}

// *page can be set while *bar stays null; the result reflects only the bar.
bool ProfileCommands::Current(pages::COrvenixUSBDevice** page,
                              controls::CDeviceProfileUI** bar) const {
    *page = m_host.currentPage ? m_host.currentPage() : nullptr;
    *bar = *page != nullptr ? (*page)->GetProfileBar() : nullptr;
    return *bar != nullptr;
}

QString ProfileCommands::Format(const char* key, int number) const {
    return FillNumber(m_host.languageText(QString::fromLatin1(key)), number);
}

// 0 shows nothing and a negative result shows the generic failure. Otherwise room is capacity*128,
// compared with result*4. Example: capacity 1 and result 200 give room 128 < 800, so
// message_text_16 gets (200-128)/4+1 = 19.
void ProfileCommands::ReportUpload(int result, int capacity) {
    if (result == 0) {
        return;
    }
    if (result < 0) {
        m_host.showMessage(QStringLiteral("message_text_7"), true, 0);
        return;
    }
    const int room = capacity * 128;
    const QString text = room < result * 4 ? Format("message_text_16", (result - room) / 4 + 1)
                                           : Format("message_text_26", result - 250);
    m_host.showMessage(text, false, 0);
}

// Keyboard pages name their own keys. Other pages use the language text of the key's table entry,
// or the number k+1 when k lies past the table. The names are joined with ", ".
QString ProfileCommands::KeyButtonNames(pages::COrvenixUSBDevice& page,
                                        const std::vector<int>& keys) const {
    QStringList names;
    auto* keyboard = qobject_cast<pages::COrvenixKeyboardDevice*>(&page);
    for (int k : keys) {
        names << (keyboard != nullptr                        ? keyboard->KeyOwnName(k)
                  : size_t(k) < keys::kKeyButtonNames.size()
                      ? m_host.languageText(QString::fromLatin1(keys::kKeyButtonNames[size_t(k)]))
                      : QString::number(k + 1));
    }
    return names.join(QStringLiteral(", "));
}

// An unsaved profile file is reported alone and ends the report, without onWrite. Otherwise at
// most one message is shown: too many steps (mouse only), the macro area too large, or a macro
// area failure unless the macros were unreached.
void ProfileCommands::ReportCommit(pages::COrvenixUSBDevice& page,
                                   const session::CommitResult& result) {
    using Refusal = session::MacroAreaImage::Refusal;
    if (result.profileNotSaved) {
        m_host.showMessage(QStringLiteral("profile_write_failed"), true, 0);
        return;
    }
    auto* mouse = qobject_cast<pages::COrvenixMouseDevice*>(&page);
    // The number shown is the step count beyond protocol::kMaxMacroEvents.
    if (result.refusal == Refusal::TooManySteps && mouse != nullptr) {
        // (Only the mouse limits a macro's steps.) The name goes in last: a name holding "%k"
        // stays as it is.
        QString text = FillNumber(m_host.languageText(QStringLiteral("macro_too_long_named")),
                                  result.excess - int(protocol::kMaxMacroEvents));
        text.replace(QLatin1String("%k"),
                     KeyButtonNames(page, mouse->Model().KeysPlaying(result.refusedMacro)));
        text.replace(QLatin1String("%s"), QString::fromStdString(result.refusedMacroName));
        m_host.showMessage(text, false, 0);
    } else if (result.refusal == Refusal::AreaTooLarge) {
        QString text = FillNumber(m_host.languageText(QStringLiteral("macros_too_large_named")),
                                  result.excess);
        text.replace(QLatin1String("%k"), KeyButtonNames(page, result.keysWithoutMacro));
        m_host.showMessage(text, false, 0);
    } else if (result.Failed(profile::PendingArea::MacroArea) && !result.macrosUnreached) {
        m_host.showMessage(QStringLiteral("message_text_7"), true, 0);
    }
    if (m_host.onWrite) {
        // 1 only when no area failed and nothing was refused.
        m_host.onWrite(page, result.failed.empty() && result.refusal == Refusal::None ? 1 : 0);
    }
}

// Keyboards write settings, macros and keys themselves. Pages that are neither keyboard nor mouse
// write only their settings through the host. The mouse's commit goes through ReportCommit.
void ProfileCommands::WriteWholeProfile(pages::COrvenixUSBDevice& page) {
    auto* mouse = qobject_cast<pages::COrvenixMouseDevice*>(&page);
    if (auto* keyboard = qobject_cast<pages::COrvenixKeyboardDevice*>(&page)) {
        // Settings, macros and keys, as the mouse's.
        m_host.onWrite(page, keyboard->WriteWholeProfile());
        return;
    }
    if (mouse == nullptr) {
        m_host.onWrite(page, m_host.writeSettings(page));
        return;
    }
    // One sequence for every switch, reset and restore: settings, macros, keys. The shoot
    // patterns belong to the device folder, not to a profile: they go when the shoot editor
    // sends them (or when the mouse still lacks them), not with every profile.
    ReportCommit(*mouse, mouse->WriteWholeProfile());
}

// The order matters. The file name is set first so that LoadProfile reads the newly current
// profile. Stale macro keys are dropped before the refresh and the write, so they are neither
// shown nor sent.
void ProfileCommands::ApplyCurrentProfile(pages::COrvenixUSBDevice& page,
                                          controls::CDeviceProfileUI& bar) {
    // The writes take a few hundred milliseconds (more through the receiver): the pointer says so.
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    // Restores the cursor on every way out of this function.
    struct Restore {
        ~Restore() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    page.SetProfileFileName(bar.GetCurrentProfileId());
    page.LoadProfile();
    if (auto* mouse = qobject_cast<pages::COrvenixMouseDevice*>(&page)) {
        mouse->DropStaleMacroKeys();
    } else if (auto* keyboard = qobject_cast<pages::COrvenixKeyboardDevice*>(&page)) {
        keyboard->DropStaleMacroKeys();
    }
    page.RefreshControls();
    WriteWholeProfile(page);
}

// Switches the page to the combo's selected entry and reports when the selection could not be
// stored.
void ProfileCommands::SwitchProfile() {
    pages::COrvenixUSBDevice* page = nullptr;
    controls::CDeviceProfileUI* bar = nullptr;
    if (Current(&page, &bar) && bar->GetSelectedIndex() >= 0 &&
        !SwitchPageProfile(*page, bar->GetSelectedIndex())) {
        m_host.showMessage(QStringLiteral("profile_write_failed"), true, 0);
    }
}

// Returns true also when there is nothing to do (no bar, or the index out of range). Returns false
// only when the bar could not store the selection, and then the page is left untouched.
bool ProfileCommands::SwitchPageProfile(pages::COrvenixUSBDevice& page, int index) {
    controls::CDeviceProfileUI* bar = page.GetProfileBar();
    if (bar == nullptr || index < 0 || index >= bar->GetProfileCount()) {
        return true;
    }
    bar->SelectProfile(index, false);
    if (bar->LastResult() == profile::ProfileResult::WriteFailed) {
        // The page would save into one profile while the list names another.
        DebugLine("profile selection not stored: no switch");
        return false;
    }
    ApplyCurrentProfile(page, *bar);
    return true;
}

// 0 shows nothing and 1 shows message_text_32. Any other result is told apart by the bar's last
// result: a bad file or a failed write.
void ProfileCommands::ReportRefusal(controls::CDeviceProfileUI& bar, int result) {
    if (result == 1) {
        m_host.showMessage(QStringLiteral("message_text_32"), true, 0);
    } else if (result != 0) {
        m_host.showMessage(bar.LastResult() == profile::ProfileResult::BadFile
                               ? QStringLiteral("profile_import_bad_file")
                               : QStringLiteral("profile_write_failed"),
                           true, 0);
    }
}

void ProfileCommands::AddProfile() {
    pages::COrvenixUSBDevice* page = nullptr;
    controls::CDeviceProfileUI* bar = nullptr;
    if (Current(&page, &bar)) {
        ReportRefusal(*bar, bar->NewProfile());
    }
}

void ProfileCommands::CopyProfile() {
    pages::COrvenixUSBDevice* page = nullptr;
    controls::CDeviceProfileUI* bar = nullptr;
    if (Current(&page, &bar)) {
        ReportRefusal(*bar, bar->CopyProfile());
    }
}

// Needs a selection and at least two profiles, so the last one is never deleted. The id is taken
// before the question so a changed selection can be caught after it.
void ProfileCommands::DeleteProfile() {
    pages::COrvenixUSBDevice* page = nullptr;
    controls::CDeviceProfileUI* bar = nullptr;
    if (!Current(&page, &bar) || bar->GetSelectedIndex() < 0 || bar->GetProfileCount() < 2) {
        return;
    }
    // A profile is the user's work: one click on a small button must not take it away.
    const QString id = SelectedId(*bar);
    {
        const UserWait wait(m_waitingOnUser);
        if (m_host.showMessage(QStringLiteral("profile_delete_confirm"), true, 1) != 1) {
            return;
        }
    }
    if (!StillSelected(*bar, id)) {
        return;
    }
    // Filled in by DeleteProfile with the index that becomes current.
    int next = 0;
    if (bar->DeleteProfile(&next) != 0) {
        if (bar->LastResult() == profile::ProfileResult::WriteFailed) {
            m_host.showMessage(QStringLiteral("profile_write_failed"), true, 0);
        }
        return;
    }
    // The profile before the deleted one becomes current at once: the page must not save into
    // the file just deleted.
    bar->SelectProfile(next, false);
    ApplyCurrentProfile(*page, *bar);
    // Optional: the host may leave this callback unset.
    if (m_host.profilesChanged) {
        m_host.profilesChanged(*page);
    }
}

// The name is checked before the bar is asked. An empty name is dropped silently; a name too long
// or with a forbidden character gets its own message.
void ProfileCommands::RenameProfile() {
    pages::COrvenixUSBDevice* page = nullptr;
    controls::CDeviceProfileUI* bar = nullptr;
    if (!Current(&page, &bar)) {
        return;
    }
    const QString name = bar->GetNameEditText();
    switch (profile::CheckProfileName(name.toStdString())) {
        case profile::NameCheck::Empty:
            return;
        case profile::NameCheck::TooLong:
            m_host.showMessage(QStringLiteral("message_text_34"), true, 0);
            return;
        case profile::NameCheck::ForbiddenCharacter:
            m_host.showMessage(QStringLiteral("message_text_35"), true, 0);
            return;
        case profile::NameCheck::Ok:
            break;
    }
    // 1 is the success that updates the host; 0 and 2 have their own messages, and any other
    // result is taken as a failed write.
    switch (bar->RenameProfile(name)) {
        case 0:
            m_host.showMessage(QStringLiteral("message_text_5"), true, 0);
            break;
        case 2:
            m_host.showMessage(QStringLiteral("message_text_25"), true, 0);
            break;
        case 1:
            if (m_host.profilesChanged) {
                m_host.profilesChanged(*page);
            }
            break;
        default:
            m_host.showMessage(QStringLiteral("profile_write_failed"), true, 0);
            break;
    }
}

// The imported profile is added to the list through ReportRefusal's outcomes; the current profile
// stays as it is.
void ProfileCommands::ImportProfile() {
    pages::COrvenixUSBDevice* page = nullptr;
    controls::CDeviceProfileUI* bar = nullptr;
    if (!Current(&page, &bar) || bar->GetSelectedIndex() < 0) {
        return;
    }
    QString path;
    {
        const UserWait wait(m_waitingOnUser);
        path = m_host.chooseFile(false, QString());
    }
    if (path.isEmpty()) {
        return;
    }
    ReportRefusal(*bar, bar->ImportProfile(path));
}

// The save dialog suggests the selected profile's name. The export is dropped when the selection
// moved while the dialog was open.
void ProfileCommands::ExportProfile() {
    pages::COrvenixUSBDevice* page = nullptr;
    controls::CDeviceProfileUI* bar = nullptr;
    if (!Current(&page, &bar) || bar->GetSelectedIndex() < 0) {
        return;
    }
    const QString id = SelectedId(*bar);
    QString path;
    {
        const UserWait wait(m_waitingOnUser);
        const auto& entries = bar->List().Entries();
        const int selected = bar->GetSelectedIndex();
        path = m_host.chooseFile(true, selected < int(entries.size())
                                           ? QString::fromStdString(entries[size_t(selected)].name)
                                           : QString());
    }
    if (path.isEmpty() || !StillSelected(*bar, id)) {
        return;
    }
    // A name typed without an extension gets the one the import dialog looks for.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".json");
    }
    if (bar->ExportProfile(path) != 0) {
        m_host.showMessage(QStringLiteral("profile_export_failed"), true, 0);
    }
}

// Asks first. After the bar resets the file, the page reloads it, because the settings in memory
// are still the old ones, and writes it to the device.
void ProfileCommands::ResetProfile() {
    pages::COrvenixUSBDevice* page = nullptr;
    controls::CDeviceProfileUI* bar = nullptr;
    if (!Current(&page, &bar)) {
        return;
    }
    const QString id = SelectedId(*bar);
    {
        const UserWait wait(m_waitingOnUser);
        if (m_host.showMessage(QStringLiteral("message_text_22"), true, 1) != 1) {
            return;
        }
    }
    if (!StillSelected(*bar, id)) {
        return;
    }
    if (bar->ResetProfile() != 0) {
        m_host.showMessage(QStringLiteral("profile_write_failed"), true, 0);
        return;
    }
    // The page takes the reset file (its settings in memory are the old ones) and writes it.
    page->LoadProfile();
    page->RefreshControls();
    WriteWholeProfile(*page);
}

// Flips the profile menu between shown and hidden.
void ProfileCommands::ToggleMenu() {
    pages::COrvenixUSBDevice* page = nullptr;
    controls::CDeviceProfileUI* bar = nullptr;
    if (Current(&page, &bar)) {
        bar->ShowProfileMenu(!bar->IsProfileMenuVisible());
    }
}

}  // namespace q840
