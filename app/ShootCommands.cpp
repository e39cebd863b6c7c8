/*
 * Turns the main window's clicks and the shoot editor's notifications into actions on the current
 * page's shoot editor: importing and exporting one gun's pattern, resetting a gun after
 * confirmation, and uploading the patterns. Every action first resolves page and editor through
 * Current, so it does nothing unless the host's current page is of kMouseKind and holds a child
 * named ShootControlItem. Dialogs, message boxes and the report of a write's result all go through
 * the Host callbacks, with language keys rather than text.
 */
#include "app/ShootCommands.h"

#include <QFileInfo>
#include <QGuiApplication>

#include "app/CommandSupport.h"
#include "editors/CShootControlUI.h"
#include "pages/COrvenixMouseDevice.h"
#include "pages/COrvenixUSBDevice.h"
#include "platform/ui/CResourceManager.h"

namespace q840 {

namespace {

// Case-insensitive, so an object named SHOOTDATE_IMPORT_BTN matches too.
bool Is(const QString& name, const char* control) {
    return name.compare(QLatin1String(control), Qt::CaseInsensitive) == 0;
}

}  // namespace

const char* const ShootCommands::kFileFilter = "Shoot Files(*.shoot)";

// Both out-parameters are written on every call. The page can be non-null while the editor is
// null, when the page is of another kind or lacks the editor. findChild searches all descendants
// by object name.
bool ShootCommands::Current(pages::COrvenixUSBDevice** page,
                            editors::CShootControlUI** editor) const {
    *page = m_host.currentPage ? m_host.currentPage() : nullptr;
    *editor =
        *page != nullptr && (*page)->GetDeviceKind() == kMouseKind
            ? (*page)->findChild<editors::CShootControlUI*>(QStringLiteral("ShootControlItem"))
            : nullptr;
    return *editor != nullptr;
}

bool ShootCommands::HandleCommand(ui::TNotifyUI& msg) {
    // Anything but a click with a sender returns false, so the caller keeps routing the
    // notification elsewhere.
    if (msg.sType != ui::notify::kClick || msg.pSender == nullptr) {
        return false;
    }
    const QString name = msg.pSender->objectName();
    if (Is(name, "shootdate_import_btn")) {
        ImportPattern();
        return true;
    }
    if (Is(name, "shootdate_export_btn")) {
        ExportPattern();
        return true;
    }
    return false;
}

bool ShootCommands::HandleEditor(ui::TNotifyUI& msg) {
    pages::COrvenixUSBDevice* page = nullptr;
    editors::CShootControlUI* editor = nullptr;
    if (!Current(&page, &editor)) {
        return false;
    }
    // The editor applies the notification itself; its Follow value names the follow-up. NotMine
    // returns false so other handlers still see the notification, and every other outcome counts
    // as handled.
    switch (editor->ApplyNotification(msg)) {
        case editors::CShootControlUI::Follow::NotMine:
            return false;
        case editors::CShootControlUI::Follow::Nothing:
            return true;
        case editors::CShootControlUI::Follow::Upload:
            SendPatterns();
            return true;
        case editors::CShootControlUI::Follow::Reset:
            ResetGun();
            return true;
        case editors::CShootControlUI::Follow::Failed:
            m_host.showMessage(QStringLiteral("shoot_write_failed"), 0);
            return true;
    }
    return true;
}

void ShootCommands::ImportPattern() {
    pages::COrvenixUSBDevice* page = nullptr;
    editors::CShootControlUI* editor = nullptr;
    if (!Current(&page, &editor)) {
        return;
    }
    const QString path = m_host.chooseFile(false, QString());
    if (path.isEmpty()) {
        return;
    }
    // A file that is not a pattern of thirty bullets is refused whole: shown or sent, it would
    // be steps nobody chose.
    if (editor->ImportPattern(path) != macro::ShootCheck::Ok) {
        m_host.showMessage(QStringLiteral("shoot_import_bad_file"), 0);
    }
}

// The suggested name comes from the language key for the editor's gun index plus one, so index 1
// looks up shoot_gun_2.
void ShootCommands::ExportPattern() {
    pages::COrvenixUSBDevice* page = nullptr;
    editors::CShootControlUI* editor = nullptr;
    if (!Current(&page, &editor)) {
        return;
    }
    // The gun's name as the editor shows it ("Gun 2").
    QString path = m_host.chooseFile(
        true, ui::CResourceManager::GetInstance().GetText(
                  QStringLiteral("shoot_gun_%1").arg(editor->GetCurrentGun() + 1)));
    if (path.isEmpty()) {
        return;
    }
    // A name typed without extension still makes a file the import finds.
    if (QFileInfo(path).suffix().isEmpty()) {
        // For example "gun" becomes "gun.shoot", while "gun.txt" keeps its own suffix and is
        // written as is.
        path += QStringLiteral(".shoot");
    }
    if (!editor->ExportPattern(path)) {
        m_host.showMessage(QStringLiteral("shoot_export_failed"), 0);
    }
}

void ShootCommands::ResetGun() {
    pages::COrvenixUSBDevice* page = nullptr;
    editors::CShootControlUI* editor = nullptr;
    if (!Current(&page, &editor)) {
        return;
    }
    // Only a return of 1 (confirm) goes on; cancel or a closed box leaves the gun unchanged.
    if (m_host.showMessage(QStringLiteral("shoot_reset_confirm"), 1) != 1) {
        return;
    }
    if (!editor->RestoreGun(editor->GetCurrentGun())) {
        m_host.showMessage(QStringLiteral("shoot_reset_failed"), 0);
    }
}

void ShootCommands::SendPatterns() {
    pages::COrvenixUSBDevice* page = nullptr;
    editors::CShootControlUI* editor = nullptr;
    if (!Current(&page, &editor)) {
        return;
    }
    // About fifty packets (through the receiver a link check before each step): the pointer
    // says the window is busy.
    auto* mouse = qobject_cast<pages::COrvenixMouseDevice*>(page);
    // qobject_cast yields null when the page object is not a COrvenixMouseDevice, even though
    // Current already checked its device kind.
    if (mouse == nullptr) {
        return;
    }
    // The upload returns its result before restoreOverrideCursor runs, so the busy pointer covers
    // the whole write.
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    const int result = mouse->UploadShootPatterns(true);
    QGuiApplication::restoreOverrideCursor();
    // The result goes to the host unchanged, together with the page, and only when onWrite is set.
    if (m_host.onWrite) {
        m_host.onWrite(*page, result);
    }
}

}  // namespace q840
