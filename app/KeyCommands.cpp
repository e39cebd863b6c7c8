#include "app/KeyCommands.h"

#include <QGuiApplication>

#include "core/session/MouseDevice.h"
#include "editors/CKeySetControlUI.h"
#include "pages/COrvenixKeyboardDevice.h"
#include "pages/COrvenixMouseDevice.h"

namespace q840 {

bool KeyCommands::Handle(ui::TNotifyUI& msg, const ui::IndexedName& name) {
    pages::COrvenixUSBDevice* page = m_host.currentPage ? m_host.currentPage() : nullptr;
    editors::CKeySetControlUI* editor = page != nullptr ? page->GetKeyEditor() : nullptr;
    if (page == nullptr || editor == nullptr) {
        return false;
    }
    auto* keyboard = qobject_cast<pages::COrvenixKeyboardDevice*>(page);
    if (msg.sType == ui::notify::kClick &&
        name.prefix.compare(QLatin1String("key_"), Qt::CaseInsensitive) == 0) {
        // On the keyboard's lighting with its custom colours a click paints the key.
        if (keyboard != nullptr && keyboard->GetFunctionPanel() == kLightingTab &&
            keyboard->SetKeyColour(name.index)) {
            return true;
        }
        // A key of the picture: the key tab, open on that key.
        page->ShowFunctionPanel(kKeyTab);
        page->SelectKey(name.index);
        return true;
    }
    auto* mouse = qobject_cast<pages::COrvenixMouseDevice*>(page);
    switch (editor->ApplyNotification(msg)) {
        case editors::CKeySetControlUI::Follow::NotMine:
            return false;
        case editors::CKeySetControlUI::Follow::Nothing:
            return true;
        case editors::CKeySetControlUI::Follow::Apply:
            if (mouse != nullptr) {
                mouse->ApplyKeyAssignment();
            } else if (keyboard != nullptr) {
                keyboard->ApplyKeyAssignment();
            }
            return true;
        case editors::CKeySetControlUI::Follow::Send:
            SendToDevice(*page);
            return true;
        case editors::CKeySetControlUI::Follow::CaptureEnded:
            if (m_host.setCapture) {
                m_host.setCapture(false);
            }
            return true;
    }
    return true;
}

void KeyCommands::SendToDevice(pages::COrvenixUSBDevice& page) {
    auto* mouse = qobject_cast<pages::COrvenixMouseDevice*>(&page);
    editors::CKeySetControlUI* editor = page.GetKeyEditor();
    if (auto* keyboard = qobject_cast<pages::COrvenixKeyboardDevice*>(&page);
        keyboard != nullptr && editor != nullptr) {
        keyboard->ApplyKeyAssignment();
        const session::CommitResult result = keyboard->SendKeys();
        // Macros that do not fit leave the keyboard's keys as they are: the user can send again.
        editor->EnableApplyButtons(!result.Ok());
        keyboard->UpdateKeyEditorButtons();
        // A refusal names the keys whose macros do not fit, as for the mouse.
        if (m_host.reportCommit) {
            m_host.reportCommit(page, result);
        }
        return;
    }
    if (mouse == nullptr || editor == nullptr) {
        return;
    }
    // What the controls show is what is sent: a restored default or a choice still in the
    // controls goes in first.
    mouse->ApplyKeyAssignment();
    // The uploads take a few hundred milliseconds (more through the receiver): the pointer says
    // so.
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    struct Restore {
        ~Restore() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    mouse->Model().Mark(profile::PendingArea::KeyTable);
    session::CommitOptions options;
    options.saveProfile = false;  // the apply above saved it
    options.keepKeysOnRefusal = true;
    const session::CommitResult result = mouse->CommitChanges(options);
    if (m_host.reportCommit) {
        m_host.reportCommit(*mouse, result);
    }
    if (result.refusal != session::MacroAreaImage::Refusal::None || result.profileNotSaved) {
        // Nothing went: the user can send again once the macros fit.
        editor->EnableApplyButtons(true);
        mouse->UpdateKeyEditorButtons();
        return;
    }
    // Sent (or failed: the areas are then pending, and go on the next arrival).
    editor->EnableApplyButtons(false);
    mouse->UpdateKeyEditorButtons();
    if (!result.muted && result.failed.empty() &&
        !mouse->Model().Pending().Has(profile::PendingArea::KeyTable)) {
        editor->ShowKeysOnMouse();
    }
}

}  // namespace q840
