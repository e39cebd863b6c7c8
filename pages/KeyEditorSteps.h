#pragma once

// The steps the pages with keys (the mouse's, the keyboard's) take alike with the key assignment
// editor and their key buttons: marking the key being edited on the picture, opening the editor
// on a key, taking what the editor built, and a key button's tool tip.

#include <QString>
#include <vector>

#include "core/profile/ProfileRecords.h"
#include "core/session/Commit.h"
#include "pages/COrvenixUSBDevice.h"

class QWidget;

namespace q840::editors {
class CKeySetControlUI;
}

namespace q840::pages {

// A tool tip of a title over a text. Rich text, so that the title stands out and the parts are
// shown as written: a macro name may hold anything, including what looks like markup. Both parts
// are kept in the button's properties "tooltipTitle" and "tooltipText".
void SetTitledToolTip(QWidget* button, const QString& title, const QString& text);

// The picture marks key button `index` of `page` (the key being edited), and only that one.
void MarkSelectedKey(COrvenixUSBDevice& page, int index);

// Opens `editor` on the key named by the language key `nameKey` with its assignment pair; the
// apply buttons stay off until the user changes something.
void OpenKeyEditor(editors::CKeySetControlUI& editor, const QString& nameKey,
                   const profile::KeyAssignmentPair& pair);

// What `editor` builds from its controls goes to `pairs[index]` (the key keeps its index; only
// its codes change). True when the pair changed.
bool TakeEditorAssignment(editors::CKeySetControlUI& editor,
                          std::vector<profile::KeyAssignmentPair>& pairs, size_t index);

// What UploadMacros answers for a commit that carried the macro area: 0 sent, or nothing to send
// (no macros, no device in reach); -1 not taken whole; k > 0 refused before anything was sent,
// with `why` saying whether k is a macro's step count or the steps too many for the area.
int MacroUploadCode(const session::CommitResult& result, COrvenixUSBDevice::UploadRefusal* why);

}  // namespace q840::pages
