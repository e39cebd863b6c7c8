// The mouse plays macros from its own memory: the macros the keys use are packed into one image,
// the macro area, and sent whole; the key table then names each macro by its position there.
// The four shoot patterns go the same way into the shoot area.

#include <algorithm>

#include "core/base/DebugLine.h"
#include "core/macro/MacroStore.h"
#include "core/macro/ShootFile.h"
#include "core/profile/CMouseProfiledata.h"
#include "core/protocol/codecs/EventArea.h"
#include "core/session/MouseKeys.h"
#include "editors/CShootControlUI.h"
#include "pages/COrvenixMouseDevice.h"
#include "pages/KeyEditorSteps.h"

namespace q840::pages {

std::vector<int> COrvenixMouseDevice::GetMacroUseList() {
    return Model().MacroUseList();
}

int COrvenixMouseDevice::UploadMacros(const std::vector<int>& /*macros*/) {
    // The macro area always holds the macros the profile's keys use, in the order they first
    // use them: the key table names them by that position.
    Model().Mark(profile::PendingArea::MacroArea);
    session::CommitOptions options;
    options.saveProfile = false;
    options.keepKeysOnRefusal = true;
    UploadRefusal why = UploadRefusal::None;
    const int code = MacroUploadCode(CommitChanges(options), &why);
    SetUploadRefusal(why);
    return code;
}

int COrvenixMouseDevice::UploadShootPatterns(bool /*always*/) {
    Model().Mark(profile::PendingArea::ShootArea);
    session::CommitOptions options;
    options.saveProfile = false;
    return CommitChanges(options).Wrote(profile::PendingArea::ShootArea) ? 1 : 0;
}

editors::CShootControlUI* COrvenixMouseDevice::GetShootEditor() const {
    return qobject_cast<editors::CShootControlUI*>(GetEditor("ShootControlItem"));
}

void COrvenixMouseDevice::BindShootEditor() {
    if (editors::CShootControlUI* editor = GetShootEditor()) {
        editor->SetWorkFolder(DeviceFolder());
        editor->SetDefaultFolder(DefaultDataFolder());
        editor->InitShootEditor();
        editor->SelectGun(0);
        editor->SelectBullet(0);
    }
}

}  // namespace q840::pages
